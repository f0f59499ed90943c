#include "QueryExecution.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "TestDatabase.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Waits for the next reported statement and returns its arguments.
QList<QVariant> nextResult(QSignalSpy &spy)
{
    if (spy.isEmpty() && !spy.wait(20000))
        return {};
    return spy.takeFirst();
}

QueryResult resultOf(const QList<QVariant> &arguments)
{
    return arguments.value(1).value<QueryResult>();
}

QString firstCell(const QList<QVariant> &arguments)
{
    const QueryResult result = resultOf(arguments);
    return result.rows.isEmpty() ? u"<error: %1>"_s.arg(result.error)
                                 : result.rows.first().first().toString();
}

// Whether the session of `bridge` runs a statement whose text is like `pattern`.
bool isRunning(DatabaseBridge &observer, const DatabaseBridge &bridge, const QString &pattern)
{
    const QueryResult result = observer.executeNativeQuerySync(
        u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE '%2'"_s
            .arg(bridge.serverConnectionId())
            .arg(pattern));
    return result.rows.value(0).value(0).toInt() == 1;
}

} // namespace

class tst_QueryExecution : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachTabRunsInItsOwnDatabase();
    void statementNeverRunsElsewhereWhenItsDatabaseIsGone();
    void onlyNewestStatementIsReported();
    void newRunDropsTheOldCount();
    void stopEndsTheRunningStatementOnTheServer();
    void stopWithdrawsAStatementNotSentYet();
    void stopEndsTheCountWhereItRuns_data();
    void stopEndsTheCountWhereItRuns();
    void withoutBridgeReportsNotConnected();
};

void tst_QueryExecution::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    qRegisterMetaType<QueryResult>();
}

void tst_QueryExecution::eachTabRunsInItsOwnDatabase()
{
    ScratchDatabase first(u"qa"_s), second(u"qb"_s);
    QVERIFY(first.exec(u"CREATE TABLE t (v VARCHAR(10)); INSERT INTO t VALUES ('first')"_s));
    QVERIFY(second.exec(u"CREATE TABLE t (v VARCHAR(10)); INSERT INTO t VALUES ('second')"_s));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    QueryExecution tabA, tabB;
    for (QueryExecution *tab : {&tabA, &tabB})
        tab->setBridge(&bridge);
    tabA.setDatabase(first.name());
    tabB.setDatabase(second.name());
    QSignalSpy finishedA(&tabA, &QueryExecution::statementFinished);
    QSignalSpy finishedB(&tabB, &QueryExecution::statementFinished);

    for (int round = 0; round < 5; ++round) {
        tabA.runStatement(u"SELECT v FROM t"_s);
        // Someone else on the connection switches its database in between.
        auto otherUse =
            bridge.executeNativeQuery(u"USE `%1`"_s.arg(round % 2 ? first.name() : second.name()));
        tabB.runStatement(u"SELECT v FROM t"_s);
        QCOMPARE(firstCell(nextResult(finishedA)), u"first"_s);
        QCOMPARE(firstCell(nextResult(finishedB)), u"second"_s);
        otherUse.waitForFinished();
    }
}

void tst_QueryExecution::statementNeverRunsElsewhereWhenItsDatabaseIsGone()
{
    ScratchDatabase kept(u"qk"_s);
    QVERIFY(kept.exec(u"CREATE TABLE t (v INT)"_s));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, kept.name()));
    QueryExecution tab;
    tab.setBridge(&bridge);
    tab.setDatabase(kept.name() + u"_dropped"_s);
    QSignalSpy finished(&tab, &QueryExecution::statementFinished);
    tab.runStatement(u"INSERT INTO t VALUES (1)"_s);
    const QueryResult result = resultOf(nextResult(finished));
    QVERIFY2(result.error.contains(u"Unknown database"_s), qPrintable(result.error));
    QCOMPARE(bridge.executeNativeQuerySync(u"SELECT COUNT(*) FROM %1.t"_s.arg(kept.quotedName()))
                 .rows.value(0)
                 .value(0)
                 .toInt(),
             0);
}

void tst_QueryExecution::onlyNewestStatementIsReported()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    QueryExecution tab;
    tab.setBridge(&bridge);
    QSignalSpy finished(&tab, &QueryExecution::statementFinished);
    QSignalSpy busy(&tab, &QueryExecution::busyChanged);
    tab.runStatement(u"SELECT 'old', SLEEP(0.2)"_s);
    tab.runStatement(u"SELECT 'new'"_s);
    QVERIFY(tab.isBusy());
    QTRY_COMPARE_WITH_TIMEOUT(busy.size(), 2, 20000);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(firstCell(finished.takeFirst()), u"new"_s);
    QCOMPARE(busy.at(0).at(0).toBool(), true); // busy once for both, idle once after both
    QCOMPARE(busy.at(1).at(0).toBool(), false);
}

void tst_QueryExecution::newRunDropsTheOldCount()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    QueryExecution tab;
    tab.setBridge(&bridge);
    QSignalSpy counted(&tab, &QueryExecution::countFinished);
    tab.beginRun();
    tab.runCount(u"SELECT COUNT(*) FROM (SELECT SLEEP(30)) AS old_count"_s);
    QTRY_COMPARE_WITH_TIMEOUT(isRunning(observer, bridge, u"%old_count"_s), true, 10000);
    tab.beginRun();
    tab.runCount(u"SELECT 7"_s);
    // The old count held the connection until the new run stopped it, so it came back first.
    QVERIFY(counted.wait(10000));
    QCOMPARE(counted.size(), 1);
    QCOMPARE(counted.takeFirst().at(0).toLongLong(), 7);
}

