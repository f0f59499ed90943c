#include "QueryWidget.h"

#include "QueryExecution.h"
#include "QueryPickers.h"
#include "QueryTab.h"
#include "SqlCodeEditor.h"

#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Adds `flag` to the sql_mode of the session the tab runs in; nothing for an empty flag.
bool addSqlMode(DatabaseBridge &bridge, const QString &flag)
{
    return flag.isEmpty() ||
           bridge
               .executeUpdateResultSync(
                   u"SET SESSION sql_mode = CONCAT(@@sql_mode, ',%1')"_s.arg(flag), {})
               .ok();
}

// Texts that hold one statement under one sql_mode and two under another: the backslash ends a
// string only under NO_BACKSLASH_ESCAPES, a double-quoted name only under ANSI_QUOTES.
const QString kBackslashEndsString = u"SELECT * FROM t WHERE name = 'C:\\'; "_s;
const QString kBackslashEndsName = u"SELECT id AS \"x\\\" FROM t; "_s;

qint64 countRows(DatabaseBridge &bridge, const QString &table)
{
    return bridge.executeNativeQuerySync(u"SELECT COUNT(*) FROM "_s + table)
        .rows.value(0)
        .value(0)
        .toLongLong();
}

} // namespace

class tst_QueryWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newTabShowsEditorOnly();
    void preselectsTheTabsDatabase();
    void pagesThroughARunAndItsCount();
    void ownLimitIsSentAsWritten();
    void floatsShowTheDigitsTheServerSent();
    void writingStatementIsNeverSentAgain();
    void textOfSeveralStatementsIsNeverPaged();
    void serverErrorGoesToMessages();
    void laterFailureSaysWhatRanBeforeIt();
    void hiddenResultSetsAreNoted_data();
    void hiddenResultSetsAreNoted();
    void nullIsShownAsInTheDataGrid();
    void stopEndsARunningStatement();
    void explainShowsThePlan();
    void explainTakesOneStatement_data();
    void explainTakesOneStatement();
    void explainReadsQuotesAsTheSession_data();
    void explainReadsQuotesAsTheSession();
    void runReadsQuotesAsTheSession_data();
    void runReadsQuotesAsTheSession();
    void exportNeedsAStatement();
    void typedUseMovesTheTab();
    void completingATableOffersItsColumns();
    void pickerTextOpensItsList();
    void savingClearsTheMark();
    void failedSaveKeepsTheMark();
    void setQueryTextLeavesNothingUnsaved();
    void shortcutsRunAndSave();
    void closedTabIsNeverTouched();
    void answerHeardWhileTheTabGoesAsksForNothing();
    void goneConnectionReportsNotConnected();
    void cutConnectionListingGoesToMessages();
    void textNeverGoesOnInANewSessionUntold_data();
    void textNeverGoesOnInANewSessionUntold();
    void statementCutWithItsSessionIsNotSentAgain_data();
    void statementCutWithItsSessionIsNotSentAgain();
    void updateAfterALostEmptySessionIsSentOnce_data();
    void updateAfterALostEmptySessionIsSentOnce();
    void toldTabRunsWhenItsNewSessionIsLostToo();
    void everyTabIsToldWhenTheSharedSessionEnds_data();
    void everyTabIsToldWhenTheSharedSessionEnds();
    void tabOpenedOnceTheNewSessionHoldsTextRuns_data();
    void tabOpenedOnceTheNewSessionHoldsTextRuns();
    void pickerRoundTripKeepsTheTabsDatabase_data();
    void pickerRoundTripKeepsTheTabsDatabase();
    void pageThatDidNotComeLeavesThePager_data();
    void pageThatDidNotComeLeavesThePager();

private:
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<DatabaseBridge> m_bridge;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

void tst_QueryWidget::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(u"qw"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec(u"CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20), note VARCHAR(20)); "
                       "INSERT INTO t SELECT seq, CONCAT('n', seq), IF(seq % 2, NULL, 'x') "
                       "FROM seq_1_to_250; "
                       "CREATE TABLE log (v INT); "
                       "CREATE TABLE batch (v INT); "
                       "CREATE TABLE orders (id INT, `we``ird` INT); "
                       "CREATE TABLE kept (id INT PRIMARY KEY); "
                       "INSERT INTO kept VALUES (1), (2), (3); "
                       "CREATE TABLE paged_write (v INT); "
                       "CREATE TABLE quoted_write (v INT); "
                       "CREATE TABLE d (id INT PRIMARY KEY, v VARCHAR(40)); "
                       "CREATE TABLE vals (v VARCHAR(40)); "
                       "CREATE TABLE counter (n INT)"_s));
    // A procedure's result sets come back before the CALL's own result.
    QVERIFY(m_db->exec(u"CREATE PROCEDURE two_sets() BEGIN SELECT 1; SELECT 2, 3; END"_s));
}

void tst_QueryWidget::init()
{
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void tst_QueryWidget::cleanup()
{
    m_prompts.reset();
    m_bridge.reset();
}

void tst_QueryWidget::newTabShowsEditorOnly()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    QVERIFY(tab.results->isHidden());
    QCOMPARE(tab.pageLabel->text(), u"Page 1"_s);
    QVERIFY(!tab.pageButtons.at(3)->isEnabled());
    QVERIFY(!tab.stop->isEnabled());
    QCOMPARE(tab.widget->hasUnsavedChanges(), false);
}

void tst_QueryWidget::preselectsTheTabsDatabase()
{
    ScratchDatabase other(u"qa"_s); // sorts and is listed before the tab's database
    QueryTab tab(m_bridge.get(), m_db->name(), {other.name(), m_db->name()});
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), m_db->name(), 10000);
    QCOMPARE(tab.connectionPicker->currentText(), u"local"_s);
    QVERIFY(tab.run(u"SELECT DATABASE()"_s));
    QCOMPARE(tab.grid->model()->index(0, 0).data().toString(), m_db->name());
}

void tst_QueryWidget::pagesThroughARunAndItsCount()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    QSignalSpy sent(m_bridge.get(), &DatabaseBridge::queryExecuted);
    QVERIFY(tab.run(u"select * from t order by id;"_s));
    QCOMPARE(tab.lastMessage(0), u"select * from t order by id LIMIT 100 OFFSET 0"_s);
    QCOMPARE(tab.lastMessage(1), u"Fetched 100 rows"_s);
    QCOMPARE(tab.results->currentIndex(), 0);
    QVERIFY(tab.counted->wait(20000));
    QCOMPARE(tab.pageLabel->text(), u"Page 1 / 3 (Total: 250 rows)"_s);
    QCOMPARE(tab.enabledPageButtons(), u"00111"_s);
    QTRY_VERIFY_WITH_TIMEOUT(sent.size() >= 3, 20000); // USE, page, count (with its own USE)
    QVERIFY(sent.contains({u"SELECT COUNT(*) FROM (select * from t order by id) AS _cnt_alias"_s}));

    QVERIFY(tab.clickAndWait(tab.pageButtons.at(3)));
    QCOMPARE(tab.pageLabel->text(), u"Page 3 / 3 (Total: 250 rows)"_s);
    QCOMPARE(tab.enabledPageButtons(), u"11001"_s);
    QCOMPARE(tab.grid->model()->rowCount(), 50);
    QCOMPARE(tab.grid->model()->index(0, 0).data().toString(), u"201"_s);
    QCOMPARE(tab.grid->model()->index(0, 2).data().toString(), u"(null)"_s);
    QCOMPARE(tab.grid->model()->headerData(1, Qt::Horizontal).toString(), u"name"_s);

    tab.finished->clear();
    tab.pageSize->setCurrentText(u"500"_s);
    QVERIFY(tab.finished->wait(20000));
    QCOMPARE(tab.lastMessage(0), u"select * from t order by id LIMIT 500 OFFSET 0"_s);
    QCOMPARE(tab.pageLabel->text(), u"Page 1 / 1 (Total: 250 rows)"_s);
    QCOMPARE(tab.summary(u"Processed Query:"_s), u"3"_s);
    QCOMPARE(tab.summary(u"Success:"_s), u"3"_s);
    QCOMPARE(tab.summaryList->topLevelItemCount(), 3);
    QVERIFY(tab.timeLabel->text().startsWith(u"Time: "_s));
}

