#include "QueryTab.h"
#include "QueryWidget.h"
#include "SqlCodeEditor.h"

#include "DatabaseBridge.h"
#include "PrivateServer.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QFuture>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

// A text of several statements in a query tab whose later statement fails. The server runs
// nothing after it. The tab reports that statement's error and says which statements ran before
// it, counted as statements however many result sets a CALL returned, and what became of their
// changes: kept, or undone where the failure ended the transaction they ran in. The server's
// general log shows that the text went once, and the rows, read by a second client, what ran of
// it and what the server kept.
namespace {

constexpr int kServerWait = 30000;

const QString kFirst = u"UPDATE small SET v = v + 1 WHERE id = 1"_s;
const QString kThird = u"UPDATE small SET v = v + 1000 WHERE id = 2"_s;
const QString kSeveralRows = u"SELECT (SELECT id FROM small) AS x"_s;
const QString kSleep = u"SELECT SLEEP(12) AS stop_here"_s;

const QString kSubqueryError = u"Subquery returns more than 1 row"_s;
const QString kInterrupted = u"Query execution was interrupted"_s;

// What the tab says of the statements before the one that failed, `failing` (from 1), that the
// server kept.
QString keptLead(int failing)
{
    const int ran = failing - 1;
    if (ran == 0)
        return QString();
    if (ran == 1)
        return u"Statement 2 of the text failed; statement 1 before it ran, and its changes stay. "_s;
    return u"Statement %1 of the text failed; statements 1 to %2 before it ran, and their "
           "changes stay. "_s.arg(failing)
               .arg(ran);
}

QString rowValues(DatabaseBridge &observer, const QString &database)
{
    return observer
        .executeNativeQuerySync(u"SELECT GROUP_CONCAT(v ORDER BY id SEPARATOR ' ') FROM "
                                "`%1`.small"_s.arg(database))
        .rows.value(0)
        .value(0)
        .toString();
}

// Whether the session `sessionId` comes to wait for a row lock, seen through `observer`. The
// server renews what it lists of transactions only once nobody has read it for 0.1 s, so it is
// read at longer intervals than that.
bool waitForLockWait(DatabaseBridge &observer, qulonglong sessionId)
{
    for (int tries = 0; tries < kServerWait / 250; ++tries) {
        QTest::qWait(250);
        if (observer
                .executeScalar(
                    u"SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE "
                    "trx_mysql_thread_id = %1 AND trx_state = 'LOCK WAIT'"_s.arg(sessionId))
                .toInt() == 1)
            return true;
    }
    return false;
}

// What a second client does around the tab's text.
enum class Other {
    Nothing,
    // Updates row 2 in a transaction before the text and rolls it back after it.
    HoldsRow2,
    // Updates row 2 in a transaction before the text and row 1 while the text waits for the user
    // lock "qlater_go" that an observer holds, holding row 1; the observer then lets the text go
    // on, whose update of row 2 closes the circle: the server picks the text's transaction to
    // roll back. The second client then commits.
    Deadlock,
};

// A server that rolls back the whole transaction of a statement whose lock wait timed out.
enum class Server { Fixture, RollingBackOnTimeout };

} // namespace

Q_DECLARE_METATYPE(Other)
Q_DECLARE_METATYPE(Server)

class tst_QueryLaterFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failureAsRowsAreReadEndsTheText_data();
    void failureAsRowsAreReadEndsTheText();
    void everyFormOfACallCountsOnce_data();
    void everyFormOfACallCountsOnce();
    void failureEndingTheTransactionIsSaid_data();
    void failureEndingTheTransactionIsSaid();

private:
    // A profile of `server` in the test's database, which holds small (1, 10), (2, 20).
    ConnectionInfo freshSmall(Server server);

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<PrivateServer> m_rollingBack;
};

void tst_QueryLaterFailure::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(u"qlater"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec(u"CREATE TABLE small (id INT PRIMARY KEY, v INT)"_s));
    QVERIFY(m_db->exec(u"CREATE PROCEDURE p_two() BEGIN SELECT 1; SELECT 2; END"_s));
    QVERIFY(m_db->exec(
        u"CREATE PROCEDURE p_fails() BEGIN SELECT 1; SELECT (SELECT id FROM small) AS x; END"_s));
}

