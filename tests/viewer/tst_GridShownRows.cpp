// The data grid acts on the rows it shows. With the search filter hiding a row between two shown
// ones, typing, pasting, copying, clearing and deleting leave the hidden row alone and the delete
// question counts the rows shown; a right-click on a row number acts on that row as a left click
// selects it. The server and its general log are the judges.
#include "DataTableViewer.h"
#include "EditableSqlModel.h"
#include "GridTab.h"

#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWindow>

namespace {

// The statements that change rows among `statements`.
QStringList writes(const QStringList &statements)
{
    // Matching is case-sensitive and needs the verb's trailing space, so a lowercase "update" or a
    // SELECT is never kept. The three verbs start with different letters, so each statement is
    // appended at most once. For example, {"SELECT 1", "UPDATE t SET a = 1"} yields only the
    // UPDATE, and order is kept.
    QStringList found;
    for (const QString &statement : statements) {
        for (const char *verb : {"UPDATE ", "DELETE ", "INSERT "}) {
            if (statement.startsWith(QLatin1String(verb)))
                found.append(statement);
        }
    }
    return found;
}

// A click of the user's mouse, through the window as the system delivers it.
void click(QWidget *widget, const QPoint &at, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The click goes to the top-level QWindow at the widget point mapped into window coordinates.
    // The window's own dispatch then delivers it to whatever child lies under that point, as a
    // real click would, rather than posting it straight to `widget`.
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), button, modifiers, widget->mapTo(window, at));
}

void clickCell(QTableView *grid, int row, int column,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // visualRect is in viewport coordinates, which is why the click is sent to the grid's viewport
    // and not to the view itself.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    click(grid->viewport(), cell.center(), Qt::LeftButton, modifiers);
}

// The middle of a row's number, in the vertical header's viewport coordinates: half the header's
// width across, and the section's position plus half its height down. A section at 30 with height
// 24 gives y = 42.
QPoint rowNumberPoint(const QTableView *grid, int row)
{
    const QHeaderView *rows = grid->verticalHeader();
    return QPoint(rows->width() / 2,
                  rows->sectionViewportPosition(row) + rows->sectionSize(row) / 2);
}

void clickRowNumber(QTableView *grid, int row, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The header's viewport is the target because sectionViewportPosition measures from it.
    click(grid->verticalHeader()->viewport(), rowNumberPoint(grid, row), button, modifiers);
}

} // namespace

// Each test opens a grid tab over a freshly rebuilt table and drives it with synthetic mouse and
// key events. It then saves and compares two things with its data row: the row-changing statements
// that the server's general log records for the bridge's connection, and the table's final
// contents.
class tst_GridShownRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filterHiddenRowIsLeftAlone_data();
    void filterHiddenRowIsLeftAlone();
    void rowNumberMenuActsOnItsRow_data();
    void rowNumberMenuActsOnItsRow();
    void downAddsARowBelowTheLastRowShownOnly_data();
    void downAddsARowBelowTheLastRowShownOnly();

private:
    // A tab over a fresh `shown` table: (1, keep, 1), (2, hide, 2), (3, keep, 3).
    std::unique_ptr<GridTab> openTab();
    QStringList serverRows() const;
    QStringList sentSince(qsizetype before) const;
    QStringList expectedStatements(const QStringList &statements) const;

    // The database, bridge and query log are made once per run in initTestCase and outlive every
    // tab. Each tab shares the one bridge, whose server connection id picks its statements out of
    // the log.
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<DatabaseBridge> m_bridge;
    // Made fresh by init before each data row and dropped by cleanup, so scripted answers, menu
    // choices and recorded prompts never carry from one row to the next.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<ServerQueryLog> m_queryLog;
};

// A failed QVERIFY here stops the whole run before any test function starts.
void tst_GridShownRows::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("shownrows"));
    QVERIFY(m_db->isValid());
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
    m_queryLog = std::make_unique<ServerQueryLog>();
    QVERIFY(m_queryLog->isValid());
}

void tst_GridShownRows::init()
{
    m_prompts = std::make_unique<ScriptedPrompts>();
    // Cleared so that text left by an earlier copy or paste row cannot satisfy a later comparison
    // of the clipboard.
    QApplication::clipboard()->clear();
}

void tst_GridShownRows::cleanup()
{
    m_prompts.reset();
}