void tst_QueryWidget::ownLimitIsSentAsWritten()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    QVERIFY(tab.run(u"SELECT * FROM t LIMIT 10"_s));
    QCOMPARE(tab.lastMessage(0), u"SELECT * FROM t LIMIT 10"_s);
    QCOMPARE(tab.grid->model()->rowCount(), 10);
    QCOMPARE(tab.pageLabel->text(), u"Custom Limit"_s);
    QCOMPARE(tab.enabledPageButtons(), u"00000"_s);
}

// As in the data tab: a FLOAT shows the digits the server sent, not those of the float widened
// to a double (3.140000104904175).
void tst_QueryWidget::floatsShowTheDigitsTheServerSent()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    QVERIFY(tab.run(u"SELECT CAST(3.14 AS FLOAT), CAST(0.1 AS FLOAT), CAST(-2.5e-7 AS FLOAT)"_s));
    const QAbstractItemModel *grid = tab.grid->model();
    QCOMPARE(grid->index(0, 0).data().toString(), u"3.14"_s);
    QCOMPARE(grid->index(0, 1).data().toString(), u"0.1"_s);
    QCOMPARE(grid->index(0, 2).data().toString(), u"-2.5e-07"_s);
}

void tst_QueryWidget::writingStatementIsNeverSentAgain()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    QVERIFY(tab.run(u"INSERT INTO log VALUES (1)"_s));
    QCOMPARE(tab.lastMessage(1), u"Affected rows: 1"_s);
    QCOMPARE(tab.results->currentIndex(), 1);
    QCOMPARE(tab.enabledPageButtons(), u"00000"_s);
    // Even reached directly, the page actions leave the statement alone.
    for (QToolButton *button : std::as_const(tab.pageButtons))
        emit button->clicked();
    tab.pageSize->setCurrentText(u"1000"_s);
    QVERIFY(!tab.execution->isBusy());
    QCOMPARE(countRows(*m_bridge, m_db->quotedName() + u".log"_s), 1);
    QCOMPARE(tab.summary(u"Processed Query:"_s), u"1"_s);
    QVERIFY(tab.counted->isEmpty());
}

// The page query and the count are built around a single SELECT only: a text that also writes
// ran once, at Run, and paging it forward and back sends none of it again.
void tst_QueryWidget::textOfSeveralStatementsIsNeverPaged()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    const QString text = u"SELECT * FROM t ORDER BY id; INSERT INTO paged_write VALUES (1)"_s;
    QVERIFY(tab.run(text));
    QCOMPARE(tab.lastMessage(0), text);
    QCOMPARE(tab.grid->model()->rowCount(), 250);
    QCOMPARE(tab.enabledPageButtons(), u"00000"_s);
    for (const int button : {2, 3, 1, 0, 2})
        emit tab.pageButtons.at(button)->clicked();
    tab.pageSize->setCurrentText(u"500"_s);
    QVERIFY(!tab.execution->isBusy());
    QCOMPARE(countRows(*m_bridge, m_db->quotedName() + u".paged_write"_s), 1);
    QCOMPARE(tab.summary(u"Processed Query:"_s), u"2"_s);
    QCOMPARE(tab.messages->topLevelItemCount(), 1);
    QVERIFY(tab.counted->isEmpty());
}

void tst_QueryWidget::serverErrorGoesToMessages()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    QVERIFY(tab.run(u"SELEC 1"_s));
    QCOMPARE(tab.results->currentIndex(), 1);
    QVERIFY(tab.lastMessage(1).contains(u"You have an error in your SQL syntax"_s));
    QCOMPARE(tab.messages->topLevelItem(0)->foreground(1).color(), QColor(u"#e74c3c"_s));
    QCOMPARE(tab.summary(u"Error:"_s), u"1"_s);
    QCOMPARE(tab.summary(u"Success:"_s), u"0"_s);
    QCOMPARE(m_prompts->entries(u"critical"_s), {u"Query Error|"_s + tab.lastMessage(1)});
}

// The case: the server stops at the third statement after the first two have written
// their rows. Saying only the third's error would have the user run the text again and write
// those rows twice.
void tst_QueryWidget::laterFailureSaysWhatRanBeforeIt()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    QVERIFY(tab.run(u"INSERT INTO batch VALUES (1); INSERT INTO batch VALUES (2); "
                    "INSERT INTO batch VALUES ('x');"_s));
    QCOMPARE(countRows(*m_bridge, m_db->quotedName() + u".batch"_s), 2);
    const QString lead = u"Statement 3 of the text failed; statements 1 to 2 before it ran, and "
                         "their changes stay."_s;
    const QStringList boxes = m_prompts->entries(u"critical"_s);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(u"Query Error|"_s + lead + u"\n"_s),
             qPrintable(boxes.first()));
    const QString serverText = boxes.first().section(u'\n', 1);
    QVERIFY2(serverText.contains(u"'x'"_s), qPrintable(serverText)); // untouched
    QCOMPARE(tab.lastMessage(1), lead + u' ' + serverText);
    QCOMPARE(tab.messages->topLevelItemCount(), 1);
    QCOMPARE(tab.summary(u"Processed Query:"_s), u"3"_s);
    QCOMPARE(tab.summary(u"Success:"_s), u"2"_s);
    QCOMPARE(tab.summary(u"Error:"_s), u"1"_s);

    // A failing first statement is the server's text alone, as it always was.
    QVERIFY(tab.run(u"INSERT INTO batch VALUES ('y'); INSERT INTO batch VALUES (3)"_s));
    QCOMPARE(m_prompts->entries(u"critical"_s).size(), 2);
    QVERIFY(m_prompts->entries(u"critical"_s).last().startsWith(u"Query Error|Incorrect"_s));
    QVERIFY(tab.lastMessage(1).startsWith(u"Incorrect"_s));
    QCOMPARE(countRows(*m_bridge, m_db->quotedName() + u".batch"_s), 2);

    // The result sets of a procedure are not statements of the text.
    QVERIFY(tab.run(
        u"CALL two_sets(); INSERT INTO batch VALUES (3); INSERT INTO batch VALUES ('z')"_s));
    QVERIFY(tab.lastMessage(1).startsWith(
        u"Statement 3 of the text failed; statements 1 to 2 before it ran, and their changes stay. "_s));
    QCOMPARE(countRows(*m_bridge, m_db->quotedName() + u".batch"_s), 3);

    // Nor are the statements inside a procedure's body: the server takes it whole.
    QVERIFY(tab.run(u"CREATE PROCEDURE made_here() BEGIN SELECT 1; SELECT 2; END; "
                    "CALL made_here(); INSERT INTO batch VALUES ('x');"_s));
    QVERIFY2(tab.lastMessage(1).startsWith(u"Statement 3 of the text failed; statements 1 to 2 "
                                           "before it ran, and their changes stay. "_s),
             qPrintable(tab.lastMessage(1)));
    QCOMPARE(tab.summary(u"Processed Query:"_s), u"3"_s);
    QCOMPARE(tab.summary(u"Success:"_s), u"2"_s);
    QCOMPARE(tab.summary(u"Error:"_s), u"1"_s);
    QCOMPARE(countRows(*m_bridge, u"information_schema.ROUTINES WHERE ROUTINE_SCHEMA = '%1' "
                                  "AND ROUTINE_NAME = 'made_here'"_s.arg(m_db->name())),
             1);
}