ConnectionInfo tst_QueryLaterFailure::freshSmall(Server server)
{
    if (server == Server::Fixture) {
        if (!m_db->exec(u"REPLACE INTO small VALUES (1, 10), (2, 20)"_s))
            return {};
        return TestDatabase::connectionInfo(m_db->name());
    }
    if (!m_rollingBack) {
        m_rollingBack =
            std::make_unique<PrivateServer>(QStringList{u"--innodb-rollback-on-timeout=ON"_s});
        if (!m_rollingBack->isValid())
            return {};
    }
    DatabaseBridge setUp;
    if (!setUp.connectSync(m_rollingBack->connectionInfo()).ok() ||
        !setUp.executeScriptSync(u"CREATE DATABASE IF NOT EXISTS `%1`; USE `%1`; CREATE TABLE IF "
                                 "NOT EXISTS small (id INT PRIMARY KEY, v INT); REPLACE INTO small "
                                 "VALUES (1, 10), (2, 20)"_s.arg(m_db->name()),
                                 false))
        return {};
    return m_rollingBack->connectionInfo(m_db->name());
}

void tst_QueryLaterFailure::failureAsRowsAreReadEndsTheText_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("failing");    // the place of the statement that fails, from 1
    QTest::addColumn<bool>("stop");      // Stop ends it while it runs
    QTest::addColumn<QString>("error");  // the server's
    QTest::addColumn<QString>("values"); // of small's rows 1 and 2 afterwards

    QTest::newRow("second_finds_several_rows")
        << QStringList{kFirst, kSeveralRows, kThird} << 2 << false << kSubqueryError << u"11 20"_s;
    QTest::newRow("third_finds_several_rows") << QStringList{kFirst, kThird, kSeveralRows} << 3
                                              << false << kSubqueryError << u"11 1020"_s;
    QTest::newRow("first_finds_several_rows")
        << QStringList{kSeveralRows, kFirst, kThird} << 1 << false << kSubqueryError << u"10 20"_s;
    QTest::newRow("second_stopped")
        << QStringList{kFirst, kSleep, kThird} << 2 << true << kInterrupted << u"11 20"_s;
}

void tst_QueryLaterFailure::failureAsRowsAreReadEndsTheText()
{
    QFETCH(QStringList, statements);
    QFETCH(int, failing);
    QFETCH(bool, stop);
    QFETCH(QString, error);
    QFETCH(QString, values);

    QVERIFY(m_db->exec(u"REPLACE INTO small VALUES (1, 10), (2, 20)"_s));
    ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    DatabaseBridge observer, bridge;
    QVERIFY(TestDatabase::connect(observer));
    QVERIFY(TestDatabase::connect(bridge));
    ScriptedPrompts prompts;
    QueryTab tab(&bridge, m_db->name());
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), m_db->name(), kServerWait);

    const QString text = statements.join(u"; "_s);
    tab.finished->clear();
    tab.editor->setPlainText(text);
    QTest::mouseClick(tab.runButton, Qt::LeftButton);
    if (stop) {
        QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, u"stop_here"_s) != 0,
                                 kServerWait);
        QTest::mouseClick(tab.stop, Qt::LeftButton);
    }
    QVERIFY(tab.finished->wait(kServerWait));

    // The server received the text once, and nothing of it again; the rows tell which of its
    // statements ran: each changes one.
    QCOMPARE(queryLog.statementsOf(bridge.serverConnectionId()).count(text), 1);
    QCOMPARE(observer
                 .executeNativeQuerySync(u"SELECT GROUP_CONCAT(v ORDER BY id SEPARATOR ' ') FROM "
                                         "%1.small"_s.arg(m_db->quotedName()))
                 .rows.value(0)
                 .value(0)
                 .toString(),
             values);

    const int ran = failing - 1;
    QCOMPARE(tab.lastMessage(0), text);
    QVERIFY2(tab.lastMessage(1).startsWith(keptLead(failing) + error),
             qPrintable(tab.lastMessage(1)));
    QCOMPARE(tab.summary(u"Processed Query:"_s), QString::number(failing));
    QCOMPARE(tab.summary(u"Success:"_s), QString::number(ran));
    QCOMPARE(tab.summary(u"Error:"_s), u"1"_s);
    // The user who stopped it is not asked to acknowledge an error; anyone else is.
    QCOMPARE(prompts.entries(u"critical"_s).size(), stop ? 0 : 1);
    QVERIFY(tab.run(u"SELECT 'still in step'"_s));
    QCOMPARE(tab.cell(0, 0), u"still in step"_s);
}

