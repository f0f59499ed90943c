/*
 * Runs a DataTableViewer against a scratch database on a live server and checks both what a user
 * sees and what reaches the server. initTestCase creates the shared tables once. Before each test,
 * init rebuilds the edits table and makes a fresh ScriptedPrompts, which answers dialogs and menus
 * from queued choices and records what was asked. open builds a tab with spies on its announced
 * statements and status messages and a model tester, then shows it, which starts the first load.
 * Tests act through buttons, keys, column menus and context menus, wait with waitLoaded until
 * nothing is loading, then compare grid cells, the last statement and rows read on another
 * connection.
 */
#include "DataTableViewer.h"
#include "EditableSqlModel.h"
#include "HighlightDelegate.h"
#include "TableColumnHeader.h"
#include "TableLoadRunner.h"

#include "AppTheme.h"
#include "CellValueText.h"
#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"
#include "ThemeManager.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// The question as ScriptedPrompts records it: the title, a bar, then the text.
const QString kUnsavedQuestion =
    QStringLiteral("Unsaved Changes|This table has unsaved changes. Save them before the page is "
                   "read again?");

// The parts of an open data tab a test drives and reads.
struct Tab
{
    // Held through unique_ptr so the whole Tab can be moved out of open() and the spies stay
    // pointed at the same viewer.
    std::unique_ptr<DataTableViewer> viewer;
    std::unique_ptr<QSignalSpy> statements; // the viewer's queryExecuted
    std::unique_ptr<QSignalSpy> messages;   // the viewer's statusMessage
    // Reports model invariant failures as QtTest failures for as long as the tab lives.
    std::unique_ptr<QAbstractItemModelTester> modelTester;

    // Each accessor looks its widget up by object name or type on every call.
    QTableView *grid() const { return viewer->findChild<QTableView *>("dataTableGrid"); }
    EditableSqlModel *model() const { return qobject_cast<EditableSqlModel *>(grid()->model()); }
    TableColumnHeader *header() const
    {
        return qobject_cast<TableColumnHeader *>(grid()->horizontalHeader());
    }
    QWidget *overlay() const { return viewer->findChild<QWidget *>("loadingOverlay"); }
    QString overlayText() const { return viewer->findChild<QLabel *>("loaderLabel")->text(); }
    QComboBox *pageSizes() const { return viewer->findChild<QComboBox *>("pageSizeCombo"); }
    QString pageBox() const { return viewer->findChild<QLineEdit *>("pageEdit")->text(); }
    QLineEdit *search() const { return viewer->findChild<QLineEdit *>("dataTableSearch"); }
    // Matches either the tooltip or the text, so icon buttons and labelled buttons are found
    // alike; returns null when none match.
    QToolButton *button(const QString &text) const
    {
        for (QToolButton *b : viewer->findChildren<QToolButton *>()) {
            if (b->toolTip() == text || b->text() == text)
                return b;
        }
        return nullptr;
    }
    QString lastStatement() const
    {
        // Empty when the tab has announced no statement since the spy was made or last cleared.
        return statements->isEmpty() ? QString() : statements->last().at(0).toString();
    }
    QString cell(int row, int column) const
    {
        return model()->index(row, column).data().toString();
    }
    // Waits for the load that runs (the overlay goes away, and a first load's row count is in)
    // and tells whether it ended without an error over the grid.
    bool waitLoaded() const
    {
        const auto *runner = viewer->findChild<TableLoadRunner *>();
        // Waits up to 20 seconds. On a timeout it logs the overlay's text, so a stuck load or a
        // shown error appears in the test output.
        if (!QTest::qWaitFor([&] { return !overlay()->isVisible() && !runner->isCounting(); },
                             20000)) {
            qWarning() << "still loading:" << overlayText();
            return false;
        }
        return true;
    }
    bool pagingEnabled(bool first, bool previous, bool next, bool last) const
    {
        // Compares the enabled state of the four paging buttons in the order First, Previous,
        // Next, Last.
        return button("First Page")->isEnabled() == first &&
               button("Previous Page")->isEnabled() == previous &&
               button("Next Page")->isEnabled() == next && button("Last Page")->isEnabled() == last;
    }
    // Emits the header's signal as a click on the column's menu button would, with no position;
    // the entry then chosen is the one queued in ScriptedPrompts.
    void openColumnMenu(int column) const { emit header()->menuButtonClicked(column, QPoint()); }
};

} // namespace

class tst_DataTableViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstLoadWaitsForTheFirstShow();
    void pagesThroughTheTable();
    void pageSizes();
    void onlyTheNewestLoadIsShown();
    void firstPageIsShownBeforeTheRowCount();
    void sortsOnTheServerFromTheColumnMenu();
    void sortsByNamesNeedingQuotes();
    void emptyTableOpensWithOneNewRow();
    void searchFiltersAndHighlightsTheLoadedPage();
    void reloadsAskBeforeDroppingEdits_data();
    void reloadsAskBeforeDroppingEdits();
    void gridTakesNoEditsWhileAPageLoads();
    void discardButton();
    void addRow();
    void failedFirstLoadShowsTheServerError();
    void closedConnectionIsReported();
    void failedPageLoadKeepsThePage();
    void refreshFollowsNewColumnsAndRowCount();
    void refreshFollowsColumnTypeChanges_data();
    void refreshFollowsColumnTypeChanges();
    void refreshDuringTheFirstLoadKeepsTheKeys();
    void sortOnAColumnThatIsGoneIsDropped_data();
    void sortOnAColumnThatIsGoneIsDropped();
    void tabClosedDuringALoadIsLeftAlone();
    void themeSwitches();
    void entriesOfLaterDialogs();
    void shortcuts();
    void editorKeepsNullApartFromEmpty();
    void editorKeepsLongValuesWhole();
    void binaryColumnsSaveBytesFromNullCells();
    void applyAndCtrlSSave();
    void applyShowsWhatTheServerStored();
    void applyNamesTheServersWarnings_data();
    void applyNamesTheServersWarnings();
    void reloadCanSaveFirst();
    void deleteSelectedRowButton();
    void contextMenu();
    void rowHeaderMenuTargets();
    void dumpButtonAsksForTheDumpOfItsTable();

private:
    Tab open(const QString &table, DatabaseBridge *bridge = nullptr);
    QStringList serverRows(const QString &table) const;

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<DatabaseBridge> m_bridge;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

void tst_DataTableViewer::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // Every table below lives in one scratch database made for this test case.
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("viewer"));
    QVERIFY(m_db->isValid());
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
    // big holds 1001 rows from MariaDB's seq_1_to_1001 sequence table, one more than the default
    // page of 1000, so its second page holds a single row. search gives the filter known texts and
    // a NULL. we`ird has doubled backquotes in its table and column names. edits is created here
    // so that init's DROP TABLE finds it the first time.
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE big (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20));"
        "INSERT INTO big (name) SELECT CONCAT('row ', seq) FROM seq_1_to_1001;"
        "CREATE TABLE empty (id INT PRIMARY KEY, v TEXT);"
        "CREATE TABLE search (id INT PRIMARY KEY, name TEXT);"
        "INSERT INTO search VALUES (1, 'xaby'), (2, 'ABc'), (3, 'zzz'), (4, NULL);"
        "CREATE TABLE `we``ird` (`a``b` INT PRIMARY KEY); INSERT INTO `we``ird` VALUES (1), (2);"
        "CREATE TABLE edits (id INT)")));
}

// "id|name|note" per row as another session reads them, NULL apart from ''.
QStringList tst_DataTableViewer::serverRows(const QString &table) const
{
    // A separate connection shows what the server stored, independent of anything the tab holds.
    DatabaseBridge observer;
    if (!TestDatabase::connect(observer, m_db->name()))
        return {QStringLiteral("not connected")};
    QStringList rows;
    // QUOTE turns an empty name into '' and a NULL one into NULL, so the two stay apart in the
    // joined line, for example 1|NULL|a and 2|''|b.
    for (const QList<QVariant> &row :
         observer
             .executeNativeQuerySync(
                 QStringLiteral("SELECT id, QUOTE(name), note FROM %1 ORDER BY id").arg(table))
             .rows)
        rows.append(row[0].toString() + u'|' + row[1].toString() + u'|' + row[2].toString());
    return rows;
}

void tst_DataTableViewer::init()
{
    // A new ScriptedPrompts for each test, so queued answers and recorded entries do not carry
    // over from one test to the next.
    m_prompts = std::make_unique<ScriptedPrompts>();
    // edits is rebuilt before each test with a NULL name, an empty name and abc. Its note column
    // is NOT NULL with the default d, which a new row saved without a note receives.
    QVERIFY(m_db->exec(
        QStringLiteral("DROP TABLE edits; CREATE TABLE edits (id INT AUTO_INCREMENT PRIMARY KEY, "
                       "name VARCHAR(20), note VARCHAR(20) NOT NULL DEFAULT 'd');"
                       "INSERT INTO edits VALUES (1, NULL, 'a'), (2, '', 'b'), (3, 'abc', 'c')")));
}

void tst_DataTableViewer::cleanup()
{
    // Dropping the prompts at the end of each test leaves the next test to start with a fresh set.
    m_prompts.reset();
}