void tst_QueryWidget::hiddenResultSetsAreNoted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("shownTab");
    QTest::addColumn<QString>("processed");

    QTest::newRow("two_selects")
        << u"SELECT 1 UNION SELECT 2; SELECT 3"_s
        << u"Fetched 2 rows (the text returned 2 result sets; only the first is shown)"_s << 0
        << u"2"_s;
    // Paging leaves a text of several statements as written: its first SELECT comes whole.
    QTest::newRow("paged_select_first")
        << u"select * from t; select 1; select 2"_s
        << u"Fetched 250 rows (the text returned 3 result sets; only the first is shown)"_s << 0
        << u"3"_s;
    QTest::newRow("set_then_select")
        << u"SET @a = 1; SELECT @a"_s
        << u"Affected rows: 0 (the text also returned a result set, which is not shown)"_s << 1
        << u"2"_s;
    QTest::newRow("update_then_two_selects")
        << u"UPDATE t SET name = name WHERE id = 1; SELECT 1; SELECT 2"_s
        << u"Affected rows: 1 (the text also returned 2 result sets, which are not shown)"_s << 1
        << u"3"_s;
    // A CALL is one statement, however many result sets its procedure returns.
    QTest::newRow("call")
        << u"CALL two_sets()"_s
        << u"Fetched 1 rows (the text returned 2 result sets; only the first is shown)"_s << 0
        << u"1"_s;
    QTest::newRow("select_then_call")
        << u"SELECT 1; CALL two_sets(); DO 1"_s
        << u"Fetched 1 rows (the text returned 3 result sets; only the first is shown)"_s << 0
        << u"3"_s;
    // So is an anonymous block, whose statements return their result sets before its own.
    QTest::newRow("anonymous_block")
        << u"BEGIN NOT ATOMIC SELECT 1; SELECT 2; END; DO 1"_s
        << u"Fetched 1 rows (the text returned 2 result sets; only the first is shown)"_s << 0
        << u"2"_s;
}

// The grid shows the text's first result only; the Message row says what else came back.
void tst_QueryWidget::hiddenResultSetsAreNoted()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, shownTab);
    QFETCH(QString, processed);
    QueryTab tab(m_bridge.get(), m_db->name());
    QVERIFY(tab.run(text));
    QCOMPARE(tab.lastMessage(0), text);
    QCOMPARE(tab.lastMessage(1), message);
    QCOMPARE(tab.messages->topLevelItem(0)->toolTip(1), message); // wider than its column
    QCOMPARE(tab.messages->topLevelItemCount(), 1);
    QCOMPARE(tab.results->currentIndex(), shownTab);
    QCOMPARE(tab.summary(u"Processed Query:"_s), processed);
    QCOMPARE(tab.summary(u"Success:"_s), processed);
}

// NULL and the empty string look different, as in the data grid; a copied NULL cell is empty
// there, and so it is here.
void tst_QueryWidget::nullIsShownAsInTheDataGrid()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    tab.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab.window));
    QVERIFY(tab.run(u"SELECT NULL AS a, '' AS b, 'x' AS c"_s));
    const QAbstractItemModel *grid = tab.grid->model();
    QCOMPARE(grid->index(0, 0).data().toString(), u"(null)"_s);
    QCOMPARE(grid->index(0, 0).data(Qt::ForegroundRole), QVariant(QColor(100, 100, 100)));
    QCOMPARE(grid->index(0, 1).data().toString(), QString());
    QCOMPARE(grid->index(0, 1).data(Qt::ForegroundRole), QVariant());

    const auto copied = [&](int column) {
        QGuiApplication::clipboard()->setText(u"before"_s);
        tab.grid->setCurrentIndex(grid->index(0, column));
        QTest::keyClick(tab.grid, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    };
    QCOMPARE(copied(0), QString());
    QCOMPARE(copied(2), u"x"_s);
}

void tst_QueryWidget::stopEndsARunningStatement()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    tab.editor->setPlainText(u"SELECT SLEEP(30)"_s);
    QTest::mouseClick(tab.runButton, Qt::LeftButton);
    QVERIFY(tab.stop->isEnabled());
    const QString running =
        u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 "
        "AND INFO LIKE 'SELECT SLEEP(30)%'"_s.arg(m_bridge->serverConnectionId());
    QTRY_COMPARE_WITH_TIMEOUT(observer.executeNativeQuerySync(running).rows.value(0).value(0),
                              QVariant(1), 10000);
    QTest::mouseClick(tab.stop, Qt::LeftButton);
    QVERIFY(tab.finished->wait(10000)); // long before the 30 seconds
    QVERIFY(!tab.stop->isEnabled());
    QVERIFY(m_prompts->entries(u"critical"_s).isEmpty()); // the user asked for it
    QVERIFY(tab.run(u"SELECT 'still usable'"_s));
    QCOMPARE(tab.grid->model()->index(0, 0).data().toString(), u"still usable"_s);
}

void tst_QueryWidget::explainShowsThePlan()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    tab.editor->setPlainText(u"SELECT * FROM t WHERE id = 3"_s);
    QVERIFY(tab.clickAndWait(tab.explain));
    QVERIFY(tab.results->isVisible() || !tab.results->isHidden());
    QCOMPARE(tab.results->currentIndex(), 0);
    QCOMPARE(tab.pageLabel->text(), u"Explain Result"_s);
    QVERIFY(tab.grid->model()->rowCount() >= 1);
    QCOMPARE(tab.summary(u"Processed Query:"_s), u"0"_s);

    // EXPLAIN runs no statement of the user's: the export takes the editor's text.
    QSignalSpy exportAsked(tab.widget, &QueryWidget::exportRequested);
    QTest::mouseClick(tab.exportButton, Qt::LeftButton);
    QCOMPARE(exportAsked.size(), 1);
    QCOMPARE(exportAsked.first().value(0).value<DatabaseBridge *>(), m_bridge.get());
    QCOMPARE(exportAsked.first().value(1).toString(), m_db->name());
    QCOMPARE(exportAsked.first().value(2).toString(), u"SELECT * FROM t WHERE id = 3"_s);

    tab.editor->setPlainText(u"SELEC"_s);
    QVERIFY(tab.clickAndWait(tab.explain));
    QCOMPARE(m_prompts->entries(u"critical"_s).size(), 1);
    QVERIFY(m_prompts->entries(u"critical"_s).first().startsWith(u"Explain Error|"_s));
}

void tst_QueryWidget::explainTakesOneStatement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal"); // empty: explained

    QTest::newRow("one") << u"SELECT * FROM kept WHERE id = 2"_s << QString();
    QTest::newRow("trailing_semicolon") << u"SELECT * FROM kept WHERE id = 2;"_s << QString();
    QTest::newRow("semicolons_in_string_and_comment")
        << u"DELETE FROM kept WHERE id = 2 OR ';' = 'x' -- a; b"_s << QString();
    QTest::newRow("select_then_delete")
        << u"SELECT * FROM kept; DELETE FROM kept WHERE id = 2"_s
        << u"Explain takes one statement; the text holds 2. Select the one to explain."_s;
    QTest::newRow("three_with_blank_ones")
        << u"SELECT 1;; DELETE FROM kept; ; DELETE FROM kept WHERE id = 2;"_s
        << u"Explain takes one statement; the text holds 3. Select the one to explain."_s;
}