void tst_QueryLaterFailure::everyFormOfACallCountsOnce_data()
{
    QTest::addColumn<QString>("before"); // a Run before the text
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("statements"); // of the text
    QTest::addColumn<int>("failing");    // from 1; 0 when none fails
    QTest::addColumn<QString>("values"); // of small's rows 1 and 2 afterwards
    // The text of a form for the procedure `name`.
    const auto named = [](const QString &form, const QString &name) {
        return QString(form).replace(u"%1"_s, name);
    };

    // A procedure's two result sets, however the CALL is written (%1: the procedure), or a
    // query's one.
    const struct
    {
        const char *tag;
        QString form;
        int statements;
        bool call;
        QString before = {};
    } forms[] = {
        {"call", u"CALL %1()"_s, 1, true},
        {"execute_immediate", u"EXECUTE IMMEDIATE 'CALL %1()'"_s, 1, true},
        {"prepared_in_the_text", u"PREPARE c FROM 'CALL %1()'; EXECUTE c"_s, 2, true},
        {"prepared_before", u"EXECUTE c"_s, 1, true, u"PREPARE c FROM 'CALL %1()'"_s},
        {"set_statement", u"SET STATEMENT max_statement_time=10 FOR CALL %1()"_s, 1, true},
        {"execute_immediate_query", u"EXECUTE IMMEDIATE 'SELECT 1, 2'"_s, 1, false},
        {"set_statement_query", u"SET STATEMENT max_statement_time=10 FOR SELECT 1"_s, 1, false},
        {"prepared_query", u"PREPARE q FROM 'SELECT 1'; EXECUTE q"_s, 2, false},
    };
    for (const auto &form : forms) {
        const QString two = named(form.form, u"p_two"_s);
        const QString before = named(form.before, u"p_two"_s);
        const int n = form.statements;
        QTest::addRow("%s_then_a_later_failure", form.tag)
            << before << QStringList{two, kFirst, kSeveralRows, kThird}.join(u"; "_s) << n + 3
            << n + 2 << u"11 20"_s;
        QTest::addRow("%s_then_no_failure", form.tag)
            << before << QString(two + u"; "_s + kFirst) << n + 1 << 0 << u"11 20"_s;
        if (form.call)
            QTest::addRow("%s_failing_inside", form.tag)
                << named(form.before, u"p_fails"_s)
                << QString(named(form.form, u"p_fails"_s) + u"; "_s + kFirst) << n + 1 << n
                << u"10 20"_s;
    }
}

// Before, every result set of a procedure counted as a statement unless the text began with CALL:
// "Statement 5 of the text failed; statements 1 to 4 before it ran" for a text of four whose
// third failed, and "Processed Query: 4" for two that ran.
void tst_QueryLaterFailure::everyFormOfACallCountsOnce()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(int, statements);
    QFETCH(int, failing);
    QFETCH(QString, values);

    QVERIFY(m_db->exec(u"REPLACE INTO small VALUES (1, 10), (2, 20)"_s));
    DatabaseBridge observer, bridge;
    QVERIFY(TestDatabase::connect(observer));
    QVERIFY(TestDatabase::connect(bridge));
    ScriptedPrompts prompts;
    QueryTab tab(&bridge, m_db->name());
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), m_db->name(), kServerWait);
    if (!before.isEmpty())
        QVERIFY(tab.run(before));
    QVERIFY(tab.run(text));

    QCOMPARE(rowValues(observer, m_db->name()), values);
    QCOMPARE(tab.lastMessage(0), text);
    if (failing == 0) {
        QVERIFY2(!tab.lastMessage(1).startsWith(u"Statement"_s), qPrintable(tab.lastMessage(1)));
        QCOMPARE(tab.summary(u"Processed Query:"_s), QString::number(statements));
        QCOMPARE(tab.summary(u"Success:"_s), QString::number(statements));
        QCOMPARE(tab.summary(u"Error:"_s), u"0"_s);
        return;
    }
    QVERIFY2(tab.lastMessage(1).startsWith(keptLead(failing) + kSubqueryError),
             qPrintable(tab.lastMessage(1)));
    QCOMPARE(tab.summary(u"Processed Query:"_s), QString::number(failing));
    QCOMPARE(tab.summary(u"Success:"_s), QString::number(failing - 1));
    QCOMPARE(tab.summary(u"Error:"_s), u"1"_s);
}