Tab tst_DataTableViewer::open(const QString &table, DatabaseBridge *bridge)
{
    Tab tab;
    // A test may pass its own bridge, such as one whose session has a lax sql_mode; otherwise the
    // shared connection is used.
    tab.viewer =
        std::make_unique<DataTableViewer>(m_db->name(), table, bridge ? bridge : m_bridge.get());
    tab.statements =
        std::make_unique<QSignalSpy>(tab.viewer.get(), &DataTableViewer::queryExecuted);
    tab.messages = std::make_unique<QSignalSpy>(tab.viewer.get(), &DataTableViewer::statusMessage);
    tab.modelTester = std::make_unique<QAbstractItemModelTester>(
        tab.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    tab.viewer->resize(900, 500);
    // Showing the viewer is what starts its first load, as firstLoadWaitsForTheFirstShow checks.
    tab.viewer->show();
    return tab;
}

void tst_DataTableViewer::firstLoadWaitsForTheFirstShow()
{
    QSignalSpy sent(m_bridge.get(), &DatabaseBridge::queryExecuted);
    DataTableViewer viewer(m_db->name(), QStringLiteral("big"), m_bridge.get());
    // Lets queued work run: a viewer that has never been shown must send nothing to the server.
    QCoreApplication::processEvents();
    QCOMPARE(sent.size(), 0);
    QVERIFY(!viewer.findChild<QWidget *>("loadingOverlay")->isVisible());

    viewer.show();
    // The overlay is already up right after show(), before the event loop has run.
    QVERIFY(viewer.findChild<QWidget *>("loadingOverlay")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.findChild<QWidget *>("loadingOverlay")->isVisible(), 20000);
    auto *grid = viewer.findChild<QTableView *>("dataTableGrid");
    // The first page holds 1000 of big's 1001 rows.
    QCOMPARE(grid->model()->rowCount(), 1000);
    QCOMPARE(grid->model()->columnCount(), 2);

    // Switching away and back starts nothing.
    viewer.hide();
    viewer.show();
    // Showing the viewer again after hide() must not start another load.
    QVERIFY(!viewer.findChild<QWidget *>("loadingOverlay")->isVisible());
}

void tst_DataTableViewer::pagesThroughTheTable()
{
    Tab tab = open(QStringLiteral("big"));
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.statements->size(), 0); // the first load announces through the bridge only
    QCOMPARE(tab.pageBox(), QStringLiteral("1"));
    // On page 1 of 2, only Next and Last are enabled.
    QVERIFY(tab.pagingEnabled(false, false, true, true));

    tab.button("Next Page")->click();
    QVERIFY(tab.waitLoaded());
    // Page 2 is read with OFFSET 1000 and holds the single row 1001.
    QCOMPARE(tab.lastStatement(),
             QStringLiteral("SELECT * FROM `%1`.`big` LIMIT 1000 OFFSET 1000").arg(m_db->name()));
    QCOMPARE(tab.model()->rowCount(), 1);
    QCOMPARE(tab.cell(0, 1), QStringLiteral("row 1001"));
    QCOMPARE(tab.pageBox(), QStringLiteral("2"));
    // On the last page only First and Previous stay enabled.
    QVERIFY(tab.pagingEnabled(true, true, false, false));

    tab.button("Last Page")->click(); // already there: nothing runs
    QVERIFY(!tab.overlay()->isVisible());

    tab.button("First Page")->click();
    QVERIFY(tab.waitLoaded());
    QVERIFY(tab.lastStatement().endsWith(QLatin1String("LIMIT 1000 OFFSET 0")));
    QCOMPARE(tab.pageBox(), QStringLiteral("1"));
    // The two statements are the reads of page 2 and then page 1.
    QCOMPARE(tab.statements->size(), 2);
}

void tst_DataTableViewer::pageSizes()
{
    Tab tab = open(QStringLiteral("big"));
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.pageSizes()->currentText(), QStringLiteral("1000"));
    // Setting the size that is already current starts no load.
    tab.pageSizes()->setCurrentText(QStringLiteral("1000"));
    QVERIFY(!tab.overlay()->isVisible());

    // A new page size reloads from page 1.
    tab.pageSizes()->setCurrentText(QStringLiteral("100"));
    QVERIFY(tab.waitLoaded());
    QVERIFY(tab.lastStatement().endsWith(QLatin1String("LIMIT 100 OFFSET 0")));
    tab.button("Last Page")->click();
    QVERIFY(tab.waitLoaded());
    // At 100 rows a page, 1001 rows need 11 pages, and the last one starts at OFFSET 1000.
    QVERIFY(tab.lastStatement().endsWith(QLatin1String("LIMIT 100 OFFSET 1000")));
    QCOMPARE(tab.pageBox(), QStringLiteral("11"));

    // Changing the size while on page 11 goes back to page 1.
    tab.pageSizes()->setCurrentText(QStringLiteral("50"));
    QVERIFY(tab.waitLoaded());
    QVERIFY(tab.lastStatement().endsWith(QLatin1String("LIMIT 50 OFFSET 0")));
    QCOMPARE(tab.pageBox(), QStringLiteral("1"));
    QCOMPARE(tab.model()->rowCount(), 50);
}

void tst_DataTableViewer::onlyTheNewestLoadIsShown()
{
    Tab tab = open(QStringLiteral("big"));
    QVERIFY(tab.waitLoaded());
    tab.pageSizes()->setCurrentText(QStringLiteral("100"));
    QVERIFY(tab.waitLoaded());
    // Counting starts after the page-size reload, so only the two page clicks below are seen.
    tab.statements->clear();

    QSignalSpy sent(m_bridge.get(), &DatabaseBridge::queryExecuted);
    // Two clicks before the event loop runs. The tab announces only the second read, and only its
    // page is shown.
    tab.button("Next Page")->click();
    tab.button("Next Page")->click();
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.statements->size(), 1);
    QVERIFY(tab.lastStatement().endsWith(QLatin1String("LIMIT 100 OFFSET 200")));
    QCOMPARE(tab.pageBox(), QStringLiteral("3"));
    // Page 3 at 100 rows a page begins with row 201.
    QCOMPARE(tab.cell(0, 1), QStringLiteral("row 201"));
    // Both page statements ran on the server; the count of the page size's reload may still
    // come in between. The two reads wait for the one connection side by side, so either may
    // get it first.
    const auto pagesSent = [&sent] {
        QStringList pages;
        for (const QList<QVariant> &arguments : sent) {
            if (arguments[0].toString().contains(QLatin1String("LIMIT 100 OFFSET")))
                pages.append(arguments[0].toString().section(QLatin1String("LIMIT "), -1));
        }
        pages.sort();
        return pages;
    };
    // Waits until the bridge has sent both page statements, in whatever order. Each statement's
    // text after its last LIMIT is kept, and sorting those makes the comparison independent of
    // that order.
    QTRY_VERIFY_WITH_TIMEOUT(pagesSent().size() >= 2, 20000);
    QCOMPARE(pagesSent(),
             (QStringList{QStringLiteral("100 OFFSET 100"), QStringLiteral("100 OFFSET 200")}));
}

void tst_DataTableViewer::firstPageIsShownBeforeTheRowCount()
{
    Tab tab = open(QStringLiteral("big"));
    auto *runner = tab.viewer->findChild<TableLoadRunner *>();
    // initialLoadFinished fires as soon as the first page is in, before the count.
    QSignalSpy firstPage(runner, &TableLoadRunner::initialLoadFinished);
    QVERIFY(firstPage.wait(20000));
    QVERIFY(runner->isCounting()); // the count is read after the page
    QVERIFY(!tab.overlay()->isVisible());
    QCOMPARE(tab.model()->rowCount(), 1000);
    QVERIFY(tab.pagingEnabled(false, false, false, false)); // no last page before the count

    // A sort reads its page without a recount: a count that arrives meanwhile is kept.
    m_prompts->menuChoices = {QStringLiteral("Sort Descending")};
    // The sort starts while the count may still be running, and its page read does not ask for a
    // new count.
    tab.openColumnMenu(0);
    QVERIFY(tab.waitLoaded());
    // Sorted descending by id, the first cell is 1001.
    QCOMPARE(tab.cell(0, 0), QStringLiteral("1001"));
    // Once the count is in, Next and Last become enabled for the sorted view.
    QVERIFY(tab.pagingEnabled(false, false, true, true));
    tab.button("Last Page")->click();
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.pageBox(), QStringLiteral("2"));
    // On the last page of the descending sort, the single remaining row is id 1.
    QCOMPARE(tab.cell(0, 0), QStringLiteral("1"));
}

void tst_DataTableViewer::sortsOnTheServerFromTheColumnMenu()
{
    Tab tab = open(QStringLiteral("big"));
    QVERIFY(tab.waitLoaded());
    tab.button("Next Page")->click();
    QVERIFY(tab.waitLoaded());

    // ScriptedPrompts answers the next menu with this entry.
    m_prompts->menuChoices = {QStringLiteral("Sort Descending")};
    tab.openColumnMenu(0);
    // The column menu lists the sort and filter entries, with separators as empty strings and the
    // column's SQL type as the last entry.
    QCOMPARE(m_prompts->lastMenuEntries,
             QStringList({"Sort Ascending", "Sort Descending", "Remove All Sorts", "", "Add Filter",
                          "", "int(11)"}));
    QVERIFY(tab.waitLoaded());
    // A sort restarts from page 1 and orders by the backquoted column name on the server.
    QCOMPARE(tab.lastStatement(),
             QStringLiteral("SELECT * FROM `%1`.`big` ORDER BY `id` DESC LIMIT 1000 OFFSET 0")
                 .arg(m_db->name()));
    QCOMPARE(tab.pageBox(), QStringLiteral("1"));
    QCOMPARE(tab.cell(0, 0), QStringLiteral("1001"));
    // The header marks the sorted section, and -1 means no sort.
    QCOMPARE(tab.header()->sortMarkerSection(), 0);

    tab.button("Next Page")->click(); // the sort stays for later pages
    QVERIFY(tab.waitLoaded());
    QVERIFY(
        tab.lastStatement().endsWith(QLatin1String("ORDER BY `id` DESC LIMIT 1000 OFFSET 1000")));
    QCOMPARE(tab.cell(0, 0), QStringLiteral("1"));

    // Remove All Sorts works from any column's menu, here the second one's, and reloads page 1
    // unsorted.
    m_prompts->menuChoices = {QStringLiteral("Remove All Sorts")};
    tab.openColumnMenu(1);
    QVERIFY(tab.waitLoaded());
    QVERIFY(tab.lastStatement().endsWith(QLatin1String("`big` LIMIT 1000 OFFSET 0")));
    QCOMPARE(tab.header()->sortMarkerSection(), -1);

    // Add Filter starts no load; it only moves the focus into the search box, which needs the
    // window to be active.
    const int loads = tab.statements->size();
    m_prompts->menuChoices = {QStringLiteral("Add Filter")};
    tab.viewer->activateWindow();
    tab.openColumnMenu(1);
    QVERIFY(!tab.overlay()->isVisible());
    QCOMPARE(tab.statements->size(), loads);
    QTRY_VERIFY(tab.search()->hasFocus());
}

