#include "QueryTab.h"
#include "QueryWidget.h"
#include "SqlCodeEditor.h"

#include "DatabaseBridge.h"
#include "HoldingProxy.h"
#include "PrivateServer.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Stop in a query tab while the program's own statements go before the text of a run: the
// reconnect of a connection the server ended while it was idle, the choice of the tab's database,
// the read of the session's sql_mode and that of RAND()'s seeds. The server is slow to take one
// of them (a proxy holds it), so the KILL QUERY of the Stop finds nothing running and the server
// drops it. The text is then withdrawn before it leaves: the server's general log never shows it,
// and the tab says it was not sent. A text that has left is not counted as stopped unless the
// server stopped it: the Stop still ends it once the server begins it, or the tab says that the
// Stop came too late and the statement ran in full.
namespace {

constexpr int kServerWait = 30000;

const QString kUpdate = u"UPDATE small SET v = v + 1 WHERE id = 3"_s;
// Runs for as long as it sleeps, unless it is stopped.
const QString kLongUpdate = u"UPDATE small SET v = v + 1 WHERE id = 3 AND SLEEP(%1) = 0"_s;
const QString kWithdrawn =
    u"Stopped while it waited for the connection: it was not sent, and nothing of it ran."_s;
const QString kInterrupted = u"Query execution was interrupted"_s;
const QString kTooLate = u"Affected rows: 1. Stop came too late: the statement ran in full."_s;

// What became of the text of a run that Stop was pressed for.
enum class Outcome {
    Withdrawn,    // it never left
    Stopped,      // the server stopped it
    StoppedOrRan, // the server stopped it, or it ran in full and the tab says so
};

// A query tab whose connection goes through a proxy that can hold back what the program sends,
// beside a connection of the test's own that watches the server.
struct TabBehindProxy
{
    ~TabBehindProxy() { proxy.release(); }

    // Opens the tab on `database`, once the tab has chosen it.
    bool open(const QString &database)
    {
        if (!proxy.isValid() || !TestDatabase::connect(observer) ||
            !bridge.connectSync(proxy.connectionInfo()).ok())
            return false;
        tab = std::make_unique<QueryTab>(&bridge, database);
        return QTest::qWaitFor(
            [this, database] { return tab->databasePicker->currentText() == database; },
            kServerWait);
    }

    HoldingProxy proxy;
    DatabaseBridge observer;
    DatabaseBridge bridge;
    ScriptedPrompts prompts;
    std::unique_ptr<QueryTab> tab;
};

} // namespace

Q_DECLARE_METATYPE(Outcome)

class tst_QueryStop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopBeforeTheTextLeaves_data();
    void stopBeforeTheTextLeaves();
    void stopThatCannotReachTheServerSaysTheStatementRan();
    void stopGoesOnWhileTheServerDoesNotAnswer();

private:
    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_QueryStop::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(u"qstop"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec(u"CREATE TABLE small (id INT PRIMARY KEY, v INT)"_s));
}

void tst_QueryStop::stopBeforeTheTextLeaves_data()
{
    QTest::addColumn<QByteArray>("held"); // the statement the server is slow to take; empty: a
                                          // reconnect, whose login it is slow to take
    QTest::addColumn<bool>("ran");        // the tab ran a statement before: its database is chosen
    QTest::addColumn<QString>("text");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("reconnect") << QByteArray() << false << kUpdate << Outcome::Withdrawn;
    QTest::newRow("database_read")
        << QByteArray("SELECT DATABASE()") << false << kUpdate << Outcome::Withdrawn;
    QTest::newRow("use") << QByteArray("USE `") << false << kUpdate << Outcome::Withdrawn;
    QTest::newRow("sql_mode_read") << QByteArray("@@SESSION.sql_mode") << true
                                   << kUpdate + u" AND \"x\" = \"x\""_s << Outcome::Withdrawn;
    QTest::newRow("seeds_read") << QByteArray("rand_seed1") << true
                                << u"SELECT v AS never_sent FROM small WHERE id = 3"_s
                                << Outcome::Withdrawn;
    // The text had left when Stop came, and the server had not begun it: a short statement may
    // run before the stop reaches it, a long one is stopped.
    QTest::newRow("text_on_its_way")
        << QByteArray("UPDATE small") << true << kUpdate << Outcome::StoppedOrRan;
    QTest::newRow("long_text_on_its_way")
        << QByteArray("UPDATE small") << true << kLongUpdate.arg(u"20"_s) << Outcome::Stopped;
}