void tst_QueryExecution::stopEndsTheRunningStatementOnTheServer()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    QueryExecution tab, otherTab;
    tab.setBridge(&bridge);
    otherTab.setBridge(&bridge);
    QSignalSpy finished(&tab, &QueryExecution::statementFinished);
    QSignalSpy otherFinished(&otherTab, &QueryExecution::statementFinished);
    tab.runStatement(u"SELECT SLEEP(30)"_s);
    QTRY_COMPARE_WITH_TIMEOUT(isRunning(observer, bridge, u"SELECT SLEEP(30)"_s), true, 10000);
    // Another tab's statement waits for the connection meanwhile; the stop is not meant for it.
    otherTab.runStatement(u"SELECT 'other'"_s);
    tab.stop();
    // Well before the statement's own 30 seconds.
    QVERIFY(finished.wait(10000));
    const QList<QVariant> arguments = finished.takeFirst();
    QVERIFY(arguments.at(2).toBool());
    // The server may list the statement for a moment after its answer has left.
    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(observer, bridge, u"SELECT SLEEP(30)"_s), 10000);
    const QList<QVariant> other = nextResult(otherFinished);
    QCOMPARE(resultOf(other).error, QString());
    QCOMPARE(firstCell(other), u"other"_s);

    tab.runStatement(u"SELECT 'usable'"_s);
    QCOMPARE(firstCell(nextResult(finished)), u"usable"_s);
}

// A statement that waits for the connection behind other work is withdrawn by Stop at once: the
// tab hears of it while the connection is still held, and the statement is never sent.
void tst_QueryExecution::stopWithdrawsAStatementNotSentYet()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    ScratchDatabase scratch(u"qs"_s);
    QVERIFY(scratch.exec(u"CREATE TABLE t (v INT)"_s));
    QueryExecution tab;
    tab.setBridge(&bridge);
    tab.setDatabase(scratch.name());
    QSignalSpy finished(&tab, &QueryExecution::statementFinished);
    QSignalSpy busy(&tab, &QueryExecution::busyChanged);
    // Someone holds the connection, so the tab's INSERT waits for its turn when Stop comes.
    QSemaphore held, release;
    QFuture<bool> holder = bridge.runExclusive([&](BridgeSession &) {
        held.release();
        release.acquire();
        return true;
    });
    const auto releaseHolder = qScopeGuard([&] {
        release.release();
        holder.waitForFinished();
    });
    held.acquire();
    tab.runStatement(u"INSERT INTO t VALUES (1)"_s);
    tab.stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QVERIFY(!tab.isBusy());
    QCOMPARE(busy.size(), 2);
    QCOMPARE(busy.last().at(0).toBool(), false);
    const QList<QVariant> arguments = finished.takeFirst();
    QCOMPARE(arguments.at(0).toString(), u"INSERT INTO t VALUES (1)"_s);
    QVERIFY(arguments.at(2).toBool());
    QCOMPARE(resultOf(arguments).error,
             u"Stopped while it waited for the connection: it was not sent, and nothing of it "
             "ran."_s);

    release.release();
    holder.waitForFinished();
    // The turn that comes later sends nothing and says nothing more.
    tab.runStatement(u"SELECT COUNT(*) FROM t"_s);
    QCOMPARE(firstCell(nextResult(finished)), u"0"_s);
    QVERIFY(finished.isEmpty());
}

void tst_QueryExecution::stopEndsTheCountWhereItRuns_data()
{
    QTest::addColumn<bool>("moved"); // the tab chose another connection while the count ran

    QTest::newRow("same_connection") << false;
    QTest::newRow("tab_moved_to_another_connection") << true;
}

// Stop ends the count of the tab's run on the connection the count runs on, also when the tab
// has gone to another connection since.
void tst_QueryExecution::stopEndsTheCountWhereItRuns()
{
    QFETCH(bool, moved);
    DatabaseBridge bridge, other, observer;
    for (DatabaseBridge *connection : {&bridge, &other, &observer})
        QVERIFY(TestDatabase::connect(*connection));
    const auto endLeftovers = qScopeGuard([&] {
        while (const qulonglong session = TestDatabase::sessionRunning(observer, u"where_count"_s))
            static_cast<void>(observer.executeNativeQuerySync(u"KILL QUERY %1"_s.arg(session)));
    });
    QueryExecution tab;
    tab.setBridge(&bridge);
    QSignalSpy counted(&tab, &QueryExecution::countFinished);
    tab.beginRun();
    tab.runCount(u"SELECT COUNT(*) FROM (SELECT SLEEP(60)) AS where_count"_s);
    QTRY_VERIFY_WITH_TIMEOUT(isRunning(observer, bridge, u"%where_count"_s), 10000);
    if (moved)
        tab.setBridge(&other);
    tab.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(observer, bridge, u"%where_count"_s), 10000);
    QCOMPARE(counted.size(), 0);
}

void tst_QueryExecution::withoutBridgeReportsNotConnected()
{
    QueryExecution tab;
    QSignalSpy finished(&tab, &QueryExecution::statementFinished);
    tab.runStatement(u"SELECT 1"_s);
    QCOMPARE(resultOf(nextResult(finished)).error, u"Not connected"_s);
}

QTEST_GUILESS_MAIN(tst_QueryExecution)
#include "tst_QueryExecution.moc"