void tst_DataTableViewer::sortsByNamesNeedingQuotes()
{
    // Backquotes inside names are doubled when quoted, for the table and the column alike.
    Tab tab = open(QStringLiteral("we`ird"));
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("a`b"));
    m_prompts->menuChoices = {QStringLiteral("Sort Descending")};
    tab.openColumnMenu(0);
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.lastStatement(),
             QStringLiteral("SELECT * FROM `%1`.`we``ird` ORDER BY `a``b` DESC LIMIT 1000 OFFSET 0")
                 .arg(m_db->name()));
    // Sorted descending, the higher of the two values comes first.
    QCOMPARE(tab.cell(0, 0), QStringLiteral("2"));
}

void tst_DataTableViewer::emptyTableOpensWithOneNewRow()
{
    Tab tab = open(QStringLiteral("empty"));
    QVERIFY(tab.waitLoaded());
    // An empty table shows one inserted row ready for input, its key shown as (null).
    QCOMPARE(tab.model()->rowCount(), 1);
    QCOMPARE(tab.model()->insertedRows().size(), 1);
    QCOMPARE(tab.cell(0, 0), QStringLiteral("(null)"));
    QVERIFY(tab.pagingEnabled(false, false, false, false));
    QVERIFY(!tab.viewer->hasUnsavedChanges()); // a blank row holds nothing to lose
    // Typing into that row turns it into something that can be lost.
    tab.model()->setData(tab.model()->index(0, 1), QStringLiteral("typed"));
    QVERIFY(tab.viewer->hasUnsavedChanges());
}

void tst_DataTableViewer::searchFiltersAndHighlightsTheLoadedPage()
{
    Tab tab = open(QStringLiteral("search"));
    QVERIFY(tab.waitLoaded());
    QTableView *grid = tab.grid();
    // Collects, for each row of the page, whether the grid hides it.
    auto hidden = [grid] {
        QList<bool> rows;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            rows.append(grid->isRowHidden(row));
        return rows;
    };
    // ab matches without regard to case: xaby and ABc stay visible, while zzz and the NULL row are
    // hidden.
    tab.search()->setText(QStringLiteral("ab"));
    QCOMPARE(hidden(), QList<bool>({false, false, true, true}));
    // The delegate gets the same text, so it can highlight the matches.
    QCOMPARE(static_cast<HighlightDelegate *>(grid->itemDelegate())->searchText(),
             QStringLiteral("ab"));

    // A reloaded page is filtered by the text still in the box.
    tab.button("Refresh Data")->click();
    // The page read again by Refresh Data gets the same rows hidden.
    QVERIFY(tab.waitLoaded());
    QCOMPARE(hidden(), QList<bool>({false, false, true, true}));

    // NULL matches only the fourth row, whose NULL name is shown as (null) and matched without
    // regard to case.
    tab.search()->setText(QStringLiteral("NULL"));
    QCOMPARE(hidden(), QList<bool>({true, true, true, false}));
    tab.search()->clear();
    // An empty search shows every row.
    QCOMPARE(hidden(), QList<bool>({false, false, false, false}));
}

void tst_DataTableViewer::reloadsAskBeforeDroppingEdits_data()
{
    // Each data row names one action that reloads the page.
    QTest::addColumn<QString>("action");
    QTest::newRow("next_page") << "next";
    QTest::newRow("refresh") << "refresh";
    QTest::newRow("page_size") << "pageSize";
    QTest::newRow("sort") << "sort";
}

void tst_DataTableViewer::reloadsAskBeforeDroppingEdits()
{
    QFETCH(QString, action);
    Tab tab = open(QStringLiteral("big"));
    QVERIFY(tab.waitLoaded());
    // For the sort action the menu answer is queued before the column menu opens.
    auto act = [&] {
        if (action == QLatin1String("next")) {
            tab.button("Next Page")->click();
        } else if (action == QLatin1String("refresh")) {
            tab.button("Refresh")->click();
        } else if (action == QLatin1String("pageSize")) {
            tab.pageSizes()->setCurrentText(QStringLiteral("50"));
        } else {
            m_prompts->menuChoices = {QStringLiteral("Sort Descending")};
            tab.openColumnMenu(0);
        }
    };

    // One unsaved edit makes every reload ask first.
    QVERIFY(tab.model()->setData(tab.model()->index(0, 1), QStringLiteral("edited")));
    // Cancel keeps everything: no load starts, and the page, the size, the sort and the edit all
    // stay.
    m_prompts->questionAnswers = {QMessageBox::Cancel};
    act();
    QCOMPARE(m_prompts->entries(QStringLiteral("question")), QStringList({kUnsavedQuestion}));
    QVERIFY(!tab.overlay()->isVisible());
    QCOMPARE(tab.statements->size(), 0);
    QCOMPARE(tab.pageBox(), QStringLiteral("1"));
    QCOMPARE(tab.pageSizes()->currentText(), QStringLiteral("1000"));
    QCOMPARE(tab.header()->sortMarkerSection(), -1);
    QCOMPARE(tab.cell(0, 1), QStringLiteral("edited"));

    // Discard drops the edit and runs the reload, which the tab announces as its one statement.
    m_prompts->questionAnswers = {QMessageBox::Discard};
    act();
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.statements->size(), 1);
    QVERIFY(!tab.model()->hasChanges());
    QVERIFY(tab.cell(0, 1) != QLatin1String("edited"));

    // Blank new rows hold nothing to lose: no question.
    tab.model()->addEmptyRow();
    tab.button("Refresh")->click();
    QVERIFY(tab.waitLoaded());
    // The count stays at the two questions answered Cancel and Discard, and this reload adds one
    // statement.
    QCOMPARE(m_prompts->entries(QStringLiteral("question")).size(), 2);
    QCOMPARE(tab.statements->size(), 2);
}