// Rebuilds the table with fixed ids on every call, so each row starts from the same three rows and
// the next AUTO_INCREMENT id is 4, as "4|P3|NULL" and "4|NULL|NULL" expect. Returns null on any
// failure, which callers QVERIFY. It waits for the window to be active so that synthetic clicks
// reach it.
std::unique_ptr<GridTab> tst_GridShownRows::openTab()
{
    if (!m_db->exec(QStringLiteral(
            "CREATE OR REPLACE TABLE shown (id INT AUTO_INCREMENT PRIMARY KEY, t VARCHAR(10) NULL, "
            "n INT NULL);"
            "INSERT INTO shown VALUES (1, 'keep', 1), (2, 'hide', 2), (3, 'keep', 3)")))
        return nullptr;
    auto tab = std::make_unique<GridTab>(m_db->name(), QStringLiteral("shown"), m_bridge.get());
    if (!QTest::qWaitForWindowActive(&tab->viewer()) || !tab->waitIdle())
        return nullptr;
    return tab;
}

QStringList tst_GridShownRows::serverRows() const
{
    // IFNULL turns a NULL into the text 'NULL', so an empty column can be named in the expected
    // rows.
    return serverTableRows(m_db->name(), QStringLiteral("shown"),
                           QStringLiteral("id, IFNULL(t, 'NULL'), IFNULL(n, 'NULL')"));
}

QStringList tst_GridShownRows::sentSince(qsizetype before) const
{
    // mid(before) drops the statements already logged when the count was taken, leaving those the
    // action and the save sent.
    return m_queryLog->statementsOf(m_bridge->serverConnectionId()).mid(before);
}

QStringList tst_GridShownRows::expectedStatements(const QStringList &statements) const
{
    QStringList expected;
    // arg fills the lowest placeholder left in each template, which is always %1, with the
    // database name.
    for (const QString &statement : statements)
        expected.append(statement.arg(m_db->name()));
    return expected;
}

void tst_GridShownRows::filterHiddenRowIsLeftAlone_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QStringList>("asked");  // the questions, "title|text"
    QTest::addColumn<QString>("copied");     // the clipboard's text afterwards
    QTest::addColumn<QStringList>("sent");   // the statements that change rows, %1 the database
    QTest::addColumn<QStringList>("stored"); // id|t|n after Apply

    const QString hidden = QStringLiteral("2|hide|2");
    // update.arg("%1", "`n` = '5'", "1") puts the text "%1" back in place of %1, the assignment in
    // place of %2 and the id in place of %3. That gives "UPDATE `%1`.`shown` SET `n` = '5' WHERE
    // `id` = '1'", whose %1 expectedStatements later fills.
    const QString update = QStringLiteral("UPDATE `%1`.`shown` SET %2 WHERE `id` = '%3'");
    // The two deletes are expected last row first: id 3, then id 1. The hidden id 2 is never
    // named.
    const QStringList deleted{"DELETE FROM `%1`.`shown` WHERE `id` = '3'",
                              "DELETE FROM `%1`.`shown` WHERE `id` = '1'"};
    // The count is two, the rows shown, although the Shift selection spans three rows.
    const QStringList twoRecords{"Confirm Delete|Are you sure you want to delete 2 records?"};
    QTest::newRow("typing_into_cells_of_two_rows")
        << "typing" << QStringList() << QString()
        << QStringList{update.arg("%1", "`n` = '5'", "1"), update.arg("%1", "`n` = '5'", "3")}
        << QStringList{"1|keep|5", hidden, "3|keep|5"};
    // The third line runs past the last row, which adds one.
    QTest::newRow("paste_of_three_lines")
        << "paste" << QStringList() << QString()
        << QStringList{update.arg("%1", "`t` = 'P1'", "1"), update.arg("%1", "`t` = 'P2'", "3"),
                       "INSERT INTO `%1`.`shown` (`id`, `t`) VALUES (NULL, 'P3')"}
        << QStringList{"1|P1|1", hidden, "3|P2|3", "4|P3|NULL"};
    // The selection covers columns 1 and 2 of rows 0 to 2. With the hidden row left out, the copy
    // holds two tab-separated lines and writes nothing.
    QTest::newRow("copy") << "copy" << QStringList() << "keep\t1\nkeep\t3" << QStringList()
                          << QStringList{"1|keep|1", hidden, "3|keep|3"};
    QTest::newRow("delete_key_on_cells")
        << "delete_cells" << QStringList() << QString()
        << QStringList{update.arg("%1", "`n` = NULL", "1"), update.arg("%1", "`n` = NULL", "3")}
        << QStringList{"1|keep|NULL", hidden, "3|keep|NULL"};
    QTest::newRow("delete_key_on_rows")
        << "delete_rows" << twoRecords << QString() << deleted << QStringList{hidden};
    QTest::newRow("delete_selected_row_button")
        << "button" << twoRecords << QString() << deleted << QStringList{hidden};
    QTest::newRow("delete_record_menu")
        << "menu" << twoRecords << QString() << deleted << QStringList{hidden};
    QTest::newRow("select_all_and_delete")
        << "select_all" << twoRecords << QString() << deleted << QStringList{hidden};
    // The cell clicked before the filter hid its row stays the current one.
    QTest::newRow("typing_into_the_current_cell_of_a_hidden_row")
        << "typing_hidden_current" << QStringList() << QString() << QStringList()
        << QStringList{"1|keep|1", hidden, "3|keep|3"};
    // A plain click selects id 3's cell first, and the Ctrl+click adds the hidden cell without
    // clearing it, so typing changes id 3 only.
    QTest::newRow("typing_with_the_current_cell_hidden_and_a_shown_cell_selected")
        << "typing_hidden_current_shown_selected" << QStringList() << QString()
        << QStringList{update.arg("%1", "`n` = '5'", "3")}
        << QStringList{"1|keep|1", hidden, "3|keep|5"};
    QTest::newRow("delete_key_on_the_current_cell_of_a_hidden_row")
        << "delete_hidden_current" << QStringList() << QString() << QStringList()
        << QStringList{"1|keep|1", hidden, "3|keep|3"};
}