void tst_QueryLaterFailure::failureEndingTheTransactionIsSaid_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("before"); // a Run before the text
    QTest::addColumn<QString>("text");
    QTest::addColumn<Other>("other");
    QTest::addColumn<QString>("said"); // the start of the Message, the server's error included
    QTest::addColumn<int>("processed");
    QTest::addColumn<int>("success");
    // Of small's rows 1 and 2 once the tab has sent COMMIT after its text: 10 and 20 before,
    // the text adds 1 to each, the second client 100.
    QTest::addColumn<QString>("values");

    const QString one = u"UPDATE small SET v = v + 1 WHERE id = 1"_s;
    const QString two = u"UPDATE small SET v = v + 1 WHERE id = 2"_s;
    const QString waitForGo = u"DO GET_LOCK('qlater_go', 30)"_s;
    const QString kill = u"KILL CONNECTION_ID()"_s;
    const QString shortWait = u"SET SESSION innodb_lock_wait_timeout = 1"_s;
    const QString start = u"START TRANSACTION"_s;
    const QString commit = u"COMMIT"_s;
    const auto text = [](const QStringList &statements) {
        return statements.join(u"; "_s);
    };
    const auto rolledBack = [](int failing, const QString &undone,
                               const QString &error) -> QString {
        return u"Statement %1 of the text failed, and the server rolled back the transaction it "
               "ran in: the changes of %2 before it are undone"_s.arg(failing)
                   .arg(undone) +
               error;
    };
    const QString deadlock = u"Deadlock found when trying to get lock"_s;
    const QString lockWait = u"Lock wait timeout exceeded"_s;
    const QString killed = u"Connection was killed"_s;

    QTest::newRow("deadlock") << Server::Fixture << QString()
                              << text({start, one, waitForGo, two, commit}) << Other::Deadlock
                              << rolledBack(4, u"statements 1 to 3"_s, u". "_s + deadlock) << 4 << 0
                              << u"110 120"_s;
    QTest::newRow("deadlock_in_a_transaction_of_an_earlier_run")
        << Server::Fixture << text({start, one}) << text({waitForGo, two, commit})
        << Other::Deadlock
        << rolledBack(2, u"statement 1"_s,
                      u", and so are those made in it before this text. "_s + deadlock)
        << 2 << 0 << u"110 120"_s;
    QTest::newRow("lock_wait_the_server_rolls_back")
        << Server::RollingBackOnTimeout << shortWait << text({start, one, two, commit})
        << Other::HoldsRow2 << rolledBack(3, u"statements 1 to 2"_s, u". "_s + lockWait) << 3 << 0
        << u"10 20"_s;
    QTest::newRow("session_killed")
        << Server::Fixture << QString() << text({start, one, kill, two, commit}) << Other::Nothing
        << rolledBack(3, u"statements 1 to 2"_s, u". "_s + killed) << 3 << 0 << u"10 20"_s;
    QTest::newRow("session_killed_with_autocommit_off")
        << Server::Fixture << u"SET autocommit = 0"_s << text({one, kill}) << Other::Nothing
        << rolledBack(2, u"statement 1"_s, u". "_s + killed) << 2 << 0 << u"10 20"_s;
    // A failure that leaves the transaction open, or that comes outside one, keeps what ran.
    QTest::newRow("lock_wait_the_server_rolls_back_the_statement")
        << Server::Fixture << shortWait << text({start, one, two, commit}) << Other::HoldsRow2
        << QString(keptLead(3) + lockWait) << 3 << 2 << u"11 20"_s;
    QTest::newRow("plain_error") << Server::Fixture << QString()
                                 << text({start, one, kSeveralRows, two}) << Other::Nothing
                                 << QString(keptLead(3) + kSubqueryError) << 3 << 2 << u"11 20"_s;
    QTest::newRow("lock_wait_with_autocommit")
        << Server::RollingBackOnTimeout << shortWait << text({one, two}) << Other::HoldsRow2
        << QString(keptLead(2) + lockWait) << 2 << 1 << u"11 20"_s;
    QTest::newRow("session_killed_with_autocommit")
        << Server::Fixture << QString() << text({one, kill, two}) << Other::Nothing
        << QString(keptLead(2) + killed) << 2 << 1 << u"11 20"_s;
}