// While a page is being read the grid takes nothing the arriving page would drop unseen: no
// typing, pasting, new row or deletion. The question before the reload covers a cell still
// being edited.
void tst_DataTableViewer::gridTakesNoEditsWhileAPageLoads()
{
    Tab tab = open(QStringLiteral("search"));
    QVERIFY(tab.waitLoaded());
    tab.viewer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.viewer.get()));
    const QModelIndex cell = tab.model()->index(0, 1);
    tab.grid()->setFocus();
    tab.grid()->setCurrentIndex(cell);
    tab.grid()->edit(cell);
    auto *editor = tab.grid()->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // The text sits in the open editor, not yet committed, and the Refresh question must still
    // count it as an unsaved edit.
    editor->setText(QStringLiteral("typed, not yet entered"));
    m_prompts->questionAnswers = {QMessageBox::Discard};
    tab.button("Refresh")->click();
    QCOMPARE(m_prompts->entries(QStringLiteral("question")), QStringList{kUnsavedQuestion});

    // The page is on its way; its result can only arrive through the event loop.
    QVERIFY(tab.overlay()->isVisible());
    tab.grid()->setFocus();
    tab.grid()->setCurrentIndex(cell);
    // Typing and Return, a paste from the context menu, Add Row and Delete Record all come before
    // the page arrives. None of them may change the model or its four rows.
    QTest::keyClicks(tab.grid(), QStringLiteral("x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    m_prompts->menuChoices = {QStringLiteral("Paste")};
    tab.viewer->showTableContextMenu(QPoint(), cell);
    tab.button("Add Row")->click();
    tab.grid()->selectRow(1);
    m_prompts->menuChoices = {QStringLiteral("Delete Record")};
    tab.viewer->showTableContextMenu(QPoint(), tab.model()->index(1, 0));
    QVERIFY(!tab.model()->hasChanges());
    QCOMPARE(tab.model()->rowCount(), 4);

    QVERIFY(tab.waitLoaded());
    QCOMPARE(m_prompts->entries(QStringLiteral("question")).size(), 1); // no deletion asked
    // The page that arrived shows the server's value, not the text that was left in the editor.
    QCOMPARE(tab.cell(0, 1), QStringLiteral("xaby"));
    // With the page in, the grid takes edits again.
    tab.button("Add Row")->click();
    // Once the page is in, Add Row adds a fifth row.
    QCOMPARE(tab.model()->rowCount(), 5);
}

void tst_DataTableViewer::discardButton()
{
    Tab tab = open(QStringLiteral("search"));
    QVERIFY(tab.waitLoaded());
    // With nothing changed, Discard asks nothing.
    tab.button("Discard Changes")->click();
    QVERIFY(m_prompts->entries(QStringLiteral("question")).isEmpty());

    QVERIFY(tab.model()->setData(tab.model()->index(0, 1), QStringLiteral("edited")));
    tab.model()->addEmptyRow();
    // The first Discard is answered No and keeps both the edit and the new row. The second is
    // answered Yes and drops them without a reload.
    m_prompts->questionAnswers = {QMessageBox::No, QMessageBox::Yes};
    tab.button("Discard Changes")->click();
    QCOMPARE(tab.cell(0, 1), QStringLiteral("edited"));
    QCOMPARE(tab.model()->rowCount(), 5);
    tab.button("Discard Changes")->click();
    QCOMPARE(m_prompts->entries(QStringLiteral("question")).size(), 2);
    QCOMPARE(tab.cell(0, 1), QStringLiteral("xaby"));
    QCOMPARE(tab.model()->rowCount(), 4);
    QVERIFY(!tab.model()->hasChanges());
    QVERIFY(!tab.overlay()->isVisible()); // no reload

    // Nothing discarded comes back: undoing a paste made over an edit would put that edit back,
    // and redoing it the paste.
    tab.viewer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.viewer.get()));
    tab.grid()->setFocus();
    QVERIFY(tab.model()->setData(tab.model()->index(0, 1), QStringLiteral("edited")));
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    tab.grid()->setCurrentIndex(tab.model()->index(0, 1));
    // The paste goes over the edited cell, so the undo history holds both the edit and the paste.
    QTest::keyClick(tab.grid(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(tab.cell(0, 1), QStringLiteral("pasted"));
    m_prompts->questionAnswers = {QMessageBox::Yes};
    tab.button("Discard Changes")->click();
    QCOMPARE(tab.cell(0, 1), QStringLiteral("xaby"));
    // The keys come from the platform's standard Undo and Redo sequences. Neither may bring back
    // anything that was discarded.
    for (const QKeySequence::StandardKey key : {QKeySequence::Undo, QKeySequence::Redo}) {
        const QKeyCombination combination = QKeySequence(key)[0];
        QTest::keyClick(tab.grid(), combination.key(), combination.keyboardModifiers());
        QCOMPARE(tab.cell(0, 1), QStringLiteral("xaby"));
        QVERIFY(!tab.model()->hasChanges());
    }
}

void tst_DataTableViewer::addRow()
{
    Tab tab = open(QStringLiteral("search"));
    QVERIFY(tab.waitLoaded());
    tab.viewer->activateWindow();
    tab.button("Add Row")->click();
    QCOMPARE(tab.model()->rowCount(), 5);
    // The new row becomes current at its first column.
    QCOMPARE(tab.grid()->currentIndex(), tab.model()->index(4, 0));
    // The grid also gets focus, ready for typing; focus arrives through events, so the check
    // retries.
    QTRY_VERIFY(tab.grid()->hasFocus());
}

void tst_DataTableViewer::failedFirstLoadShowsTheServerError()
{
    // The table does not exist yet, so the first load fails and the overlay keeps the server's
    // error.
    Tab tab = open(QStringLiteral("appears_later"));
    QTRY_VERIFY_WITH_TIMEOUT(tab.overlayText().startsWith(QLatin1String("Failed to load data: ")),
                             20000);
    QVERIFY(tab.overlayText().contains(QLatin1String("doesn't exist")));
    QVERIFY(tab.overlay()->isVisible());
    QCOMPARE(tab.model()->rowCount(), 0); // not an empty table waiting for input

    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE appears_later (id INT PRIMARY KEY);"
                                      "INSERT INTO appears_later VALUES (5)")));
    // Refresh retries the first load once the table exists.
    tab.button("Refresh")->click();
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.cell(0, 0), QStringLiteral("5"));
}

void tst_DataTableViewer::closedConnectionIsReported()
{
    auto bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*bridge));
    DataTableViewer viewer(m_db->name(), QStringLiteral("search"), bridge.get());
    bridge.reset(); // the connection was closed before the tab was first shown
    viewer.show();
    auto *overlay = viewer.findChild<QWidget *>("loadingOverlay");
    // The error is shown right on show(), without the event loop running.
    QVERIFY(overlay->isVisible());
    QCOMPARE(viewer.findChild<QLabel *>("loaderLabel")->text(),
             QStringLiteral("Failed to load data: Not connected"));
}

void tst_DataTableViewer::failedPageLoadKeepsThePage()
{
    // 60 rows at 50 a page make two pages.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE doomed (id INT PRIMARY KEY);"
                                      "INSERT INTO doomed SELECT seq FROM seq_1_to_60")));
    Tab tab = open(QStringLiteral("doomed"));
    QVERIFY(tab.waitLoaded());
    tab.pageSizes()->setCurrentText(QStringLiteral("50"));
    QVERIFY(tab.waitLoaded());
    // Dropping the table makes the next page read fail on the server.
    QVERIFY(m_db->exec(QStringLiteral("DROP TABLE doomed")));

    tab.button("Next Page")->click();
    QVERIFY(tab.waitLoaded());
    // The failure is reported once, in a critical dialog titled Query Error.
    const QStringList errors = m_prompts->entries(QStringLiteral("critical"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QLatin1String("Query Error|Failed to load data: ")),
             qPrintable(errors[0]));
    QVERIFY(errors[0].contains(QLatin1String("doesn't exist")));
    // The failed statement is still announced, while the tab stays on page 1 with its 50 rows and
    // its paging buttons.
    QVERIFY(tab.lastStatement().endsWith(QLatin1String("LIMIT 50 OFFSET 50")));
    QCOMPARE(tab.pageBox(), QStringLiteral("1"));
    QCOMPARE(tab.model()->rowCount(), 50);
    QVERIFY(tab.pagingEnabled(false, false, true, true));
}

void tst_DataTableViewer::refreshFollowsNewColumnsAndRowCount()
{
    // 40 rows fit on one page of 50. The 30 added later make 70, two pages with 20 rows on the
    // last.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE growing (id INT PRIMARY KEY, a TEXT);"
                                      "INSERT INTO growing SELECT seq, 'x' FROM seq_1_to_40")));
    Tab tab = open(QStringLiteral("growing"));
    QVERIFY(tab.waitLoaded());
    tab.pageSizes()->setCurrentText(QStringLiteral("50"));
    QVERIFY(tab.waitLoaded());
    QVERIFY(tab.pagingEnabled(false, false, false, false));

    // The new column is added first, so every old column moves one place to the right.
    QVERIFY(m_db->exec(QStringLiteral("ALTER TABLE growing ADD COLUMN note VARCHAR(8) FIRST;"
                                      "INSERT INTO growing (id, a) SELECT seq, 'y' FROM "
                                      "seq_41_to_70")));
    tab.button("Refresh Data")->click();
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.model()->columnCount(), 3);
    QCOMPARE(tab.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("note"));
    // The new column's SQL type comes with the refreshed page.
    QCOMPARE(tab.header()->columnMetadata.value(0).sqlType, QStringLiteral("varchar(8)"));
    QCOMPARE(tab.cell(0, 1), QStringLiteral("1")); // the id column moved right with its values
    QVERIFY(tab.pagingEnabled(false, false, true, true));
    tab.button("Last Page")->click();
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.pageBox(), QStringLiteral("2"));
    QCOMPARE(tab.model()->rowCount(), 20);
}

void tst_DataTableViewer::sortOnAColumnThatIsGoneIsDropped_data()
{
    QTest::addColumn<QString>("alter");
    QTest::addColumn<QString>("shown"); // the column that takes the sorted one's place
    // Each data row renames or drops amount, the sorted column; shown is the header that takes its
    // place at column 1.
    QTest::newRow("renamed") << "ALTER TABLE orders CHANGE amount total_amount DOUBLE"
                             << "total_amount";
    QTest::newRow("float_renamed") << "ALTER TABLE orders CHANGE amount total FLOAT"
                                   << "total";
    QTest::newRow("dropped") << "ALTER TABLE orders DROP COLUMN amount"
                             << "note";
}

// Another session renames or drops the column the tab is sorted by: Refresh drops the sort, shows
// the columns as they are now and says so, instead of failing on every Refresh.
void tst_DataTableViewer::sortOnAColumnThatIsGoneIsDropped()
{
    QFETCH(QString, alter);
    QFETCH(QString, shown);
    // amount holds 30, 10 and 20 for ids 1 to 3, so a descending sort on it puts id 1 first.
    QVERIFY(m_db->exec(QStringLiteral("DROP TABLE IF EXISTS orders;"
                                      "CREATE TABLE orders (id INT PRIMARY KEY, amount DOUBLE, "
                                      "note VARCHAR(5));"
                                      "INSERT INTO orders VALUES (1, 30, 'a'), (2, 10, 'b'), "
                                      "(3, 20, 'c')")));
    Tab tab = open(QStringLiteral("orders"));
    QVERIFY(tab.waitLoaded());
    m_prompts->menuChoices = {QStringLiteral("Sort Descending")};
    // Column 1 is amount.
    tab.openColumnMenu(1);
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.cell(0, 0), QStringLiteral("1"));
    QCOMPARE(tab.header()->sortMarkerSection(), 1);

    QVERIFY(m_db->exec(alter));
    // Two refreshes: the first drops the sort, and the second must neither find the sort again nor
    // report it again.
    for (int refresh = 0; refresh < 2; ++refresh) {
        tab.button("Refresh Data")->click();
        QVERIFY(tab.waitLoaded());
        QCOMPARE(m_prompts->entries(QStringLiteral("critical")), QStringList());
        QVERIFY2(!tab.lastStatement().contains(QLatin1String("ORDER BY")),
                 qPrintable(tab.lastStatement()));
        QCOMPARE(tab.header()->sortMarkerSection(), -1);
        QCOMPARE(tab.model()->headerData(1, Qt::Horizontal).toString(), shown);
        QCOMPARE(tab.cell(0, 0), QStringLiteral("1"));
        QCOMPARE(tab.model()->rowCount(), 3);
    }
    // Said once, when the sort was dropped.
    QStringList said;
    // Collects every status message the tab has sent so far.
    for (const QList<QVariant> &message : std::as_const(*tab.messages))
        said.append(message.at(0).toString());
    QCOMPARE(said.filter(QStringLiteral("Sort on")),
             QStringList{QStringLiteral("Sort on 'amount' removed: the column no longer exists.")});

    // A new sort works on the column as it is now.
    m_prompts->menuChoices = {QStringLiteral("Sort Descending")};
    // Descending by id puts 3 first, which shows the new sort runs on the table as it is now.
    tab.openColumnMenu(0);
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.cell(0, 0), QStringLiteral("3"));
    QCOMPARE(tab.header()->sortMarkerSection(), 0);
}