// Row 2 (hide) is hidden by the filter "keep" between rows 1 and 3, which are selected as a user
// selects them: a click on the first, a Shift+click on the second, which spans the hidden row.
void tst_GridShownRows::filterHiddenRowIsLeftAlone()
{
    QFETCH(QString, road);
    QFETCH(QStringList, asked);
    QFETCH(QString, copied);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, stored);
    const std::unique_ptr<GridTab> tab = openTab();
    QVERIFY(tab);
    QTableView *grid = tab->grid();
    auto *search = tab->viewer().findChild<QLineEdit *>(QStringLiteral("dataTableSearch"));
    // For the hidden_current roads, a Ctrl+click on row 1, column 2 makes that cell current before
    // the filter hides it. The shown_selected variant first clicks row 2, column 2 so that cell
    // stays selected.
    if (road.contains(QLatin1String("hidden_current"))) {
        if (road.endsWith(QLatin1String("shown_selected")))
            clickCell(grid, 2, 2);
        clickCell(grid, 1, 2, Qt::ControlModifier);
    }
    // The click gives the search box focus, so the typed text lands there and the filter takes
    // effect.
    click(search, search->rect().center());
    QTest::keyClicks(search, QStringLiteral("keep"));
    QVERIFY(grid->isRowHidden(1));
    QVERIFY(!grid->isRowHidden(0) && !grid->isRowHidden(2));
    // Taken after filtering and before the action, so only the action and the save count as sent.
    const qsizetype before = m_queryLog->statementsOf(m_bridge->serverConnectionId()).size();

    // A click on row 0 and a Shift+click on row 2 of one column, a range that spans the hidden row
    // 1.
    const auto selectColumn = [grid](int column) {
        clickCell(grid, 0, column);
        clickCell(grid, 2, column, Qt::ShiftModifier);
    };
    const auto selectRows = [grid] {
        clickRowNumber(grid, 0);
        clickRowNumber(grid, 2, Qt::LeftButton, Qt::ShiftModifier);
    };
    // One Yes is queued on every road. Roads that ask nothing leave it unused, and their `asked`
    // is empty.
    m_prompts->questionAnswers = {QMessageBox::Yes};
    if (road == QLatin1String("typing")) {
        selectColumn(2);
        QTest::keyClick(grid, Qt::Key_5);
        QTRY_VERIFY(tab->editor());
        QTest::keyClick(tab->editor(), Qt::Key_Return);
        QTRY_VERIFY(!tab->editor());
    } else if (road == QLatin1String("paste")) {
        QApplication::clipboard()->setText(QStringLiteral("P1\nP2\nP3"));
        clickCell(grid, 0, 1);
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    } else if (road == QLatin1String("copy")) {
        clickCell(grid, 0, 1);
        clickCell(grid, 2, 2, Qt::ShiftModifier);
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    } else if (road == QLatin1String("delete_cells")) {
        selectColumn(2);
        QTest::keyClick(grid, Qt::Key_Delete);
    } else if (road == QLatin1String("delete_rows")) {
        selectRows();
        QTest::keyClick(grid, Qt::Key_Delete);
    } else if (road == QLatin1String("button")) {
        selectRows();
        tab->button(QStringLiteral("Delete Selected Row"))->click();
    } else if (road == QLatin1String("menu")) {
        selectRows();
        // The right-click lands on row 0, which is already inside the selected rows, and the
        // scripted menu answers "Delete Record".
        m_prompts->menuChoices = {QStringLiteral("Delete Record")};
        click(grid->viewport(), grid->visualRect(tab->model()->index(0, 1)).center(),
              Qt::RightButton);
    } else if (road == QLatin1String("select_all")) {
        clickCell(grid, 0, 1);
        // Ctrl+A selects every row, the hidden one too, yet the expected question still counts two
        // records.
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_Delete);
    } else {
        // Escape in the search box takes the focus back to the grid.
        QTest::keyClick(search, Qt::Key_Escape);
        QTRY_VERIFY(grid->hasFocus());
        // The current cell is still the hidden row 1, column 2, as set before filtering.
        QCOMPARE(grid->currentIndex(), tab->model()->index(1, 2));
        if (road.startsWith(QLatin1String("typing"))) {
            QTest::keyClick(grid, Qt::Key_5);
            // Return is sent only if an editor opened. Either way nothing may be written, so
            // `sent` is empty.
            if (QLineEdit *editor = tab->editor())
                QTest::keyClick(editor, Qt::Key_Return);
        } else {
            QTest::keyClick(grid, Qt::Key_Delete);
        }
    }
    QVERIFY(tab->waitIdle());
    // Checked both before and after the save, so the save must ask no further question.
    QCOMPARE(m_prompts->entries(QStringLiteral("question")), asked);
    if (!copied.isNull())
        QCOMPARE(QApplication::clipboard()->text(), copied);
    tab->save();
    QVERIFY(tab->waitIdle());
    QCOMPARE(m_prompts->entries(QStringLiteral("question")), asked);
    QCOMPARE(m_prompts->entries(QStringLiteral("critical")), QStringList());
    // The statements and their order must match exactly.
    QCOMPARE(writes(sentSince(before)), expectedStatements(sent));
    QCOMPARE(serverRows(), stored);
}