void tst_QueryStop::stopBeforeTheTextLeaves()
{
    QFETCH(QByteArray, held);
    QFETCH(bool, ran);
    QFETCH(QString, text);
    QFETCH(Outcome, outcome);

    QVERIFY(m_db->exec(u"REPLACE INTO small VALUES (3, 31)"_s));
    ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    TabBehindProxy slow;
    QVERIFY(slow.open(m_db->name()));
    auto &[proxy, observer, bridge, prompts, opened] = slow;
    QueryTab &tab = *opened;
    if (ran)
        QVERIFY(tab.run(u"SELECT 1"_s));
    // The lists of the tab's pickers have come back: nothing but the run goes from here on.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    const bool reconnect = held.isEmpty();
    if (reconnect) {
        // The server ends the idle session, as its wait_timeout would: the run opens it again.
        QVERIFY(TestDatabase::endSession(observer, bridge.serverConnectionId()));
        proxy.holdNextConnection();
    } else {
        proxy.holdStatement(held);
    }
    const qulonglong session = bridge.serverConnectionId();

    QSignalSpy announced(&bridge, &DatabaseBridge::queryExecuted);
    tab.finished->clear();
    tab.editor->setPlainText(text);
    QTest::mouseClick(tab.runButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(proxy.isHolding(), kServerWait);
    QTest::mouseClick(tab.stop, Qt::LeftButton);
    // The server has dropped the Stop's KILL QUERY, which found the session idle, before it takes
    // what was held. A closed session has nothing to kill.
    if (!reconnect)
        QTRY_VERIFY_WITH_TIMEOUT(queryLog.timesSent(u"KILL QUERY %1"_s.arg(session)) > 0,
                                 kServerWait);
    proxy.release();
    QVERIFY(tab.finished->wait(kServerWait));

    const bool sent = outcome != Outcome::Withdrawn;
    const QStringList received = queryLog.statementsOf(bridge.serverConnectionId());
    QCOMPARE(received.join(u'\n').contains(text), sent);
    // The status bar does not show a text that never left as run.
    QStringList shown;
    for (const QList<QVariant> &signal : std::as_const(announced))
        shown.append(signal.value(0).toString());
    QCOMPARE(shown.join(u'\n').contains(text), sent);
    const int v =
        observer.executeScalar(u"SELECT v FROM %1.small WHERE id = 3"_s.arg(m_db->quotedName()))
            .toInt();
    QCOMPARE(tab.lastMessage(0), text);
    // Nothing is counted as stopped that ran, nor as run that was stopped.
    if (!sent) {
        QCOMPARE(v, 31);
        QCOMPARE(tab.lastMessage(1), kWithdrawn);
    } else if (v == 31) {
        QCOMPARE(tab.lastMessage(1), kInterrupted);
        QCOMPARE(tab.summary(u"Error:"_s), u"1"_s);
    } else {
        QVERIFY2(outcome == Outcome::StoppedOrRan, "the server ran in full what Stop was to end");
        QCOMPARE(v, 32);
        QCOMPARE(tab.lastMessage(1), kTooLate);
        QCOMPARE(tab.summary(u"Success:"_s), u"1"_s);
        QCOMPARE(tab.summary(u"Error:"_s), u"0"_s);
    }
    QCOMPARE(prompts.entries(u"critical"_s), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(!tab.stop->isEnabled(), kServerWait);
}

// The stop cannot reach the server while the statement runs (the proxy holds the connection it
// opens for its KILL QUERY), so the statement runs to its end: the tab says so.
void tst_QueryStop::stopThatCannotReachTheServerSaysTheStatementRan()
{
    QVERIFY(m_db->exec(u"REPLACE INTO small VALUES (3, 31)"_s));
    TabBehindProxy slow;
    QVERIFY(slow.open(m_db->name()));
    auto &[proxy, observer, bridge, prompts, opened] = slow;
    QueryTab &tab = *opened;

    const QString text = kLongUpdate.arg(u"2.01"_s);
    tab.finished->clear();
    tab.editor->setPlainText(text);
    QTest::mouseClick(tab.runButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, u"SLEEP(2.01)"_s) != 0,
                             kServerWait);
    proxy.holdNextConnection();
    QTest::mouseClick(tab.stop, Qt::LeftButton);
    QVERIFY(tab.finished->wait(kServerWait));
    proxy.release();

    QCOMPARE(
        observer.executeScalar(u"SELECT v FROM %1.small WHERE id = 3"_s.arg(m_db->quotedName()))
            .toInt(),
        32);
    QCOMPARE(tab.lastMessage(0), text);
    QCOMPARE(tab.lastMessage(1), kTooLate);
    QCOMPARE(tab.summary(u"Processed Query:"_s), u"1"_s);
    QCOMPARE(tab.summary(u"Success:"_s), u"1"_s);
    QCOMPARE(tab.summary(u"Error:"_s), u"0"_s);
    QCOMPARE(prompts.entries(u"critical"_s), QStringList());
}

// The server stops answering while the statement waits for a lock, for longer than a connect may
// take: the stop is tried again until the server answers, and then ends the statement.
void tst_QueryStop::stopGoesOnWhileTheServerDoesNotAnswer()
{
    PrivateServer server;
    QVERIFY(server.isValid());
    DatabaseBridge holder;
    QVERIFY(holder.connectSync(server.connectionInfo()).ok());
    QVERIFY(holder
                .executeNativeQuerySync(u"CREATE DATABASE paused; CREATE TABLE paused.small "
                                        "(id INT PRIMARY KEY, v INT); INSERT INTO paused.small "
                                        "VALUES (3, 30)"_s)
                .ok());
    QVERIFY(holder.executeScriptSync(
        u"START TRANSACTION; SELECT * FROM paused.small WHERE id = 3 FOR UPDATE"_s, false));
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(server.connectionInfo()).ok());
    ScriptedPrompts prompts;
    QueryTab tab(&bridge, u"paused"_s);
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), u"paused"_s, kServerWait);

    tab.finished->clear();
    tab.editor->setPlainText(kUpdate);
    QTest::mouseClick(tab.runButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(holder, u"UPDATE small"_s) != 0,
                             kServerWait);
    DatabaseBridge::setConnectTimeout(1);
    const auto restore = qScopeGuard([&] {
        DatabaseBridge::setConnectTimeout(10);
        server.thaw();
    });
    QVERIFY(server.freeze());
    QTest::mouseClick(tab.stop, Qt::LeftButton);
    // Longer than a try of the stop may take, and its retry.
    QTest::qWait(3000);
    QVERIFY(server.thaw());
    QVERIFY2(tab.finished->wait(kServerWait), "the stop gave up on the paused server, and the "
                                              "statement still waits for the lock: only a hang "
                                              "breaks this");
    QCOMPARE(tab.lastMessage(1), kInterrupted);
    QCOMPARE(tab.summary(u"Error:"_s), u"1"_s);
    QVERIFY(holder.executeScriptSync(u"ROLLBACK"_s, false));
    QCOMPARE(holder.executeScalar(u"SELECT v FROM paused.small WHERE id = 3"_s).toInt(), 30);
    QCOMPARE(prompts.entries(u"critical"_s), QStringList());
}

QTEST_MAIN(tst_QueryStop)
#include "tst_QueryStop.moc"