// EXPLAIN in front of a text of several statements would explain the first and run the others
// for real: such a text is refused with nothing sent.
void tst_QueryWidget::explainTakesOneStatement()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QueryTab tab(m_bridge.get(), m_db->name());
    tab.editor->setPlainText(text);
    if (refusal.isEmpty()) {
        QVERIFY(tab.clickAndWait(tab.explain));
        QCOMPARE(m_prompts->entries(u"critical"_s), QStringList());
        QCOMPARE(tab.pageLabel->text(), u"Explain Result"_s);
        QVERIFY(tab.grid->model()->rowCount() >= 1);
    } else {
        QTest::mouseClick(tab.explain, Qt::LeftButton);
        QCOMPARE(m_prompts->entries(u"critical"_s), {u"Explain Error|"_s + refusal});
        QVERIFY(!tab.execution->isBusy());
        QVERIFY(!tab.stop->isEnabled());
        QVERIFY(tab.results->isHidden());
    }
    QCOMPARE(countRows(*m_bridge, m_db->quotedName() + u".kept"_s), 3);
}

void tst_QueryWidget::explainReadsQuotesAsTheSession_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outcome"); // plan, refused or error

    const QString deletion = u"DELETE FROM kept WHERE id = 2"_s;
    QTest::newRow("default_one_open_string")
        << QString() << kBackslashEndsString + deletion << u"error"_s;
    QTest::newRow("no_backslash_escapes")
        << u"NO_BACKSLASH_ESCAPES"_s << kBackslashEndsString + deletion << u"refused"_s;
    QTest::newRow("no_backslash_escapes_double_quotes")
        << u"NO_BACKSLASH_ESCAPES"_s << kBackslashEndsName + deletion << u"refused"_s;
    QTest::newRow("ansi_quotes") << u"ANSI_QUOTES"_s << kBackslashEndsName + deletion
                                 << u"refused"_s;
    QTest::newRow("default_single")
        << QString() << u"SELECT * FROM t WHERE name = 'C:\\\\'"_s << u"plan"_s;
    QTest::newRow("no_backslash_escapes_single")
        << u"NO_BACKSLASH_ESCAPES"_s << u"SELECT * FROM t WHERE name = 'C:\\'"_s << u"plan"_s;
    QTest::newRow("ansi_quotes_single")
        << u"ANSI_QUOTES"_s << u"SELECT name AS \"x\\\" FROM t"_s << u"plan"_s;
}

// Where a string or a name ends depends on the session's sql_mode: Explain reads the text as
// the session does, so a text the session reads as two statements is refused with nothing sent,
// and whatever it sends runs as one statement or not at all.
void tst_QueryWidget::explainReadsQuotesAsTheSession()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(QString, outcome);
    QVERIFY(m_db->exec(u"DELETE FROM kept; INSERT INTO kept VALUES (1), (2), (3)"_s));
    QVERIFY(addSqlMode(*m_bridge, mode));
    QueryTab tab(m_bridge.get(), m_db->name());
    tab.editor->setPlainText(text);
    QVERIFY(tab.clickAndWait(tab.explain));
    const QStringList boxes = m_prompts->entries(u"critical"_s);
    if (outcome == u"plan") {
        QCOMPARE(boxes, QStringList());
        QCOMPARE(tab.pageLabel->text(), u"Explain Result"_s);
    } else if (outcome == u"refused") {
        QCOMPARE(boxes, {u"Explain Error|Explain takes one statement; the text holds 2. Select the "
                         "one to explain."_s});
    } else {
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(u"Explain Error|"_s), qPrintable(boxes.first()));
    }
    QCOMPARE(countRows(*m_bridge, m_db->quotedName() + u".kept"_s), 3);
}

void tst_QueryWidget::runReadsQuotesAsTheSession_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("written"); // rows the text's INSERT wrote, -1 for a paged SELECT

    const QString insert = u"INSERT INTO quoted_write SELECT id FROM t"_s;
    QTest::newRow("default_one_open_string") << QString() << kBackslashEndsString + insert << 0;
    QTest::newRow("no_backslash_escapes")
        << u"NO_BACKSLASH_ESCAPES"_s << kBackslashEndsString + insert << 250;
    QTest::newRow("ansi_quotes") << u"ANSI_QUOTES"_s << kBackslashEndsName + insert << 250;
    QTest::newRow("default_single")
        << QString() << u"SELECT name FROM t WHERE name <> 'C:\\\\' ORDER BY id"_s << -1;
    QTest::newRow("no_backslash_escapes_single")
        << u"NO_BACKSLASH_ESCAPES"_s << u"SELECT name FROM t WHERE name <> 'C:\\' ORDER BY id"_s
        << -1;
    QTest::newRow("ansi_quotes_single")
        << u"ANSI_QUOTES"_s << u"SELECT name AS \"x\\\" FROM t ORDER BY id"_s << -1;
}

// Run reads the text as the session does. A text of two statements runs once, as written, as the
// standard client would run it, and is never paged: no page and no count repeats its write or
// cuts it short with a LIMIT. A single SELECT is paged forward and back and counted.
void tst_QueryWidget::runReadsQuotesAsTheSession()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(int, written);
    QVERIFY(m_db->exec(u"DELETE FROM quoted_write"_s));
    QVERIFY(addSqlMode(*m_bridge, mode));
    QueryTab tab(m_bridge.get(), m_db->name());
    QVERIFY(tab.run(text));
    const QString table = m_db->quotedName() + u".quoted_write"_s;
    if (written >= 0) {
        // The server's one open string is paged like any SELECT, and every page is refused.
        const bool twoStatements = written > 0;
        if (twoStatements)
            QCOMPARE(tab.enabledPageButtons(), u"00000"_s);
        for (const int button : {2, 3, 1, 0, 2})
            emit tab.pageButtons.at(button)->clicked();
        tab.pageSize->setCurrentText(u"500"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!tab.execution->isBusy(), 20000);
        if (twoStatements) {
            QCOMPARE(tab.messages->topLevelItemCount(), 1);
            QCOMPARE(tab.lastMessage(0), text);
            QCOMPARE(tab.summary(u"Success:"_s), u"2"_s);
        }
        QCOMPARE(countRows(*m_bridge, table), written);
        return;
    }
    QCOMPARE(tab.lastMessage(0), text + u" LIMIT 100 OFFSET 0"_s);
    QCOMPARE(tab.lastMessage(1), u"Fetched 100 rows"_s);
    QVERIFY(tab.counted->wait(20000));
    QCOMPARE(tab.pageLabel->text(), u"Page 1 / 3 (Total: 250 rows)"_s);
    QVERIFY(tab.clickAndWait(tab.pageButtons.at(2)));
    QCOMPARE(tab.grid->model()->index(0, 0).data().toString(), u"n101"_s);
    QVERIFY(tab.clickAndWait(tab.pageButtons.at(1)));
    QCOMPARE(tab.grid->model()->index(0, 0).data().toString(), u"n1"_s);
    QCOMPARE(tab.summary(u"Success:"_s), u"3"_s);
    QCOMPARE(countRows(*m_bridge, table), 0);
}

void tst_QueryWidget::exportNeedsAStatement()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    QSignalSpy exportAsked(tab.widget, &QueryWidget::exportRequested);
    QTest::mouseClick(tab.exportButton, Qt::LeftButton);
    QCOMPARE(m_prompts->entries(u"warning"_s), {u"Export Wizard|No query to export."_s});
    QVERIFY(exportAsked.isEmpty());

    // After a run the statement run goes, without the page's LIMIT, whatever the editor holds.
    QVERIFY(tab.run(u"SELECT id FROM t ;"_s));
    tab.editor->setPlainText(u"something else"_s);
    QTest::mouseClick(tab.exportButton, Qt::LeftButton);
    QCOMPARE(exportAsked.size(), 1);
    QCOMPARE(exportAsked.first().value(2).toString(), u"SELECT id FROM t"_s);
}

void tst_QueryWidget::typedUseMovesTheTab()
{
    ScratchDatabase other(u"qu"_s);
    QueryTab tab(m_bridge.get(), m_db->name());
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), m_db->name(), 10000);
    QVERIFY(tab.run(u"USE `%1`"_s.arg(other.name())));
    QCOMPARE(tab.databasePicker->currentText(), other.name());
    QVERIFY(tab.run(u"SELECT DATABASE()"_s));
    QCOMPARE(tab.grid->model()->index(0, 0).data().toString(), other.name());
}