void tst_GridShownRows::rowNumberMenuActsOnItsRow_data()
{
    // The first number is clicked plain and later ones with Ctrl. A -1 clicks cell (0, 1) instead.
    QTest::addColumn<QList<int>>("selectedRows"); // by clicks on their numbers; -1: a cell of row 1
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("stored");

    // No filter here, so all three rows are shown; the right-click targets row index 1, which is
    // id 2.
    const QStringList loaded{"1|keep|1", "2|hide|2", "3|keep|3"};
    const QString oneRecord =
        QStringLiteral("Confirm Delete|Are you sure you want to delete 1 record?");
    QTest::newRow("delete_record")
        << QList<int>() << "Delete Record" << QStringList{oneRecord} << QString()
        << QStringList{"DELETE FROM `%1`.`shown` WHERE `id` = '2'"}
        << QStringList{loaded[0], loaded[2]};
    QTest::newRow("delete_record_with_a_cell_of_another_row_selected")
        << QList<int>{-1} << "Delete Record" << QStringList{oneRecord} << QString()
        << QStringList{"DELETE FROM `%1`.`shown` WHERE `id` = '2'"}
        << QStringList{loaded[0], loaded[2]};
    // Rows 0 and 1 stay selected when row 1's number is right-clicked, so both are deleted, id 2
    // before id 1, leaving only id 3.
    QTest::newRow("delete_record_keeps_a_selection_of_whole_rows")
        << QList<int>{0, 1} << "Delete Record"
        << QStringList{"Confirm Delete|Are you sure you want to delete 2 records?"} << QString()
        << QStringList{"DELETE FROM `%1`.`shown` WHERE `id` = '2'",
                       "DELETE FROM `%1`.`shown` WHERE `id` = '1'"}
        << QStringList{loaded[2]};
    // Copy of the right-clicked row gives all three of its columns, tab-separated.
    QTest::newRow("copy") << QList<int>() << "Copy" << QStringList() << "2\thide\t2"
                          << QStringList() << loaded;
    QTest::newRow("copy_keeps_a_selection_of_whole_rows")
        << QList<int>{1, 2} << "Copy" << QStringList() << "2\thide\t2\n3\tkeep\t3" << QStringList()
        << loaded;
}