// Before, the tab said "and their changes stay" after the server had rolled them back.
void tst_QueryLaterFailure::failureEndingTheTransactionIsSaid()
{
    QFETCH(Server, server);
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(Other, other);
    QFETCH(QString, said);
    QFETCH(int, processed);
    QFETCH(int, success);
    QFETCH(QString, values);

    const ConnectionInfo profile = freshSmall(server);
    QVERIFY(!profile.host.isEmpty());
    DatabaseBridge observer, second, bridge;
    for (DatabaseBridge *connection : {&observer, &second, &bridge})
        QVERIFY(connection->connectSync(profile).ok());
    ServerQueryLog queryLog;
    ScriptedPrompts prompts;
    QueryTab tab(&bridge, m_db->name());
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), m_db->name(), kServerWait);
    if (!before.isEmpty())
        QVERIFY(tab.run(before));
    if (other != Other::Nothing)
        QVERIFY(second.executeScriptSync(
            u"START TRANSACTION; UPDATE small SET v = v + 100 WHERE id = 2"_s, false));
    // The session of the row before may still hold the lock for a moment as it closes.
    if (other == Other::Deadlock)
        QCOMPARE(observer.executeScalar(u"SELECT GET_LOCK('qlater_go', 30)"_s).toInt(), 1);

    tab.finished->clear();
    tab.editor->setPlainText(text);
    QTest::mouseClick(tab.runButton, Qt::LeftButton);
    QFuture<QueryResult> secondUpdate;
    if (other == Other::Deadlock) {
        QTRY_COMPARE_WITH_TIMEOUT(
            observer
                .executeScalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 "
                               "AND STATE = 'User lock'"_s.arg(bridge.serverConnectionId()))
                .toInt(),
            1, kServerWait);
        secondUpdate = second.executeNativeQuery(u"UPDATE small SET v = v + 100 WHERE id = 1"_s);
        QVERIFY2(waitForLockWait(observer, second.serverConnectionId()),
                 "the second client never waited for the row the text holds");
        QVERIFY(observer.executeScriptSync(u"DO RELEASE_LOCK('qlater_go')"_s, false));
    }
    QVERIFY2(tab.finished->wait(kServerWait), "the text never came back");
    if (other == Other::Deadlock) {
        secondUpdate.waitForFinished();
        QVERIFY(secondUpdate.result().ok());
        QVERIFY(second.executeScriptSync(u"COMMIT"_s, false));
    } else if (other == Other::HoldsRow2) {
        QVERIFY(second.executeScriptSync(u"ROLLBACK"_s, false));
    }

    QCOMPARE(tab.lastMessage(0), text);
    QVERIFY2(tab.lastMessage(1).startsWith(said), qPrintable(tab.lastMessage(1)));
    const QStringList boxes = prompts.entries(u"critical"_s);
    QVERIFY2(!boxes.isEmpty() &&
                 boxes.last().startsWith(u"Query Error|"_s + said.section(u". "_s, 0, 0)),
             qPrintable(boxes.value(boxes.size() - 1)));
    QCOMPARE(tab.summary(u"Processed Query:"_s), QString::number(processed));
    QCOMPARE(tab.summary(u"Success:"_s), QString::number(success));
    QCOMPARE(tab.summary(u"Error:"_s), u"1"_s);
    // The text went once. What the server kept of it is committed now, whatever the tab's
    // session became: a second client reads it.
    if (queryLog.isValid() && server == Server::Fixture)
        QCOMPARE(queryLog.statementsOf(bridge.serverConnectionId()).count(text), 1);
    tab.editor->setPlainText(u"COMMIT"_s);
    QVERIFY(tab.clickAndWait(tab.runButton));
    QCOMPARE(rowValues(observer, m_db->name()), values);
}

QTEST_MAIN(tst_QueryLaterFailure)
#include "tst_QueryLaterFailure.moc"