void tst_DataTableViewer::refreshFollowsColumnTypeChanges_data()
{
    QTest::addColumn<QString>("alter");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("sqlType");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("readAgainExactly"); // in the statement of the next Refresh

    // FLOAT to DOUBLE: 16777217.5 needs more digits than a float holds, so it shows whole only if
    // the tab follows the new type.
    QTest::newRow("float_becomes_double")
        << "ALTER TABLE m MODIFY f DOUBLE; UPDATE m SET f = 16777217.5 WHERE id = 1;"
           "UPDATE m SET f = 0.1234567891234 WHERE id = 2"
        << "f"
        << "double" << QStringList{"16777217.5", "0.1234567891234", "(null)"} << "";
    // FLOAT to VARCHAR: the cells show text as stored, and the NULL row still shows (null).
    QTest::newRow("float_becomes_varchar")
        << "ALTER TABLE m MODIFY f VARCHAR(20); UPDATE m SET f = 'abc' WHERE id = 1;"
           "UPDATE m SET f = '12345.678901' WHERE id = 2"
        << "f"
        << "varchar(20)" << QStringList{"abc", "12345.678901", "(null)"} << "";
    // Renamed as well as retyped, so the column is found under its new name g, and row 2 keeps
    // 2.5.
    QTest::newRow("float_renamed_and_double")
        << "ALTER TABLE m CHANGE f g DOUBLE; UPDATE m SET g = 16777217.5 WHERE id = 1"
        << "g"
        << "double" << QStringList{"16777217.5", "2.5", "(null)"} << "";
    // DOUBLE to FLOAT: 123456.789 is stored and shown with float precision as 123456.79. The next
    // statement must contain `d` + 0e0, while the other rows expect no 0e0 at all.
    QTest::newRow("double_becomes_float")
        << "ALTER TABLE m MODIFY d FLOAT; UPDATE m SET d = 16777216 WHERE id = 1;"
           "UPDATE m SET d = 123456.789 WHERE id = 2"
        << "d"
        << "float" << QStringList{"16777216", "123456.79", "(null)"} << "`d` + 0e0";
}

// Another session changes a column's type or name while the tab is open: Refresh shows the
// values the table holds now, with the column's new name and type, and keeps following them.
void tst_DataTableViewer::refreshFollowsColumnTypeChanges()
{
    QFETCH(QString, alter);
    QFETCH(QString, column);
    QFETCH(QString, sqlType);
    QFETCH(QStringList, cells);
    QFETCH(QString, readAgainExactly);
    QVERIFY(m_db->exec(QStringLiteral("DROP TABLE IF EXISTS m;"
                                      "CREATE TABLE m (id INT PRIMARY KEY, f FLOAT, d DOUBLE);"
                                      "INSERT INTO m VALUES (1, 1.5, 1.5), (2, 2.5, 2.5), "
                                      "(3, NULL, NULL)")));
    Tab tab = open(QStringLiteral("m"));
    QVERIFY(tab.waitLoaded());
    // Before the change, row 1 shows f as 1.5.
    QCOMPARE(tab.cell(0, 1), QStringLiteral("1.5"));

    QVERIFY(m_db->exec(alter));
    for (int refresh = 0; refresh < 2; ++refresh) {
        tab.button("Refresh Data")->click();
        QVERIFY(tab.waitLoaded());
        QCOMPARE(m_prompts->entries(QStringLiteral("critical")), QStringList());
        QCOMPARE(tab.model()->columnCount(), 3);
        // The column is looked up by its header name, since a rename moves it away from its old
        // name.
        int shown = -1;
        for (int c = 0; c < tab.model()->columnCount(); ++c) {
            if (tab.model()->headerData(c, Qt::Horizontal).toString() == column)
                shown = c;
        }
        QVERIFY2(shown >= 0, qPrintable(column));
        QStringList texts;
        for (int row = 0; row < tab.model()->rowCount(); ++row)
            texts.append(tab.cell(row, shown));
        QCOMPARE(texts, cells);
        // The header's metadata must carry the new type as well.
        QCOMPARE(tab.header()->columnMetadata.value(shown).sqlType, sqlType);
    }
    // The second Refresh reads exactly the FLOAT columns the table has now.
    const QString statement = tab.lastStatement();
    if (readAgainExactly.isEmpty())
        QVERIFY2(!statement.contains(QLatin1String("0e0")), qPrintable(statement));
    else
        QVERIFY2(statement.contains(readAgainExactly), qPrintable(statement));
}

void tst_DataTableViewer::refreshDuringTheFirstLoadKeepsTheKeys()
{
    Tab tab = open(QStringLiteral("big"));
    // Refresh is clicked while the first load still runs.
    QVERIFY(tab.overlay()->isVisible());
    tab.button("Refresh Data")->click(); // while the first load still runs
    QVERIFY(tab.waitLoaded());
    // The first load's column metadata survives the early Refresh: the id column's type is known
    // and the row count enables paging.
    QCOMPARE(tab.header()->columnMetadata.value(0).sqlType, QStringLiteral("int(11)"));
    QVERIFY(tab.pagingEnabled(false, false, true, true));
    QCOMPARE(tab.model()->rowCount(), 1000);
}

// The load of a tab closed meanwhile finishes on the pool and is dropped unseen; the bridge
// waits for it before it goes away (run under AddressSanitizer).
void tst_DataTableViewer::tabClosedDuringALoadIsLeftAlone()
{
    auto bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*bridge));
    // A second session write-locks search, so the tab's page read blocks on the server.
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.executeScriptSync(QStringLiteral("LOCK TABLES search WRITE"), false));

    QSignalSpy sent(bridge.get(), &DatabaseBridge::queryExecuted);
    auto viewer =
        std::make_unique<DataTableViewer>(m_db->name(), QStringLiteral("search"), bridge.get());
    viewer->show();
    QTRY_VERIFY_WITH_TIMEOUT(!sent.isEmpty(), 20000); // the load is under way
    // The tab is destroyed while its read is blocked.
    viewer.reset();

    // Unlocking lets the read finish after its tab is gone.
    QVERIFY(locker.executeScriptSync(QStringLiteral("UNLOCK TABLES"), false));
    bridge.reset(); // waits for the load's task
    // Delivers anything still queued for the destroyed tab.
    QCoreApplication::processEvents();
}

void tst_DataTableViewer::themeSwitches()
{
    Tab tab = open(QStringLiteral("search"));
    QVERIFY(tab.waitLoaded());
    ThemeManager *theme = ThemeManager::instance();
    const bool dark = theme->isDark();
    // The Rows: label is found by its text.
    auto *rowsLabel = [&]() -> QLabel * {
        for (QLabel *label : tab.viewer->findChildren<QLabel *>()) {
            if (label->text() == QLatin1String("Rows:"))
                return label;
        }
        return nullptr;
    }();
    QVERIFY(rowsLabel);
    // The tab styles its parts from its one sheet; only the "Rows:" label has a sheet of its own.
    for (QWidget *part : tab.viewer->findChildren<QWidget *>()) {
        if (part != rowsLabel)
            QVERIFY2(part->styleSheet().isEmpty(), part->metaObject()->className());
    }
    // The label's sheet, its text colour and the tab's own sheet are kept for comparison after the
    // switch.
    const QString rowsStyle = rowsLabel->styleSheet();
    const QColor rowsColour = rowsLabel->palette().color(QPalette::WindowText);
    const QString tabStyle = tab.viewer->styleSheet();

    // Switching the theme restyles the tab: its sheet changes, and the grid and the search box
    // take the theme's colours through their palettes.
    theme->setIsDark(!dark);
    QVERIFY(tab.viewer->styleSheet() != tabStyle);
    QCOMPARE(tab.grid()->palette().color(QPalette::Base), QColor(QString(AppTheme::bgBase)));
    QCOMPARE(tab.search()->palette().color(QPalette::Text), QColor(QString(AppTheme::textPrimary)));
    QCOMPARE(rowsLabel->styleSheet(), rowsStyle); // set once when the tab is built
    QCOMPARE(rowsLabel->palette().color(QPalette::WindowText), rowsColour);
    // Switching back and restyling a second time must give exactly the first sheet again.
    theme->setIsDark(dark);
    tab.viewer->reloadTheme(); // the main window restyles its tabs a second time
    QCOMPARE(tab.viewer->styleSheet(), tabStyle);
    QCOMPARE(tab.grid()->palette().color(QPalette::Base), QColor(QString(AppTheme::bgBase)));
}

void tst_DataTableViewer::entriesOfLaterDialogs()
{
    Tab tab = open(QStringLiteral("search"));
    QVERIFY(tab.waitLoaded());
    // The window opens the export wizard of the tab's table.
    QSignalSpy exportAsked(tab.viewer.get(), &DataTableViewer::exportRequested);
    // Export Wizard emits exportRequested with the database and the table; Import Wizard emits
    // importWizardRequested; neither starts a load.
    tab.button(QStringLiteral("Export Wizard"))->click();
    QCOMPARE(exportAsked.size(), 1);
    QCOMPARE(exportAsked.first(), (QVariantList{m_db->name(), QStringLiteral("search")}));
    // The window runs the import wizard for the tab.
    QSignalSpy importRequests(tab.viewer.get(), &DataTableViewer::importWizardRequested);
    tab.button(QStringLiteral("Import Wizard"))->click();
    QCOMPARE(importRequests.size(), 1);
    QVERIFY(!tab.overlay()->isVisible());
}