void tst_QueryWidget::completingATableOffersItsColumns()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    tab.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab.window));
    QCompleter *completer = tab.editor->completer();
    auto *words = qobject_cast<QStandardItemModel *>(completer->model());
    QTRY_VERIFY_WITH_TIMEOUT(!words->findItems(u"orders"_s).isEmpty(), 10000);
    QCOMPARE(words->rowCount(), 44 + 10); // the keywords and the ten tables

    const auto choose = [&](const QString &typed, const QString &entry) {
        QTest::keyClicks(tab.editor, typed);
        QAbstractItemModel *listed = completer->completionModel();
        for (int row = 0; row < listed->rowCount(); ++row) {
            if (listed->index(row, 0).data().toString() == entry) {
                completer->popup()->setCurrentIndex(listed->index(row, 0));
                QTest::keyClick(completer->popup(), Qt::Key_Return);
                return true;
            }
        }
        return false;
    };
    QVERIFY(choose(u"SELECT * FROM ord"_s, u"orders"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!words->findItems(u"we`ird"_s).isEmpty(), 10000);
    QCOMPARE(words->findItems(u"we`ird"_s).first()->data(Qt::UserRole).toString(), u"column"_s);
    QCOMPARE(words->findItems(u"id"_s).size(), 1);
    QVERIFY(choose(u" WHERE we"_s, u"we`ird"_s));
    QCOMPARE(tab.editor->toPlainText(), u"SELECT * FROM orders WHERE `we``ird`"_s);
}

void tst_QueryWidget::pickerTextOpensItsList()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    tab.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab.window));
    QTRY_VERIFY_WITH_TIMEOUT(tab.databasePicker->count() > 0, 10000);
    QTest::keyClicks(tab.databasePicker->lineEdit(), u"zzz"_s);
    QCOMPARE(tab.databasePicker->currentText(), m_db->name());
    // Clicked through the window as the pointer does, so the release of the click reaches the
    // open list the way it does on screen; the list stays open for the user to choose from.
    for (QComboBox *picker : {tab.connectionPicker, tab.databasePicker}) {
        QLineEdit *text = picker->lineEdit();
        const QPoint at = text->mapTo(&tab.window, text->rect().center());
        QTest::mouseClick(tab.window.windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(picker->view()->isVisible());
        picker->hidePopup();
        QTRY_VERIFY(!picker->view()->isVisible());
    }
}

void tst_QueryWidget::savingClearsTheMark()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"report.sql"_s);
    QueryTab tab(m_bridge.get(), m_db->name());
    QSignalSpy modified(tab.widget, &QueryWidget::modificationChanged);
    QTest::keyClicks(tab.editor, u"SELECT '"_s);
    tab.editor->insertPlainText(u"é'"_s);
    QCOMPARE(modified.size(), 1); // once, on the first key
    QCOMPARE(tab.tabs->tabText(0), u"* Query 1"_s);

    m_prompts->fileAnswers = {QString()}; // cancelled
    tab.widget->saveQuery();
    QVERIFY(tab.widget->hasUnsavedChanges());

    m_prompts->fileAnswers = {path};
    tab.widget->saveQuery();
    QVERIFY(!tab.widget->hasUnsavedChanges());
    QCOMPARE(tab.tabs->tabText(0), u"Query 1"_s);
    QCOMPARE(tab.window.statusBar()->currentMessage(), u"Query saved to "_s + path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), u"SELECT 'é'"_s.toUtf8());
    QCOMPARE(m_prompts->entries(u"getSaveFileName"_s).last(),
             u"Save Query|SQL Files (*.sql);;All Files (*)"_s);
}

void tst_QueryWidget::failedSaveKeepsTheMark()
{
    QTemporaryDir folder;
    QueryTab tab(m_bridge.get(), m_db->name());
    QTest::keyClicks(tab.editor, u"SELECT 1"_s);
    m_prompts->fileAnswers = {folder.filePath(u"missing/report.sql"_s)};
    tab.widget->saveQuery();
    QVERIFY(tab.widget->hasUnsavedChanges());
    QCOMPARE(tab.tabs->tabText(0), u"* Query 1"_s);
    const QStringList errors = m_prompts->entries(u"critical"_s);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(u"Error|Could not save file: "_s),
             qPrintable(errors.first()));
}

void tst_QueryWidget::setQueryTextLeavesNothingUnsaved()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    QSignalSpy modified(tab.widget, &QueryWidget::modificationChanged);
    tab.widget->setQueryText(u"SELECT 2"_s);
    QCOMPARE(modified.size(), 2);
    QCOMPARE(modified.at(0).at(0).toBool(), true);
    QCOMPARE(modified.at(1).at(0).toBool(), false);
    QVERIFY(!tab.widget->hasUnsavedChanges());
    QCOMPARE(tab.widget->getQueryText(), u"SELECT 2"_s);
}

void tst_QueryWidget::shortcutsRunAndSave()
{
    QTemporaryDir folder;
    QueryTab tab(m_bridge.get(), m_db->name());
    tab.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab.window));
    tab.editor->setFocus();
    auto *words = qobject_cast<QStandardItemModel *>(tab.editor->completer()->model());
    QTRY_VERIFY_WITH_TIMEOUT(!words->findItems(u"orders"_s).isEmpty(), 10000);
    // Run while the completion list offers the word under the cursor: the list goes away, so
    // the next Return starts a new line instead of taking an entry nobody looked at.
    QTest::keyClicks(tab.editor, u"SELECT 42 AS ord"_s);
    QVERIFY(tab.editor->completer()->popup()->isVisible());
    QTest::keyClick(tab.editor, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(tab.finished->wait(20000));
    QCOMPARE(tab.grid->model()->index(0, 0).data().toString(), u"42"_s);
    QVERIFY(!tab.editor->completer()->popup()->isVisible());
    m_prompts->fileAnswers = {folder.filePath(u"q.sql"_s)};
    QTest::keyClick(tab.editor, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!tab.widget->hasUnsavedChanges());
}

void tst_QueryWidget::closedTabIsNeverTouched()
{
    auto tab = std::make_unique<QueryTab>(m_bridge.get(), m_db->name());
    tab->editor->setPlainText(u"SELECT SLEEP(0.3)"_s);
    QTest::mouseClick(tab->runButton, Qt::LeftButton);
    tab.reset(); // closed while its statement runs
    // Once the connection answers again the statement is done; its result goes nowhere.
    QCOMPARE(m_bridge->executeNativeQuerySync(u"SELECT 1"_s).rows.value(0).value(0).toInt(), 1);
    QCoreApplication::processEvents();
}

// The tab's list of databases comes back while the tab goes: choosing the tab's database would
// ask for its tables, and that is never sent.
void tst_QueryWidget::answerHeardWhileTheTabGoesAsksForNothing()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    const qulonglong session = bridge.serverConnectionId();
    QueryTab tab(&bridge, m_db->name());
    // The list's answer is in, and not heard yet: no event has been handled.
    QDeadlineTimer deadline(10000);
    while (!queryLog.statementsOf(session).contains(u"SHOW DATABASES"_s) && !deadline.hasExpired())
        QThread::msleep(20);
    QCOMPARE(bridge.executeNativeQuerySync(u"SELECT 1"_s).rows.value(0).value(0).toInt(), 1);
    QSignalSpy failed(tab.widget->findChild<QueryPickers *>(), &QueryPickers::listingFailed);

    tab.widget->endWork();
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), m_db->name(), 10000);
    const auto tablesAsked = [&] {
        return !queryLog.statementsOf(session).filter(u"SHOW TABLES"_s).isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty() || tablesAsked(), 10000);
    QVERIFY2(!tablesAsked(), qPrintable(queryLog.statementsOf(session).join(u'\n')));
}

