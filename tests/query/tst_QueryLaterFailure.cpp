#include "QueryTab.h"
#include "QueryWidget.h"
#include "SqlCodeEditor.h"

#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

// A text of several statements in a query tab whose later statement fails. The server runs
// nothing after it. The tab reports that statement's error and says which statements ran before
// it, counted as statements however many result sets a CALL returned. The server's general log
// shows that the text went once, and the rows what ran of it.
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

} // namespace

class tst_QueryLaterFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failureAsRowsAreReadEndsTheText_data();
    void failureAsRowsAreReadEndsTheText();
    void everyFormOfACallCountsOnce_data();
    void everyFormOfACallCountsOnce();

private:
    std::unique_ptr<ScratchDatabase> m_db;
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

QTEST_MAIN(tst_QueryLaterFailure)
#include "tst_QueryLaterFailure.moc"