// Two table tabs in one window: the window-wide keys act on the tab shown.
void tst_DataTableViewer::shortcuts()
{
    // Both tabs show the same table, so only which tab reacts tells the shortcuts apart.
    QTabWidget window;
    auto *first = new DataTableViewer(m_db->name(), QStringLiteral("search"), m_bridge.get());
    auto *second = new DataTableViewer(m_db->name(), QStringLiteral("search"), m_bridge.get());
    window.addTab(first, QStringLiteral("first"));
    window.addTab(second, QStringLiteral("second"));
    // Only the second tab is current and shown, so only its first load runs.
    window.setCurrentIndex(1);
    window.resize(900, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *overlay = second->findChild<QWidget *>("loadingOverlay");
    QTRY_VERIFY_WITH_TIMEOUT(!overlay->isVisible(), 20000);
    auto *grid = second->findChild<QTableView *>("dataTableGrid");
    auto *search = second->findChild<QLineEdit *>("dataTableSearch");
    // Only the second tab is watched, so Ctrl+R must reload that tab.
    QSignalSpy loads(second, &DataTableViewer::queryExecuted);

    grid->setFocus();
    // Ctrl+F moves the focus to the search box, and Escape there returns it to the grid.
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(search->hasFocus());
    QTest::keyClick(search, Qt::Key_Escape);
    QTRY_VERIFY(grid->hasFocus());

    // Escape in an open cell editor closes the editor without keeping its text.
    const QModelIndex cell = grid->model()->index(0, 1);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("typed"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>());
    QCOMPARE(cell.data().toString(), QStringLiteral("xaby"));

    // Ctrl+R reloads the tab that is shown, which it announces with one statement.
    QTest::keyClick(grid, Qt::Key_R, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(loads.size() == 1, 20000);
}

// An editor opened and closed without typing changes nothing, so NULL stays NULL and '' stays
// ''; a text typed and then cleared is '', saved as ''.
void tst_DataTableViewer::editorKeepsNullApartFromEmpty()
{
    Tab tab = open(QStringLiteral("edits"));
    QVERIFY(tab.waitLoaded());
    tab.viewer->activateWindow();
    QTableView *grid = tab.grid();
    // Opens the name cell's editor and commits it with Return. A null text leaves the editor as it
    // opened; an empty text clears it.
    auto closeEditor = [&](int row, const QString &text) {
        const QModelIndex cell = tab.model()->index(row, 1);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        if (!text.isNull())
            editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>());
    };
    // Rows 1 and 2 hold NULL and '' and are left untouched, so no change is recorded for either.
    closeEditor(0, QString());
    closeEditor(1, QString());
    QVERIFY(!tab.model()->hasChanges());
    // Row 3's abc is cleared to '', one modified value that is saved as ''.
    closeEditor(2, QStringLiteral(""));
    QCOMPARE(tab.model()->modifiedValues().size(), 1);
    tab.button("Apply Changes")->click();
    QVERIFY(tab.waitLoaded());
    QCOMPARE(serverRows(QStringLiteral("edits")), QStringList({"1|NULL|a", "2|''|b", "3|''|c"}));
    // The status message confirms a save that had no warnings.
    QCOMPARE(tab.messages->last().at(0).toString(), QStringLiteral("Changes saved successfully."));
}

// An editor holds a long value whole: opened and left without typing it changes and sends
// nothing, and a real edit saves all of the text. A value too long for an editor gets none, and
// the status bar says why.
void tst_DataTableViewer::editorKeepsLongValuesWhole()
{
    // 3999 repeats of ten digits plus ten closing characters make 40000 characters.
    const QString text = QStringLiteral("0123456789").repeated(3999) + QStringLiteral("the end!!!");
    QCOMPARE(text.size(), 40000);
    // b holds 5000 repeats of 4 bytes, 20000 bytes, which the editor shows as 0x and 40000 hex
    // digits, 40002 characters. l is one character over kCellEditorLimit.
    QVERIFY(m_db->exec(
        QStringLiteral("CREATE OR REPLACE TABLE longs (id INT PRIMARY KEY, t TEXT, b BLOB, "
                       "s VARCHAR(10), l MEDIUMTEXT); INSERT INTO longs VALUES (1, '%1', "
                       "REPEAT(X'00FF4142', 5000), 'short', REPEAT('x', %2))")
            .arg(text)
            .arg(kCellEditorLimit + 1)));
    // Lengths and MD5 sums of every column, read on another connection before and after, show
    // whether anything was written.
    const QString stored = QStringLiteral("SELECT CONCAT_WS('|', LENGTH(t), MD5(t), LENGTH(b), "
                                          "MD5(b), s, LENGTH(l)) FROM longs");
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, m_db->name()));
    const QVariant before = observer.executeScalar(stored);
    QVERIFY(before.toString().startsWith(QStringLiteral("40000|")));

    // The server's statement log per connection lets the test show that Apply sent nothing.
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    Tab tab = open(QStringLiteral("longs"));
    QVERIFY(tab.waitLoaded());
    tab.viewer->activateWindow();
    QTableView *grid = tab.grid();
    const qsizetype sentBefore = queryLog.statementsOf(m_bridge->serverConnectionId()).size();
    QVERIFY(sentBefore > 0); // the page's SELECT
    // F2 opens the editor as a user would; a null result means no editor opened.
    auto openEditor = [&](int column) -> QLineEdit * {
        grid->setCurrentIndex(tab.model()->index(0, column));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        return grid->viewport()->findChild<QLineEdit *>();
    };
    // Left with Enter, and by a click on another cell.
    for (const auto &[column, length] : {std::pair(1, 40000), std::pair(2, 40002)}) {
        // t and b are each opened with their full length and left with Return.
        QLineEdit *editor = openEditor(column);
        QVERIFY(editor);
        QCOMPARE(editor->text().size(), length);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>());
    }
    // s, the short VARCHAR, is opened and then left by a click on cell (0, 0).
    QVERIFY(openEditor(3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(tab.model()->index(0, 0)).center());
    QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>());
    QVERIFY(!tab.model()->hasChanges());

    // l is over the limit, so no editor opens and the status message gives its length.
    QVERIFY(!openEditor(4));
    QVERIFY(tab.messages->last().at(0).toString().startsWith(
        QStringLiteral("This value is too long to edit in the grid: its text has %1 characters")
            .arg(kCellEditorLimit + 1)));
    QVERIFY(!tab.model()->hasChanges());

    tab.button("Apply Changes")->click();
    QVERIFY(tab.waitLoaded());
    // Apply with no changes sends no statement on the tab's connection, and the stored sums stay
    // the same.
    QCOMPARE(queryLog.statementsOf(m_bridge->serverConnectionId()).mid(sentBefore), QStringList());
    QCOMPARE(observer.executeScalar(stored), before);

    QLineEdit *editor = openEditor(1);
    QVERIFY(editor);
    // The cursor goes to the end without a selection, so +1 is appended and the whole
    // 40002-character text is saved.
    editor->end(false);
    QTest::keyClicks(editor, QStringLiteral("+1"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>());
    QCOMPARE(tab.model()->modifiedValues().size(), 1);
    tab.button("Apply Changes")->click();
    QVERIFY(tab.waitLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(!tab.model()->hasChanges(), 20000);
    QCOMPARE(observer.executeScalar(QStringLiteral("SELECT t FROM longs")).toString(),
             text + QStringLiteral("+1"));
}

// Hexadecimal typed into a NULL cell or a new row's cell of a BLOB column, or pasted into a
// VARBINARY column that holds only NULLs, reaches the server as bytes; a text column keeps it.
void tst_DataTableViewer::binaryColumnsSaveBytesFromNullCells()
{
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE bins (id INT AUTO_INCREMENT PRIMARY KEY, b BLOB, vb VARBINARY(8), "
        "t VARCHAR(10)); INSERT INTO bins VALUES (1, NULL, NULL, NULL), (2, NULL, NULL, NULL)")));
    Tab tab = open(QStringLiteral("bins"));
    QVERIFY(tab.waitLoaded());
    tab.viewer->activateWindow();
    QTableView *grid = tab.grid();
    // Types 0xCAFE into a cell and commits it with Return.
    auto type = [&](int row, int column) {
        const QModelIndex cell = tab.model()->index(row, column);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("0xCAFE"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>());
    };
    // Row 1's NULL BLOB and its VARCHAR both get 0xCAFE; the third call fills the BLOB of the
    // added row 3.
    type(0, 1);
    type(0, 3);
    tab.button("Add Row")->click();
    type(2, 1);
    QApplication::clipboard()->setText(QStringLiteral("0xBEEF"));
    // Column vb is selected from row 1 to the new row 3, and the Paste chosen below fills each
    // selected cell with 0xBEEF.
    grid->selectionModel()->select(
        QItemSelection(tab.model()->index(0, 2), tab.model()->index(2, 2)),
        QItemSelectionModel::ClearAndSelect);
    m_prompts->menuChoices = {QStringLiteral("Paste")};
    // The context menu is requested at a cell inside the selection, and its Paste entry is chosen.
    emit grid->customContextMenuRequested(grid->visualRect(tab.model()->index(1, 2)).center());
    tab.button("Apply Changes")->click();
    QVERIFY(tab.waitLoaded());
    QTRY_VERIFY(!tab.model()->hasChanges());

    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, m_db->name()));
    QStringList rows;
    for (const QList<QVariant> &row :
         observer
             .executeNativeQuerySync(
                 QStringLiteral("SELECT id, HEX(b), HEX(vb), QUOTE(t) FROM bins ORDER BY id"))
             .rows)
        rows.append(row[0].toString() + u'|' + row[1].toString() + u'|' + row[2].toString() + u'|' +
                    row[3].toString());
    // HEX shows the saved bytes CAFE and BEEF, while t keeps the typed text, quoted. Row 2's
    // untouched BLOB stays NULL, which comes through as an empty field.
    QCOMPARE(rows, QStringList({"1|CAFE|BEEF|'0xCAFE'", "2||BEEF|NULL", "3|CAFE|BEEF|NULL"}));
}