void tst_QueryWidget::goneConnectionReportsNotConnected()
{
    QueryTab tab(m_bridge.get(), m_db->name());
    QTRY_VERIFY_WITH_TIMEOUT(tab.databasePicker->count() > 0, 10000);
    m_bridge.reset(); // the connection was closed in the tree
    QVERIFY(tab.run(u"DELETE FROM log"_s));
    QCOMPARE(tab.lastMessage(1), u"Not connected"_s);
    QCOMPARE(m_prompts->entries(u"critical"_s), {u"Query Error|Not connected"_s});
}

// The picker's list read on a connection the server cut and that cannot be opened again (its
// account is locked): the tab says why its picker is empty instead of showing a server without
// databases.
void tst_QueryWidget::cutConnectionListingGoesToMessages()
{
    ScratchAccount account;
    QVERIFY(account.isValid());
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(account.connectionInfo()).ok());
    QVERIFY(account.setLocked(true));
    QVERIFY(TestDatabase::endSession(bridge.serverConnectionId()));
    QueryTab tab(&bridge, m_db->name());
    QTRY_COMPARE_WITH_TIMEOUT(tab.messages->topLevelItemCount(), 1, 10000);
    QCOMPARE(tab.lastMessage(0), u"SHOW DATABASES"_s);
    QVERIFY2(!tab.lastMessage(1).isEmpty(), "the server's reason");
    QCOMPARE(tab.messages->topLevelItem(0)->foreground(1).color(), QColor(u"#e74c3c"_s));
    QCOMPARE(tab.databasePicker->count(), 0);
}

// How a session that the tab's runs used ends before its next run.
enum class SessionEnd { Killed, TimedOut, ReopenedElsewhere };
// Where the tab goes before the session ends: nowhere, or to another connection and back.
enum class Road { Stays, OtherConnectionAndBack };

void tst_QueryWidget::textNeverGoesOnInANewSessionUntold_data()
{
    QTest::addColumn<QString>("setUp");     // what the tab's session holds
    QTest::addColumn<QString>("text");      // the user's next statement
    QTest::addColumn<QString>("check");     // read on a connection of its own
    QTest::addColumn<QString>("untouched"); // what it reads before the text runs
    QTest::addColumn<QString>("ran");       // and after it ran in the new session
    QTest::addColumn<SessionEnd>("end");
    QTest::addColumn<Road>("road");

    const QString rows = u"SELECT IFNULL(GROUP_CONCAT(IFNULL(HEX(v), 'NULL')), 'none') FROM vals"_s;
    const struct
    {
        const char *tag;
        QString setUp, text, check, untouched, ran;
    } states[] = {
        // A temporary table hides the real one of the same name.
        {"temporary_table", u"CREATE TEMPORARY TABLE d (id INT PRIMARY KEY, v VARCHAR(40))"_s,
         u"DELETE FROM d"_s, u"SELECT COUNT(*) FROM d"_s, u"3"_s, u"0"_s},
        {"user_variable", u"SET @v = 5"_s, u"INSERT INTO vals VALUES (@v)"_s, rows, u"none"_s,
         u"NULL"_s},
        // Without NO_BACKSLASH_ESCAPES, \n is a line feed.
        {"sql_mode", u"SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'"_s,
         u"INSERT INTO vals VALUES ('C:\\new-2')"_s, rows, u"none"_s, u"433A0A65772D32"_s},
    };
    const struct
    {
        const char *tag;
        SessionEnd end;
    } ends[] = {{"killed", SessionEnd::Killed},
                {"wait_timeout", SessionEnd::TimedOut},
                {"reopened_elsewhere", SessionEnd::ReopenedElsewhere}};
    for (const auto &state : states) {
        for (const auto &end : ends) {
            QTest::addRow("%s_%s", state.tag, end.tag)
                << state.setUp << state.text << state.check << state.untouched << state.ran
                << end.end << Road::Stays;
        }
    }
    // The tab's own temporary table and variable, then the picker to another connection and
    // back: the tab is one that never left.
    const QString setUp = u"CREATE TEMPORARY TABLE d (id INT, v VARCHAR(50)); "
                          "INSERT INTO d VALUES (100, 'temp'); SET @v = 5"_s;
    for (const auto &end : {ends[0], ends[2]}) {
        QTest::addRow("picker_round_trip_%s", end.tag)
            << setUp << u"DELETE FROM d"_s << u"SELECT COUNT(*) FROM d"_s << u"3"_s << u"0"_s
            << end.end << Road::OtherConnectionAndBack;
    }
}

// The session a tab's runs used ends: the server kills it or ends it after the tab's own
// wait_timeout, or another page's read finds it gone and opens the connection again first. The
// user's next statement is not sent in the new session, where it would mean something else; the
// tab says why, and the run after that runs it there.
void tst_QueryWidget::textNeverGoesOnInANewSessionUntold()
{
    QFETCH(QString, setUp);
    QFETCH(QString, text);
    QFETCH(QString, check);
    QFETCH(QString, untouched);
    QFETCH(QString, ran);
    QFETCH(SessionEnd, end);
    QFETCH(Road, road);
    QVERIFY(m_db->exec(u"DELETE FROM d; INSERT INTO d VALUES (1, 'a'), (2, 'b'), (3, 'c'); "
                       "DELETE FROM vals"_s));
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, m_db->name()));
    const auto read = [&] {
        return observer.executeScalar(check).toString();
    };

    DatabaseBridge otherConnection;
    QVERIFY(TestDatabase::connect(otherConnection));
    QueryTab tab(m_bridge.get(), m_db->name(), {}, {{u"other"_s, &otherConnection}});
    QVERIFY(tab.run(setUp));
    QCOMPARE(tab.summary(u"Error:"_s), u"0"_s);
    if (road == Road::OtherConnectionAndBack) {
        QVERIFY(tab.chooseConnection(u"other"_s));
        QVERIFY(tab.chooseConnection(u"local"_s));
        QCOMPARE(tab.databasePicker->currentText(), m_db->name());
    }
    const qulonglong oldSession = m_bridge->serverConnectionId();
    if (end == SessionEnd::TimedOut) {
        QVERIFY(tab.run(u"SET SESSION wait_timeout = 1"_s));
        QVERIFY(TestDatabase::waitUntilSessionEnded(observer, oldSession));
    } else {
        QVERIFY(TestDatabase::endSession(observer, oldSession));
    }
    if (end == SessionEnd::ReopenedElsewhere) // a read of the database page, say
        QCOMPARE(m_bridge->executeNativeQuerySync(u"SELECT 1"_s).error, QString());

    QVERIFY(tab.run(text));
    QCOMPARE(m_prompts->entries(u"critical"_s), {u"Query Error|"_s + kNewSessionNotice});
    QCOMPARE(tab.lastMessage(0), text);
    QCOMPARE(tab.lastMessage(1), kNewSessionNotice);
    QCOMPARE(tab.summary(u"Error:"_s), u"1"_s);
    QCOMPARE(read(), untouched);
    const qulonglong newSession = m_bridge->serverConnectionId();
    QVERIFY(newSession != oldSession);
    QVERIFY(!queryLog.statementsOf(oldSession).contains(text));
    QVERIFY(!queryLog.statementsOf(newSession).contains(text));

    QVERIFY(tab.run(text));
    QCOMPARE(m_prompts->entries(u"critical"_s).size(), 1);
    QVERIFY2(tab.lastMessage(1).startsWith(u"Affected rows: "_s), qPrintable(tab.lastMessage(1)));
    QCOMPARE(read(), ran);
    QCOMPARE(m_bridge->serverConnectionId(), newSession);
    QCOMPARE(queryLog.statementsOf(newSession).count(text), 1);
}