// A right-click on the number of row 2 acts on row 2 as a left click there selects it, and keeps
// a selection of whole rows that holds it.
void tst_GridShownRows::rowNumberMenuActsOnItsRow()
{
    QFETCH(QList<int>, selectedRows);
    QFETCH(QString, entry);
    QFETCH(QStringList, asked);
    QFETCH(QString, copied);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, stored);
    const std::unique_ptr<GridTab> tab = openTab();
    QVERIFY(tab);
    QTableView *grid = tab->grid();
    // Builds the selection described by the row before anything is counted, so these clicks send
    // nothing that is compared.
    for (qsizetype i = 0; i < selectedRows.size(); ++i) {
        if (selectedRows[i] < 0)
            clickCell(grid, 0, 1);
        else
            clickRowNumber(grid, selectedRows[i], Qt::LeftButton,
                           i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    }
    const qsizetype before = m_queryLog->statementsOf(m_bridge->serverConnectionId()).size();
    m_prompts->menuChoices = {entry};
    m_prompts->questionAnswers = {QMessageBox::Yes};
    // Exactly one context menu must open for the click on row 1's number.
    clickRowNumber(grid, 1, Qt::RightButton);
    QCOMPARE(m_prompts->entries(QStringLiteral("execMenu")).size(), 1);
    QVERIFY(tab->waitIdle());
    // A null `copied` means the row does not check the clipboard.
    if (!copied.isNull())
        QCOMPARE(QApplication::clipboard()->text(), copied);
    tab->save();
    QVERIFY(tab->waitIdle());
    QCOMPARE(m_prompts->entries(QStringLiteral("question")), asked);
    QCOMPARE(writes(sentSince(before)), expectedStatements(sent));
    QCOMPARE(serverRows(), stored);
}

void tst_GridShownRows::downAddsARowBelowTheLastRowShownOnly_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("stored");

    const QStringList loaded{"1|keep|1", "2|hide|2", "3|keep|3"};
    // With "hide", only row 1 is shown and the current row 2 is hidden, so Down adds no row and
    // nothing is sent.
    QTest::newRow("the_last_row_hidden") << "hide" << QStringList() << loaded;
    // With "keep", rows 0 and 2 are shown and row 2 is the last one shown. Down adds a row whose
    // INSERT names only id, so the new row is 4 with NULL columns.
    QTest::newRow("the_last_row_shown")
        << "keep" << QStringList{"INSERT INTO `%1`.`shown` (`id`) VALUES (NULL)"}
        << loaded + QStringList{"4|NULL|NULL"};
}

// The page's last row is the current one when the search is typed: Down adds a new row below it
// while the search shows it, and nothing while it hides it.
void tst_GridShownRows::downAddsARowBelowTheLastRowShownOnly()
{
    QFETCH(QString, search);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, stored);
    const std::unique_ptr<GridTab> tab = openTab();
    QVERIFY(tab);
    QTableView *grid = tab->grid();
    // Makes the last row's cell current before the search is typed.
    clickCell(grid, 2, 1);
    auto *box = tab->viewer().findChild<QLineEdit *>(QStringLiteral("dataTableSearch"));
    click(box, box->rect().center());
    QTest::keyClicks(box, search);
    QCOMPARE(grid->isRowHidden(2), search == QLatin1String("hide"));
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(grid->hasFocus());
    QCOMPARE(grid->currentIndex(), tab->model()->index(2, 1));
    const qsizetype before = m_queryLog->statementsOf(m_bridge->serverConnectionId()).size();

    QTest::keyClick(grid, Qt::Key_Down);
    // The model still counts hidden rows, so it holds 3 rows, or 4 when an insert is expected.
    QCOMPARE(tab->model()->rowCount(), 3 + static_cast<int>(sent.size()));
    tab->save();
    QVERIFY(tab->waitIdle());
    QCOMPARE(m_prompts->entries(QStringLiteral("critical")), QStringList());
    QCOMPARE(writes(sentSince(before)), expectedStatements(sent));
    QCOMPARE(serverRows(), stored);
}

// The class is declared in this .cpp, so the moc output included after it supplies its Q_OBJECT
// code.
QTEST_MAIN(tst_GridShownRows)
#include "tst_GridShownRows.moc"