void tst_DataTableViewer::applyAndCtrlSSave()
{
    Tab tab = open(QStringLiteral("edits"));
    QVERIFY(tab.waitLoaded());
    // Watches tableMetadataChanged across the saves below.
    QSignalSpy metadata(tab.viewer.get(), &DataTableViewer::tableMetadataChanged);
    tab.model()->setData(tab.model()->index(0, 2), QStringLiteral("edited"));
    tab.button("Add Row")->click();
    tab.model()->setData(tab.model()->index(3, 1), QStringLiteral("added"));
    // Apply shows the overlay with Saving changes... at once, before the event loop runs.
    tab.button("Apply Changes")->click();
    QVERIFY(tab.overlay()->isVisible());
    QCOMPARE(tab.overlayText(), QStringLiteral("Saving changes..."));
    QVERIFY(tab.waitLoaded());
    // Rows were added: the page is read again and shows the new row with its number.
    QTRY_COMPARE_WITH_TIMEOUT(tab.model()->rowCount(), 4, 20000);
    QVERIFY(!tab.model()->hasChanges());
    // The added row got id 4 from AUTO_INCREMENT and note d from its default.
    QCOMPARE(tab.cell(3, 0), QStringLiteral("4"));
    // The save with an insert emits tableMetadataChanged once.
    QCOMPARE(metadata.size(), 1);
    QCOMPARE(serverRows(QStringLiteral("edits")),
             QStringList({"1|NULL|edited", "2|''|b", "3|'abc'|c", "4|'added'|d"}));

    tab.model()->setData(tab.model()->index(1, 2), QStringLiteral("by key"));
    tab.grid()->setFocus();
    // Ctrl+S saves as Apply does. An update alone reloads nothing, so the statement count stays at
    // one.
    QTest::keyClick(tab.grid(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(tab.waitLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(!tab.model()->hasChanges(), 20000);
    QCOMPARE(serverRows(QStringLiteral("edits")).at(1), QStringLiteral("2|''|by key"));
    QCOMPARE(tab.statements->size(), 1); // only the reload after the insert
}

// Once a save has committed, the rows it updated show what the server stored, read again in
// place: a DECIMAL rounded to its scale, also in a row whose key was changed, which stays where
// it is. A row whose key the server stored otherwise than typed is found by reading the page.
void tst_DataTableViewer::applyShowsWhatTheServerStored()
{
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE amounts (id INT PRIMARY KEY, "
                                      "amount DECIMAL(10,2), f FLOAT);"
                                      "INSERT INTO amounts VALUES (1, 1, 0.5), (2, 2, 0.5), "
                                      "(3, 3, 0.5)")));
    Tab tab = open(QStringLiteral("amounts"));
    QVERIFY(tab.waitLoaded());
    tab.statements->clear();
    EditableSqlModel *model = tab.model();
    // Edits row 1's amount, and row 2's key, amount and float. DECIMAL(10,2) stores 12.345 as
    // 12.35 and 1.005 as 1.01, and the float 1.23456789 comes back as 1.2345679.
    model->setData(model->index(0, 1), QStringLiteral("12.345"));
    model->setData(model->index(1, 0), QStringLiteral("20"));
    model->setData(model->index(1, 1), QStringLiteral("1.005"));
    model->setData(model->index(1, 2), QStringLiteral("1.23456789"));
    tab.button("Apply Changes")->click();
    QVERIFY(tab.waitLoaded());
    // No dialog was shown.
    QCOMPARE(m_prompts->log, QStringList());
    QVERIFY(!model->hasChanges());
    QCOMPARE(QStringList({tab.cell(0, 0), tab.cell(0, 1), tab.cell(1, 0), tab.cell(1, 1),
                          tab.cell(1, 2), tab.cell(2, 0)}),
             QStringList({"1", "12.35", "20", "1.01", "1.2345679", "3"}));
    QCOMPARE(tab.statements->size(), 0); // read in place, not by a page load

    // A key typed as 30.0 is stored as 30, unlike what was typed, so the tab finds the row by
    // reading the page, which is one announced statement. 0.999 is stored as 1.00.
    model->setData(model->index(2, 0), QStringLiteral("30.0"));
    model->setData(model->index(2, 1), QStringLiteral("0.999"));
    tab.button("Apply Changes")->click();
    QVERIFY(tab.waitLoaded());
    QTRY_COMPARE_WITH_TIMEOUT(tab.statements->size(), 1, 20000);
    QVERIFY(tab.waitLoaded());
    QCOMPARE(QStringList({tab.cell(2, 0), tab.cell(2, 1)}), QStringList({"30", "1.00"}));
}

using CellEdits = QList<std::tuple<int, int, QString>>; // row, column, text typed

void tst_DataTableViewer::applyNamesTheServersWarnings_data()
{
    // Each row lists the cell edits, the number of rows added before them, the status message
    // expected, and the name column afterwards.
    QTest::addColumn<CellEdits>("edits");
    QTest::addColumn<int>("newRows"); // added before the edits, which may fill them
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("names"); // the name column once saved

    // The common start of every message about values the server changed.
    const QString warned = QStringLiteral("Changes saved, but the server changed ");
    QTest::newRow("clean") << CellEdits{{0, 1, "ok"}} << 0
                           << QStringLiteral("Changes saved successfully.")
                           << QStringList({"ok", "b", "c"});
    // VARCHAR(5) keeps abcde of abcdefgh with one warning, named by the grid's row 2 and the
    // column.
    QTest::newRow("text_too_long")
        << CellEdits{{1, 1, "abcdefgh"}} << 0
        << warned + "a value (1 warning): row 2, column name: Data truncated for column 'name'."
        << QStringList({"a", "abcde", "c"});
    // Named in the order sent, as many as one line has room for; a new row makes the page load
    // again, which may show the rows elsewhere, so they are named by their keys; and the message
    // outlasts that load's own.
    QTest::newRow("many_and_a_new_row")
        << CellEdits{{0, 2, "300"}, {2, 3, "1.25"}, {3, 1, "too long"}, {3, 2, "-999"}} << 1
        << warned + "values (4 warnings): row with id = 1, column n: Out of range value for "
                    "column 'n'; and 3 more."
        << QStringList({"a", "b", "c", "too l"});
}

// A server in a lax mode stores a value that does not fit as another and only warns: the save
// still commits, and says so with the warnings, naming the grid's row (the server's "at row 1"
// is the row within its statement) and the column. A clean save asks for no warnings.
void tst_DataTableViewer::applyNamesTheServersWarnings()
{
    QFETCH(CellEdits, edits);
    QFETCH(int, newRows);
    QFETCH(QString, message);
    QFETCH(QStringList, names);

    // lax has a five-character name, a TINYINT and a DECIMAL(5,1), so values can overflow in
    // several ways.
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE OR REPLACE TABLE lax (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(5), "
        "n TINYINT, amount DECIMAL(5,1)); INSERT INTO lax VALUES (1, 'a', 1, 1), (2, 'b', 2, 2), "
        "(3, 'c', 3, 3)")));
    DatabaseBridge laxSession;
    QVERIFY(TestDatabase::connect(laxSession));
    // An empty sql_mode makes the server store values that do not fit as something else, warning
    // instead of failing.
    QVERIFY(laxSession.executeUpdateSync(QStringLiteral("SET SESSION sql_mode = ''"), {}));
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    // The tab runs on the lax session.
    Tab tab = open(QStringLiteral("lax"), &laxSession);
    QVERIFY(tab.waitLoaded());
    // The window's message line, which also shows every statement of the tab and its connection.
    QStatusBar messageLine;
    // Wires the tab's signals into the message line the way the window does, so later messages
    // would show over a lasting one.
    connect(tab.viewer.get(), &DataTableViewer::statusMessage, &messageLine,
            &QStatusBar::showMessage);
    connect(tab.viewer.get(), &DataTableViewer::queryExecuted, &messageLine,
            [&messageLine](const QString &sql) { messageLine.showMessage("[SQL]: " + sql); });
    connect(&laxSession, &DatabaseBridge::queryExecuted, &messageLine,
            [&](const QString &sql) { messageLine.showMessage("[System SQL]: " + sql); });
    EditableSqlModel *model = tab.model();
    // New rows are added first, so the edits can address row 3.
    for (int i = 0; i < newRows; ++i)
        tab.button("Add Row")->click();
    for (const auto &[row, column, text] : edits)
        QVERIFY(model->setData(model->index(row, column), text));
    // Statements sent before Apply are left out of the SHOW WARNINGS check.
    const qsizetype sentBefore = queryLog.statementsOf(laxSession.serverConnectionId()).size();

    tab.button("Apply Changes")->click();
    QVERIFY(tab.waitLoaded());
    // Waits until no changes remain and the page, reloaded after an insert, has the expected
    // number of rows.
    QTRY_VERIFY_WITH_TIMEOUT(!model->hasChanges() && model->rowCount() == names.size(), 20000);
    QVERIFY(tab.waitLoaded());
    QCOMPARE(m_prompts->log, QStringList());
    QCOMPARE(tab.messages->last().at(0).toString(), message);
    if (tab.messages->last().at(1).toInt() == 0) // meant to stay until another message comes
        QCOMPARE(messageLine.currentMessage(), message);
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown.append(tab.cell(row, 1));
    QCOMPARE(shown, names);
    // A clean save must not ask the server for its warnings.
    if (QTest::currentDataTag() == QByteArrayLiteral("clean"))
        QCOMPARE(queryLog.statementsOf(laxSession.serverConnectionId())
                     .mid(sentBefore)
                     .filter(QStringLiteral("SHOW WARNINGS")),
                 QStringList());
}