void tst_QueryWidget::statementCutWithItsSessionIsNotSentAgain_data()
{
    QTest::addColumn<QString>("text"); // runs long, and names cut_marker
    QTest::newRow("select") << u"SELECT @v, SLEEP(30) AS cut_marker"_s;
    QTest::newRow("update") << u"UPDATE kept SET id = id + SLEEP(30) WHERE id = @v - 4 "
                               "AND 'cut_marker' <> ''"_s;
}

// The session ends while the tab's statement runs: the statement is not sent again in a new
// session, where @v no longer holds what it read; the tab says the session is new, in a
// sentence of its own after the connection's error.
void tst_QueryWidget::statementCutWithItsSessionIsNotSentAgain()
{
    QFETCH(QString, text);
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    QueryTab tab(m_bridge.get(), m_db->name());
    QVERIFY(tab.run(u"SET @v = 5"_s));
    tab.finished->clear();
    tab.editor->setPlainText(text);
    QTest::mouseClick(tab.runButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, u"cut_marker"_s) != 0, 10000);
    QVERIFY(TestDatabase::endSession(observer, m_bridge->serverConnectionId()));
    QVERIFY(tab.finished->wait(20000)); // long before the 30 seconds
    QCOMPARE(tab.lastMessage(1),
             u"Lost connection to server during query. The connection was opened again, so this "
             "is a new session: the temporary tables, user variables and settings (sql_mode, time "
             "zone, …) of the old session are gone."_s);
    QCOMPARE(m_prompts->entries(u"critical"_s).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, u"cut_marker"_s), 0ULL, 10000);

    QVERIFY(tab.run(u"SELECT @v"_s));
    QCOMPARE(tab.lastMessage(1), u"Fetched 1 rows"_s);
    QCOMPARE(tab.grid->model()->index(0, 0).data().toString(), u"(null)"_s);
}

void tst_QueryWidget::updateAfterALostEmptySessionIsSentOnce_data()
{
    QTest::addColumn<bool>("ranBefore");
    QTest::newRow("tab_ran_before") << true;
    QTest::newRow("new_tab") << false;
}

// A session that held nothing of the tab's: whether the SELECT after the loss runs or only says
// that the session is new, the UPDATE after it reaches the server once.
void tst_QueryWidget::updateAfterALostEmptySessionIsSentOnce()
{
    QFETCH(bool, ranBefore);
    QVERIFY(m_db->exec(u"DELETE FROM counter; INSERT INTO counter VALUES (0)"_s));
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, m_db->name()));
    QueryTab tab(m_bridge.get(), m_db->name());
    if (ranBefore)
        QVERIFY(tab.run(u"SELECT 1"_s));
    const qulonglong oldSession = m_bridge->serverConnectionId();
    QVERIFY(TestDatabase::endSession(observer, oldSession));

    QVERIFY(tab.run(u"SELECT 2"_s));
    const QString update = u"UPDATE counter SET n = n + 1"_s;
    QVERIFY(tab.run(update));
    QCOMPARE(tab.lastMessage(1), u"Affected rows: 1"_s);
    QCOMPARE(observer.executeScalar(u"SELECT n FROM counter"_s).toInt(), 1);
    const qulonglong newSession = m_bridge->serverConnectionId();
    QVERIFY(newSession != oldSession);
    QCOMPARE(queryLog.statementsOf(oldSession).count(update) +
                 queryLog.statementsOf(newSession).count(update),
             1);
}

// A tab told of a new session holds nothing there yet: when that session ends too (an idle
// timeout after a night), the next Run opens the connection again and runs at once.
void tst_QueryWidget::toldTabRunsWhenItsNewSessionIsLostToo()
{
    QVERIFY(m_db->exec(u"DELETE FROM vals"_s));
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, m_db->name()));
    QueryTab tab(m_bridge.get(), m_db->name());
    QVERIFY(tab.run(u"SET @v = 5"_s));
    const qulonglong first = m_bridge->serverConnectionId();
    QVERIFY(TestDatabase::endSession(observer, first));
    QVERIFY(tab.run(u"SELECT @v"_s));
    QCOMPARE(m_prompts->entries(u"critical"_s).size(), 1); // told of the new session
    const qulonglong second = m_bridge->serverConnectionId();
    QVERIFY(second != first);
    QVERIFY(TestDatabase::endSession(observer, second));

    QVERIFY(tab.run(u"INSERT INTO vals VALUES ('after two ends')"_s));
    QCOMPARE(m_prompts->entries(u"critical"_s).size(), 1);
    QCOMPARE(tab.lastMessage(1), u"Affected rows: 1"_s);
    QCOMPARE(observer.executeScalar(u"SELECT COUNT(*) FROM vals"_s).toInt(), 1);
}

// When the second tab comes to the connection.
enum class Opened { BeforeTheLoss, AfterTheFirstClosed, AfterTheLoss };

void tst_QueryWidget::everyTabIsToldWhenTheSharedSessionEnds_data()
{
    QTest::addColumn<QString>("setUp"); // what the first tab's text made; empty: it ran nothing
    QTest::addColumn<SessionEnd>("end");
    QTest::addColumn<Opened>("opened");
    const QString temporary = u"CREATE TEMPORARY TABLE d (id INT, v VARCHAR(50)); "
                              "INSERT INTO d VALUES (100, 'temp'); SET @v = 5"_s;
    QTest::newRow("second_tab_killed") << temporary << SessionEnd::Killed << Opened::BeforeTheLoss;
    QTest::newRow("second_tab_wait_timeout")
        << temporary << SessionEnd::TimedOut << Opened::BeforeTheLoss;
    QTest::newRow("first_tab_closed_killed")
        << temporary << SessionEnd::Killed << Opened::AfterTheFirstClosed;
    QTest::newRow("opened_after_wait_timeout")
        << temporary << SessionEnd::TimedOut << Opened::AfterTheLoss;
    // Only the program's own reads went to the session: nothing of the user's is lost with it.
    QTest::newRow("no_text_ran_killed") << QString() << SessionEnd::Killed << Opened::BeforeTheLoss;
    QTest::newRow("no_text_ran_opened_after_wait_timeout")
        << QString() << SessionEnd::TimedOut << Opened::AfterTheLoss;
}

// All tabs of a connection share its session: a temporary table that the first tab made hides
// the real table of that name from the second too. When that session ends, the second tab's
// DELETE is not sent to the new session, where it would empty the real table, whether the tab
// was open before, was opened after the first closed, or was opened only after the loss (its
// own listing opened the connection again); it says why, and its next Run runs. The first tab
// is told as well, also after the second ran in the new session.
void tst_QueryWidget::everyTabIsToldWhenTheSharedSessionEnds()
{
    QFETCH(QString, setUp);
    QFETCH(SessionEnd, end);
    QFETCH(Opened, opened);
    QVERIFY(m_db->exec(u"DELETE FROM d; INSERT INTO d VALUES (1, 'a'), (2, 'b'), (3, 'c')"_s));
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, m_db->name()));
    const auto realRows = [&] {
        return observer.executeScalar(u"SELECT COUNT(*) FROM d"_s).toInt();
    };
    std::unique_ptr<QueryTab> second;
    const auto openSecond = [&] {
        second = std::make_unique<QueryTab>(m_bridge.get(), m_db->name());
        return QTest::qWaitFor(
            [&] { return second->databasePicker->currentText() == m_db->name(); }, 10000);
    };

    auto first = std::make_unique<QueryTab>(m_bridge.get(), m_db->name());
    if (!setUp.isEmpty()) {
        QVERIFY(first->run(setUp));
        QCOMPARE(first->summary(u"Error:"_s), u"0"_s);
    }
    if (opened == Opened::AfterTheFirstClosed)
        first.reset();
    if (opened != Opened::AfterTheLoss)
        QVERIFY(openSecond());
    const qulonglong oldSession = m_bridge->serverConnectionId();
    if (end == SessionEnd::TimedOut) {
        QVERIFY(m_bridge->executeScriptSync(u"SET SESSION wait_timeout = 1"_s, false));
        QVERIFY(TestDatabase::waitUntilSessionEnded(observer, oldSession));
    } else {
        QVERIFY(TestDatabase::endSession(observer, oldSession));
    }
    if (opened == Opened::AfterTheLoss)
        QVERIFY(openSecond());

    const QString text = u"DELETE FROM d"_s;
    QVERIFY(second->run(text));
    const qulonglong newSession = m_bridge->serverConnectionId();
    QVERIFY(newSession != oldSession);
    if (setUp.isEmpty()) {
        QCOMPARE(m_prompts->entries(u"critical"_s), QStringList());
        QCOMPARE(second->lastMessage(1), u"Affected rows: 3"_s);
        return;
    }
    QCOMPARE(m_prompts->entries(u"critical"_s), {u"Query Error|"_s + kNewSessionNotice});
    QCOMPARE(second->lastMessage(1), kNewSessionNotice);
    QCOMPARE(realRows(), 3);
    QCOMPARE(queryLog.statementsOf(newSession).count(text), 0);

    QVERIFY(second->run(text));
    QCOMPARE(second->lastMessage(1), u"Affected rows: 3"_s);
    QCOMPARE(realRows(), 0);
    QCOMPARE(queryLog.statementsOf(newSession).count(text), 1);
    if (first) {
        QVERIFY(first->run(u"SELECT @v"_s));
        QCOMPARE(first->lastMessage(1), kNewSessionNotice);
        QCOMPARE(m_prompts->entries(u"critical"_s).size(), 2);
    }
}

void tst_QueryWidget::tabOpenedOnceTheNewSessionHoldsTextRuns_data()
{
    QTest::addColumn<bool>("openedBeforeTheLoss");
    QTest::newRow("opened_once_the_new_session_holds_text") << false;
    // It met the old session, and has not been told that it ended.
    QTest::newRow("opened_before_the_loss") << true;
}

// Once the first tab was told of the new session and ran there again, a tab opened after that
// meets the session that holds its text, and runs at its first Run; a tab that was open in the
// old session is still told first.
void tst_QueryWidget::tabOpenedOnceTheNewSessionHoldsTextRuns()
{
    QFETCH(bool, openedBeforeTheLoss);
    const QString setUp = u"SET @v = 5"_s;
    QueryTab first(m_bridge.get(), m_db->name());
    QVERIFY(first.run(setUp));
    QCOMPARE(first.summary(u"Error:"_s), u"0"_s);
    std::unique_ptr<QueryTab> second;
    const auto openSecond = [&] {
        second = std::make_unique<QueryTab>(m_bridge.get(), m_db->name());
        return QTest::qWaitFor(
            [&] { return second->databasePicker->currentText() == m_db->name(); }, 10000);
    };
    if (openedBeforeTheLoss)
        QVERIFY(openSecond());
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, m_db->name()));
    QVERIFY(TestDatabase::endSession(observer, m_bridge->serverConnectionId()));

    QVERIFY(first.run(setUp));
    QCOMPARE(first.lastMessage(1), kNewSessionNotice);
    QVERIFY(first.run(setUp));
    QCOMPARE(first.summary(u"Error:"_s), u"0"_s);
    if (!openedBeforeTheLoss)
        QVERIFY(openSecond());

    QVERIFY(second->run(u"SELECT @v"_s));
    if (openedBeforeTheLoss) {
        QCOMPARE(second->lastMessage(1), kNewSessionNotice);
        QVERIFY(second->run(u"SELECT @v"_s));
    }
    QCOMPARE(m_prompts->entries(u"critical"_s).size(), openedBeforeTheLoss ? 2 : 1);
    QVERIFY(second->grid->model());
    QCOMPARE(second->grid->model()->index(0, 0).data().toString(), u"5"_s);
}

void tst_QueryWidget::pickerRoundTripKeepsTheTabsDatabase_data()
{
    QTest::addColumn<bool>("droppedMeanwhile");
    QTest::newRow("kept") << false;
    // Gone when the tab comes back: the tab's first database, as when it was opened.
    QTest::newRow("dropped_meanwhile") << true;
}

// The user picks another database, goes to another connection and back: the tab is in the
// database it had there, and its statements run in it.
void tst_QueryWidget::pickerRoundTripKeepsTheTabsDatabase()
{
    QFETCH(bool, droppedMeanwhile);
    auto chosen = std::make_unique<ScratchDatabase>(u"qp"_s);
    DatabaseBridge otherConnection;
    QVERIFY(TestDatabase::connect(otherConnection));
    QueryTab tab(m_bridge.get(), m_db->name(), {}, {{u"other"_s, &otherConnection}});
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), m_db->name(), 10000);
    const int index = tab.databasePicker->findText(chosen->name());
    QVERIFY(index >= 0);
    tab.databasePicker->setCurrentIndex(index);
    emit tab.databasePicker->activated(index);

    QVERIFY(tab.chooseConnection(u"other"_s));
    const QString expected = droppedMeanwhile ? m_db->name() : chosen->name();
    if (droppedMeanwhile)
        chosen.reset();
    QVERIFY(tab.chooseConnection(u"local"_s));
    QCOMPARE(tab.databasePicker->currentText(), expected);
    QVERIFY(tab.run(u"SELECT DATABASE()"_s));
    QCOMPARE(tab.grid->model()->index(0, 0).data().toString(), expected);
}

void tst_QueryWidget::pageThatDidNotComeLeavesThePager_data()
{
    QTest::addColumn<bool>("bySize"); // a new page size instead of Next
    QTest::newRow("next") << false;
    QTest::newRow("page_size") << true;
}

// The session ends under a paged statement: the page load is refused with the new-session
// notice, and the pager stays on the page whose rows the grid shows, so the next Next shows the
// rows that follow them.
void tst_QueryWidget::pageThatDidNotComeLeavesThePager()
{
    QFETCH(bool, bySize);
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    QueryTab tab(m_bridge.get(), m_db->name());
    QVERIFY(tab.run(u"SELECT id FROM t ORDER BY id"_s));
    QVERIFY(tab.counted->wait(20000));
    const QString firstPage = u"Page 1 / 3 (Total: 250 rows)"_s;
    QCOMPARE(tab.pageLabel->text(), firstPage);
    QVERIFY(TestDatabase::endSession(observer, m_bridge->serverConnectionId()));

    tab.finished->clear();
    if (bySize)
        tab.pageSize->setCurrentText(u"500"_s);
    else
        QTest::mouseClick(tab.pageButtons.at(2), Qt::LeftButton);
    QVERIFY(tab.finished->wait(20000));
    QCOMPARE(m_prompts->entries(u"critical"_s).size(), 1);
    QCOMPARE(tab.pageLabel->text(), firstPage);
    QCOMPARE(tab.pageSize->currentText(), u"100"_s);
    QCOMPARE(tab.enabledPageButtons(), u"00111"_s);
    QCOMPARE(tab.grid->model()->index(0, 0).data().toString(), u"1"_s);

    QVERIFY(tab.clickAndWait(tab.pageButtons.at(2)));
    QCOMPARE(tab.pageLabel->text(), u"Page 2 / 3 (Total: 250 rows)"_s);
    QCOMPARE(tab.grid->model()->index(0, 0).data().toString(), u"101"_s);
    QCOMPARE(tab.grid->model()->rowCount(), 100);
}

QTEST_MAIN(tst_QueryWidget)
#include "tst_QueryWidget.moc"