// Save in the reload question saves first and pages on once the save went through.
void tst_DataTableViewer::reloadCanSaveFirst()
{
    // 60 rows at 50 a page make two pages.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE paged (id INT PRIMARY KEY, v INT);"
                                      "INSERT INTO paged SELECT seq, seq FROM seq_1_to_60")));
    Tab tab = open(QStringLiteral("paged"));
    QVERIFY(tab.waitLoaded());
    tab.pageSizes()->setCurrentText(QStringLiteral("50"));
    QVERIFY(tab.waitLoaded());
    tab.model()->setData(tab.model()->index(0, 1), QStringLiteral("100"));
    // Save in the question saves first, then pages on.
    m_prompts->questionAnswers = {QMessageBox::Save};
    tab.button("Next Page")->click();
    QCOMPARE(m_prompts->entries(QStringLiteral("question")), QStringList({kUnsavedQuestion}));
    QTRY_COMPARE_WITH_TIMEOUT(tab.pageBox(), QStringLiteral("2"), 20000);
    QVERIFY(tab.waitLoaded());
    // Page 2 at 50 rows a page starts with id 51.
    QCOMPARE(tab.cell(0, 0), QStringLiteral("51"));
    QVERIFY(!tab.model()->hasChanges());
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, m_db->name()));
    // The other connection sees the saved 100 in row 1.
    QCOMPARE(observer.executeScalar(QStringLiteral("SELECT v FROM paged WHERE id = 1")).toInt(),
             100);

    // A save that fails keeps the page and the edit.
    tab.model()->setData(tab.model()->index(0, 0), QStringLiteral("1")); // a key that exists
    m_prompts->questionAnswers = {QMessageBox::Save};
    tab.button("Previous Page")->click();
    // The failed save shows a critical dialog; the tab stays on page 2 with the edit still in
    // place.
    QTRY_VERIFY_WITH_TIMEOUT(!m_prompts->entries(QStringLiteral("critical")).isEmpty(), 20000);
    QVERIFY(tab.waitLoaded());
    QCOMPARE(tab.pageBox(), QStringLiteral("2"));
    QCOMPARE(tab.cell(0, 0), QStringLiteral("1"));
}

void tst_DataTableViewer::deleteSelectedRowButton()
{
    Tab tab = open(QStringLiteral("edits"));
    QVERIFY(tab.waitLoaded());
    // Row 2 of edits is selected, and Yes confirms the deletion.
    tab.grid()->selectRow(1);
    m_prompts->questionAnswers = {QMessageBox::Yes};
    tab.button("Delete Selected Row")->click();
    QCOMPARE(m_prompts->entries(QStringLiteral("question")),
             QStringList({"Confirm Delete|Are you sure you want to delete 1 record?"}));
    QVERIFY(tab.waitLoaded());
    QTRY_COMPARE_WITH_TIMEOUT(tab.model()->rowCount(), 2, 20000);
    // Only row 2 is gone on the server, and the status message counts one record.
    QCOMPARE(serverRows(QStringLiteral("edits")), QStringList({"1|NULL|a", "3|'abc'|c"}));
    QCOMPARE(tab.messages->last().at(0).toString(), QStringLiteral("1 record deleted."));

    // Some cells of a row: cleared to NULL, nothing asked or sent.
    tab.grid()->selectionModel()->select(tab.model()->index(1, 1),
                                         QItemSelectionModel::ClearAndSelect);
    // With a single cell selected, the button clears that cell to NULL as a pending change instead
    // of deleting; no second question is asked.
    tab.button("Delete Selected Row")->click();
    QCOMPARE(m_prompts->entries(QStringLiteral("question")).size(), 1);
    QCOMPARE(tab.cell(1, 1), QStringLiteral("(null)"));
    QCOMPARE(tab.model()->modifiedValues().size(), 1);
}

void tst_DataTableViewer::contextMenu()
{
    Tab tab = open(QStringLiteral("edits"));
    QVERIFY(tab.waitLoaded());
    const QModelIndex cell = tab.model()->index(2, 1);
    const QPoint inside = tab.grid()->visualRect(cell).center();
    // Emitting the grid's signal opens the context menu at a point inside row 3's name cell, and
    // ScriptedPrompts records its entries.
    emit tab.grid()->customContextMenuRequested(inside);
    QCOMPARE(m_prompts->lastMenuEntries,
             QStringList({"Copy", "Copy Field Name", "Paste", "", "Refresh", "", "Delete Record",
                          "", "Truncate Table", "Import Wizard"}));

    // Copy Field Name puts the column's name on the clipboard.
    m_prompts->menuChoices = {QStringLiteral("Copy Field Name")};
    emit tab.grid()->customContextMenuRequested(inside);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("name"));
    QApplication::clipboard()->clear();
    m_prompts->menuChoices = {QStringLiteral("Copy Field Name")};
    // With no cell under the menu, Copy Field Name copies nothing.
    tab.viewer->showTableContextMenu(QPoint(), QModelIndex()); // outside any cell
    QCOMPARE(QApplication::clipboard()->text(), QString());

    tab.grid()->setCurrentIndex(cell);
    // Copy takes the current cell's value.
    m_prompts->menuChoices = {QStringLiteral("Copy")};
    emit tab.grid()->customContextMenuRequested(inside);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));

    QSignalSpy importRequests(tab.viewer.get(), &DataTableViewer::importWizardRequested);
    m_prompts->menuChoices = {QStringLiteral("Import Wizard")};
    emit tab.grid()->customContextMenuRequested(inside);
    QCOMPARE(importRequests.size(), 1);

    // Truncate Table, confirmed with Yes, empties the table and reloads it, which is one announced
    // statement.
    m_prompts->menuChoices = {QStringLiteral("Truncate Table")};
    m_prompts->questionAnswers = {QMessageBox::Yes};
    emit tab.grid()->customContextMenuRequested(inside);
    QVERIFY(tab.waitLoaded());
    QTRY_COMPARE_WITH_TIMEOUT(tab.statements->size(), 1, 20000);
    QVERIFY(tab.waitLoaded());
    QCOMPARE(serverRows(QStringLiteral("edits")), QStringList());
    QCOMPARE(tab.model()->rowCount(), 1); // the empty table's new row
}

void tst_DataTableViewer::rowHeaderMenuTargets()
{
    Tab tab = open(QStringLiteral("search"));
    QVERIFY(tab.waitLoaded());
    QHeaderView *rows = tab.grid()->verticalHeader();
    // Right-clicks 5 pixels into the row's header section, or near the header's bottom for a row
    // past the end. The null choice leaves the menu without picking an entry.
    auto rightClickRow = [&](int row) {
        m_prompts->menuChoices = {QString()};
        const int y = row < tab.model()->rowCount() ? rows->sectionViewportPosition(row) + 5
                                                    : rows->height() - 2;
        emit rows->customContextMenuRequested(QPoint(5, y));
    };
    tab.grid()->setCurrentIndex(tab.model()->index(0, 1));
    // A right click on a row header moves the current cell to that row and keeps the column, here
    // 1.
    rightClickRow(2);
    QCOMPARE(tab.grid()->currentIndex(), tab.model()->index(2, 1));
    QCOMPARE(m_prompts->entries(QStringLiteral("execMenu")).size(), 1);
    tab.grid()->setCurrentIndex(QModelIndex());
    // With no current cell, the row's first column becomes current.
    rightClickRow(3);
    QCOMPARE(tab.grid()->currentIndex(), tab.model()->index(3, 0));
    rightClickRow(10); // below the last row
    // The three right clicks opened two menus in all.
    QCOMPARE(m_prompts->entries(QStringLiteral("execMenu")).size(), 2);
}

// The window runs the dump: the tab hands it the connection, its database and its table.
void tst_DataTableViewer::dumpButtonAsksForTheDumpOfItsTable()
{
    Tab tab = open(QStringLiteral("search"));
    QVERIFY(tab.waitLoaded());
    QSignalSpy requests(tab.viewer.get(), &DataTableViewer::dumpRequested);
    // Dump SQL File emits dumpRequested with the connection's profile, the database and the table,
    // and asks for no file name itself.
    tab.button("Dump SQL File")->click();
    QCOMPARE(requests.size(), 1);
    const auto profile = requests.first().at(0).value<ConnectionInfo>();
    QCOMPARE(profile.host, m_bridge->connectionInfo().host);
    QCOMPARE(profile.port, m_bridge->connectionInfo().port);
    QCOMPARE(profile.username, m_bridge->connectionInfo().username);
    QCOMPARE(requests.first().at(1).toString(), m_db->name());
    QCOMPARE(requests.first().at(2).toString(), QStringLiteral("search"));
    QVERIFY(m_prompts->entries(QStringLiteral("getSaveFileName")).isEmpty());
}

// QTEST_MAIN creates a QApplication, which the widgets, the clipboard and the focus checks need.
QTEST_MAIN(tst_DataTableViewer)
#include "tst_DataTableViewer.moc"
