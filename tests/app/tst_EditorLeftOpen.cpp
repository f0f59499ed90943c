#include "DataTableViewer.h"
#include "ExportDialog.h"
#include "MainWindow.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TableColumnHeader.h"
#include "TableLoadRunner.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"
#include "TreeItemPath.h"

#include "DatabaseBridge.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

// Text typed into a cell editor that is still open (no Return yet) is an unsaved edit of its
// tab on every road that asks about unsaved edits before tabs close: the tab's close button, the
// tab menu's Close All, Disconnect and Delete Connection, and closing the main window; and a
// deletion of rows, after which the page is read again, keeps it. Every other action of the data
// tab that may change the grid ends such an editor as its answer means, and Discard drops it with
// every other edit. The server is the judge of what each answer sent.
namespace {

using Road = TestWindow::CloseRoad;
enum class Editor {
    Typed,         // "typing" typed into it
    OpenedOnly,    // opened and left as it opened
    SavedWithCtrlS // typed into, then Ctrl+S before the close
};

const QString gridQuestion = u"Discard Changes|Discard all unsaved changes?"_s;
const QString deleteQuestion =
    u"Delete Connection|Are you sure you want to delete connection 'A'?"_s;

QString serverNote(const QString &db)
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge, db))
        return u"no connection"_s;
    return bridge.executeScalar(u"SELECT note FROM orders WHERE id = 1"_s).toString();
}

// The statements among `sent` that change rows.
QStringList writes(const QStringList &sent)
{
    QStringList found;
    for (const QString &statement : sent) {
        if (statement.startsWith(u"UPDATE"_s) || statement.startsWith(u"INSERT"_s) ||
            statement.startsWith(u"DELETE"_s))
            found.append(statement);
    }
    return found;
}

// What the editor open when an action comes holds, beside the earlier edit of row 4's n
// (40 -> 41, with Return) that is pending:
enum class Typing {
    OneCell,      // F2 on row 2's s (b), zz typed: bzz
    SeveralCells, // the n cells of rows 2 to 4 selected, 999 typed: the editor is on row 2's
    EditorOnly    // as OneCell, without the earlier edit: the editor's text is all there is
};

// What the action leaves of the editor and of the edits.
enum class Outcome {
    KeptOpen,  // the editor open on its text, every edit pending
    Written,   // the editor closed with its text in its cells, every edit pending
    Cleared,   // as Written, then the selected cells cleared
    Saved,     // the editor written and every edit saved
    Discarded, // the editor closed unwritten, no edit left
    TabClosed  // the tab closed, nothing saved
};

// A click of the user's mouse, through the window as the system delivers it.
void click(QWidget *widget, const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, widget->mapTo(window, at));
}

struct Window : TestWindow
{
    Window()
        : TestWindow({TestProfiles::server("A")}, {}, Shown::Yes,
                     std::make_unique<ScriptedAppPrompts>())
    {}

    QTreeWidgetItem *connection = nullptr;
    QPointer<DataTableViewer> viewer;

    QTableView *grid() const { return viewer->findChild<QTableView *>(); }
    // The open cell editor: a closed one is hidden until it is deleted.
    QLineEdit *editor() const
    {
        for (QLineEdit *editor : grid()->viewport()->findChildren<QLineEdit *>()) {
            if (!editor->isHidden())
                return editor;
        }
        return nullptr;
    }

    // The table's data tab, loaded with `rows` rows, the window active and the grid focused.
    void openTable(const QString &db, const QString &table, int rows)
    {
        connection = connect(u"A"_s, db);
        QTreeWidgetItem *database = connection ? openDatabase(connection, db) : nullptr;
        QVERIFY(database);
        activate(findTableItem(database, table));
        viewer = qobject_cast<DataTableViewer *>(tabs()->currentWidget());
        QVERIFY(viewer);
        QTRY_COMPARE_WITH_TIMEOUT(grid()->model()->rowCount(), rows, serverWait);
        settle();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        grid()->setFocus();
    }

    // F2 on the cell: its editor, focused.
    QLineEdit *openEditorOn(int row, int column)
    {
        grid()->setCurrentIndex(grid()->model()->index(row, column));
        QTest::keyClick(grid(), Qt::Key_F2);
        // It opens with its text selected, and then leaves the cursor at the end.
        QLineEdit *opened = editor();
        return opened && QTest::qWaitFor(
                             [opened] { return opened->hasFocus() && !opened->hasSelectedText(); })
                   ? opened
                   : nullptr;
    }

    // The orders tab, with the editor open on the first row's note.
    void openEditor(const QString &db)
    {
        openTable(db, u"orders"_s, 2);
        if (QTest::currentTestFailed())
            return;
        grid()->setCurrentIndex(grid()->model()->index(0, 1));
        QTest::keyClick(grid(), Qt::Key_F2);
        QVERIFY(editor());
        QTRY_VERIFY(editor()->hasFocus());
    }

    // Waits until no page load, row count or save of the tab runs.
    bool waitIdle() const
    {
        const auto *overlay = viewer->findChild<QWidget *>(u"loadingOverlay"_s);
        const auto *runner = viewer->findChild<TableLoadRunner *>();
        return QTest::qWaitFor(
            [&] { return !overlay->isVisible() && !runner->isCounting() && !viewer->isSaving(); },
            serverWait);
    }

    QToolButton *button(const QString &name) const
    {
        for (QToolButton *button : viewer->findChildren<QToolButton *>()) {
            if (button->toolTip() == name || button->text() == name)
                return button;
        }
        return nullptr;
    }

    // The action of a row of actionsEndTheEditorAsTheirAnswerMeans, as the user takes it.
    void perform(const QString &action)
    {
        if (action == u"discard"_s) {
            button(u"Discard Changes"_s)->click();
        } else if (action == u"refresh"_s) {
            button(u"Refresh"_s)->click();
        } else if (action == u"ctrl_r"_s) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
        } else if (action == u"next_page"_s) {
            button(u"Next Page"_s)->click();
        } else if (action == u"page_size"_s) {
            viewer->findChild<QComboBox *>(u"pageSizeCombo"_s)->setCurrentText(u"100"_s);
        } else if (action == u"sort"_s) {
            auto *header = qobject_cast<TableColumnHeader *>(grid()->horizontalHeader());
            const QRect section(header->sectionViewportPosition(1), 0, header->sectionSize(1),
                                header->height());
            prompts->menuChoices = {u"Sort Descending"_s};
            click(header->viewport(), header->menuButtonRect(section).center());
            QCOMPARE(prompts->entries(u"execMenu"_s).size(), 1);
        } else if (action == u"filter"_s) {
            auto *search = viewer->findChild<QLineEdit *>(u"dataTableSearch"_s);
            click(search, search->rect().center());
            QTest::keyClicks(search, u"9"_s);
        } else if (action == u"add_row"_s) {
            button(u"Add Row"_s)->click();
            QCOMPARE(grid()->model()->rowCount(), 61);
        } else if (action == u"switch_tab"_s) {
            QTabBar *bar = tabs()->tabBar();
            const int page = tabs()->indexOf(viewer) == 0 ? 1 : 0;
            click(bar, bar->tabRect(page).center());
            QCOMPARE(tabs()->currentIndex(), page);
            click(bar, bar->tabRect(tabs()->indexOf(viewer)).center());
            QCOMPARE(tabs()->currentWidget(), viewer.data());
        } else if (action == u"delete_record"_s) {
            prompts->menuChoices = {u"Delete Record"_s};
            const QHeaderView *rows = grid()->verticalHeader();
            click(rows->viewport(),
                  QPoint(rows->width() / 2,
                         rows->sectionViewportPosition(0) + rows->sectionSize(0) / 2),
                  Qt::RightButton);
            QCOMPARE(prompts->entries(u"execMenu"_s).size(), 1);
        } else if (action == u"delete_selected_row"_s) {
            button(u"Delete Selected Row"_s)->click();
        } else if (action == u"apply"_s) {
            button(u"Apply Changes"_s)->click();
        } else if (action == u"ctrl_s"_s) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        } else if (action == u"close_tab"_s) {
            close(Road::CloseButton);
        } else if (action == u"export_wizard"_s) {
            button(u"Export Wizard"_s)->click();
            ExportDialog *wizard = nullptr;
            QTRY_VERIFY((wizard = window->findChild<ExportDialog *>()) && wizard->isVisible());
            wizard->reject();
            QTRY_VERIFY(QApplication::activeWindow() == window.get());
        } else {
            QFAIL("unknown action");
        }
    }

    void close(Road road) { QVERIFY(TestWindow::close(road, viewer, connection)); }

    // Whether the road has closed what it closes: the tab, the connection or the window.
    bool closed(Road road) const { return hasClosed(road, viewer, u"A"_s); }
};

} // namespace

class tst_EditorLeftOpen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void closingAsksAboutTheEditorsText_data();
    void closingAsksAboutTheEditorsText();
    void deletingRowsKeepsTheEditorsText();
    void actionsEndTheEditorAsTheirAnswerMeans_data();
    void actionsEndTheEditorAsTheirAnswerMeans();

private:
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<ServerQueryLog> m_queryLog;
};

void tst_EditorLeftOpen::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
    m_db = std::make_unique<ScratchDatabase>("editorleft");
    QVERIFY(m_db->isValid());
    m_queryLog = std::make_unique<ServerQueryLog>();
    QVERIFY(m_queryLog->isValid());
}

void tst_EditorLeftOpen::init()
{
    QVERIFY(m_db->exec("CREATE OR REPLACE TABLE orders (id INT PRIMARY KEY, note VARCHAR(20)); "
                       "INSERT INTO orders VALUES (1, 'a'), (2, 'b');"));
}

void tst_EditorLeftOpen::closingAsksAboutTheEditorsText_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<Editor>("editor");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("stored"); // the note on the server afterwards

    using B = QMessageBox::StandardButton;
    const QList<std::pair<const char *, Road>> roads{{"close_button", Road::CloseButton},
                                                     {"close_all", Road::CloseAll},
                                                     {"disconnect", Road::Disconnect},
                                                     {"delete_connection", Road::DeleteConnection},
                                                     {"quit", Road::Quit}};
    for (const auto &[name, road] : roads) {
        // Deleting a connection asks that first.
        const QStringList before =
            road == Road::DeleteConnection ? QStringList{deleteQuestion} : QStringList();
        const QList<B> yes = road == Road::DeleteConnection ? QList<B>{B::Yes} : QList<B>{};
        QTest::addRow("%s_typed_keep", name) << road << Editor::Typed << yes + QList<B>{B::No}
                                             << false << before + QStringList{gridQuestion} << "a";
        QTest::addRow("%s_typed_discard", name)
            << road << Editor::Typed << yes + QList<B>{B::Yes} << true
            << before + QStringList{gridQuestion} << "a";
        QTest::addRow("%s_opened_only", name)
            << road << Editor::OpenedOnly << yes << true << before << "a";
    }
    // The save runs when the close comes, which waits for it and then goes on.
    QTest::newRow("close_button_saved_with_ctrl_s")
        << Road::CloseButton << Editor::SavedWithCtrlS << QList<B>{} << true << QStringList()
        << "typing";
    QTest::newRow("quit_saved_with_ctrl_s")
        << Road::Quit << Editor::SavedWithCtrlS << QList<B>{} << true << QStringList() << "typing";
}

// Keep (No) leaves everything as it was: the tab, the open editor with its text, nothing sent.
// Discard (Yes) closes without sending anything. An editor only opened changes nothing, so
// nothing is asked. Ctrl+S in the editor saves its text, and the close waits for that save.
void tst_EditorLeftOpen::closingAsksAboutTheEditorsText()
{
    QFETCH(Road, road);
    QFETCH(Editor, editor);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(bool, closes);
    QFETCH(QStringList, asked);
    QFETCH(QString, stored);

    Window w;
    w.openEditor(m_db->name());
    if (QTest::currentTestFailed())
        return;
    const qulonglong session = w.window->getBridgeForItem(w.connection)->serverConnectionId();
    const qsizetype sentBefore = m_queryLog->statementsOf(session).size();
    QLineEdit *lineEdit = w.editor();
    if (editor != Editor::OpenedOnly)
        QTest::keyClicks(lineEdit, u"typing"_s);
    const QString typed = lineEdit->text();
    if (editor == Editor::SavedWithCtrlS) {
        QTest::keyClick(lineEdit, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(w.viewer->isSaving());
    }
    w.prompts->log.clear();
    w.prompts->questionAnswers = answers;

    w.close(road);
    if (QTest::currentTestFailed())
        return;
    if (closes)
        QTRY_VERIFY_WITH_TIMEOUT(w.closed(road), serverWait);
    settle();
    QCOMPARE(w.prompts->entries(u"question"_s), asked);
    QCOMPARE(w.closed(road), closes);
    QCOMPARE(serverNote(m_db->name()), stored);
    const QStringList sent = writes(m_queryLog->statementsOf(session).mid(sentBefore));
    QCOMPARE(sent.size(), editor == Editor::SavedWithCtrlS ? 1 : 0);
    if (closes)
        return;

    // Kept: the tab on show, its editor open on the text typed, nothing else changed.
    QCOMPARE(w.tabs()->currentWidget(), w.viewer.data());
    QCOMPARE(w.editor(), lineEdit);
    QVERIFY(lineEdit->isVisible());
    QCOMPARE(lineEdit->text(), typed);
    QVERIFY(!w.viewer->findChild<QTableView *>()
                 ->model()
                 ->index(0, 1)
                 .data(Qt::BackgroundRole)
                 .isValid());
    QVERIFY(w.window->getBridgeForItem(w.connection));
}

// The rows are deleted on the server at once and the page is read again; the text typed into an
// editor open meanwhile becomes its cell's unsaved edit first, and is saved by Apply.
void tst_EditorLeftOpen::deletingRowsKeepsTheEditorsText()
{
    Window w;
    w.openEditor(m_db->name());
    if (QTest::currentTestFailed())
        return;
    QTest::keyClicks(w.editor(), u"kept"_s);
    QAbstractItemModel *model = w.grid()->model();
    w.grid()->selectionModel()->select(model->index(1, 0), QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    QVERIFY(w.editor());
    w.prompts->questionAnswers = {QMessageBox::Yes};
    QToolButton *deleteRow = nullptr;
    for (QToolButton *button : w.viewer->findChildren<QToolButton *>()) {
        if (button->toolTip() == u"Delete Selected Row"_s)
            deleteRow = button;
    }
    QVERIFY(deleteRow);
    deleteRow->click();
    QCOMPARE(w.prompts->entries(u"question"_s),
             QStringList{u"Confirm Delete|Are you sure you want to delete 1 record?"_s});
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, serverWait);
    settle();
    QCOMPARE(model->index(0, 1).data().toString(), u"kept"_s);
    QVERIFY(w.viewer->hasUnsavedChanges());

    w.viewer->submitChanges();
    QTRY_VERIFY_WITH_TIMEOUT(!w.viewer->hasUnsavedChanges(), serverWait);
    QCOMPARE(serverNote(m_db->name()), u"kept"_s);
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, m_db->name()));
    QCOMPARE(observer.executeScalar(u"SELECT COUNT(*) FROM orders"_s).toInt(), 1);
}

namespace {

const QString reloadQuestion =
    u"Unsaved Changes|This table has unsaved changes. Save them before the page is read again?"_s;
const QString deleteRecordQuestion = u"Confirm Delete|Are you sure you want to delete 1 record?"_s;

// Rows 1 to 4 of the grid as "id|n|s", a cell tinted as an edit marked "*".
QStringList gridRows(const QAbstractItemModel *model)
{
    QMap<int, QString> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QVariant id = model->index(row, 0).data(Qt::EditRole);
        if (!id.isValid() || id.toInt() > 4)
            continue;
        QStringList cells{id.toString()};
        for (int column = 1; column < 3; ++column) {
            const QModelIndex cell = model->index(row, column);
            cells.append(cell.data().toString() +
                         (cell.data(Qt::BackgroundRole).isValid() ? u"*"_s : QString()));
        }
        rows.insert(id.toInt(), cells.join(u'|'));
    }
    return rows.values();
}

// Rows 1 to 4 on the server as "id|n|s".
QStringList serverRows(const QString &db)
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge, db))
        return {u"no connection"_s};
    const QueryResult result = bridge.executeNativeQuerySync(
        u"SELECT CONCAT_WS('|', id, IFNULL(n, 'NULL'), IFNULL(s, 'NULL')) FROM t WHERE id <= 4 "
        "ORDER BY id"_s);
    QStringList rows;
    for (const QList<QVariant> &row : result.rows)
        rows.append(row.value(0).toString());
    return rows;
}

struct Expected
{
    QStringList grid;   // right after the action
    QString editorText; // null: no editor open
    QStringList sent;   // the writes of the action and of Apply after it, %1 the database
    QStringList stored; // on the server in the end
};

// What the grid holds and the server gets for an outcome of the typing.
Expected expected(Typing typing, Outcome outcome)
{
    const QString update = u"UPDATE `%1`.`t` SET %2 WHERE `id` = '%3'"_s;
    const QStringList loaded{u"1|10|a"_s, u"2|20|b"_s, u"3|30|c"_s, u"4|40|d"_s};
    const bool one = typing != Typing::SeveralCells;
    Expected e;
    e.stored = loaded;
    if (typing == Typing::EditorOnly) {
        if (outcome == Outcome::KeptOpen) {
            e.grid = loaded;
            e.editorText = u"bzz"_s;
            e.sent = {update.arg("%1", "`s` = 'bzz'", "2")};
            e.stored = {loaded[0], u"2|20|bzz"_s, loaded[2], loaded[3]};
        } else if (outcome == Outcome::Discarded) {
            e.grid = loaded;
        }
        return e;
    }
    switch (outcome) {
    case Outcome::KeptOpen:
        e.editorText = one ? u"bzz"_s : u"999"_s;
        // The editor's own cell has the key that began the typing until the editor closes.
        e.grid = one ? QStringList{loaded[0], loaded[1], loaded[2], u"4|41*|d"_s}
                     : QStringList{loaded[0], u"2|9*|b"_s, u"3|999*|c"_s, u"4|999*|d"_s};
        break;
    case Outcome::Written:
        e.grid = one ? QStringList{loaded[0], u"2|20|bzz*"_s, loaded[2], u"4|41*|d"_s}
                     : QStringList{loaded[0], u"2|999*|b"_s, u"3|999*|c"_s, u"4|999*|d"_s};
        break;
    case Outcome::Cleared:
        e.grid = one ? QStringList{loaded[0], u"2|20|(null)*"_s, loaded[2], u"4|41*|d"_s}
                     : QStringList{loaded[0], u"2|(null)*|b"_s, u"3|(null)*|c"_s, u"4|(null)*|d"_s};
        e.sent = one ? QStringList{update.arg("%1", "`s` = NULL", "2"),
                                   update.arg("%1", "`n` = '41'", "4")}
                     : QStringList{update.arg("%1", "`n` = NULL", "2"),
                                   update.arg("%1", "`n` = NULL", "3"),
                                   update.arg("%1", "`n` = NULL", "4")};
        e.stored = one ? QStringList{loaded[0], u"2|20|NULL"_s, loaded[2], u"4|41|d"_s}
                       : QStringList{loaded[0], u"2|NULL|b"_s, u"3|NULL|c"_s, u"4|NULL|d"_s};
        return e;
    case Outcome::Saved:
        e.grid = one ? QStringList{loaded[0], u"2|20|bzz"_s, loaded[2], u"4|41|d"_s}
                     : QStringList{loaded[0], u"2|999|b"_s, u"3|999|c"_s, u"4|999|d"_s};
        break;
    case Outcome::Discarded:
        e.grid = loaded;
        return e;
    case Outcome::TabClosed:
        return e;
    }
    e.sent =
        one ? QStringList{update.arg("%1", "`s` = 'bzz'", "2"), update.arg("%1", "`n` = '41'", "4")}
            : QStringList{update.arg("%1", "`n` = '999'", "2"),
                          update.arg("%1", "`n` = '999'", "3"),
                          update.arg("%1", "`n` = '999'", "4")};
    e.stored = one ? QStringList{loaded[0], u"2|20|bzz"_s, loaded[2], u"4|41|d"_s}
                   : QStringList{loaded[0], u"2|999|b"_s, u"3|999|c"_s, u"4|999|d"_s};
    return e;
}

} // namespace

void tst_EditorLeftOpen::actionsEndTheEditorAsTheirAnswerMeans_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<Typing>("typing");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<Outcome>("outcome");

    using B = QMessageBox::StandardButton;
    const QList<std::pair<const char *, Typing>> typings{{"one_cell", Typing::OneCell},
                                                         {"several_cells", Typing::SeveralCells}};
    for (const auto &[typed, typing] : typings) {
        const auto row = [typed](const char *action, const char *answer) -> QTestData & {
            return QTest::addRow("%s_%s%s%s", action, typed, *answer ? "_" : "", answer)
                   << QString::fromLatin1(action);
        };
        row("discard", "yes") << typing << B::Yes << QStringList{gridQuestion}
                              << Outcome::Discarded;
        row("discard", "no") << typing << B::No << QStringList{gridQuestion} << Outcome::KeptOpen;
        // Each reads the page again, or another page: the same question, the same answers. The
        // sort is chosen from the column's menu button, and that click leaves the cell, as a
        // click into the grid does.
        for (const char *reload : {"refresh", "ctrl_r", "next_page", "page_size", "sort"}) {
            const bool leavesTheCell = qstrcmp(reload, "sort") == 0;
            row(reload, "save") << typing << B::Save << QStringList{reloadQuestion}
                                << Outcome::Saved;
            row(reload, "discard")
                << typing << B::Discard << QStringList{reloadQuestion} << Outcome::Discarded;
            row(reload, "cancel") << typing << B::Cancel << QStringList{reloadQuestion}
                                  << (leavesTheCell ? Outcome::Written : Outcome::KeptOpen);
        }
        // Leaving the cell for another control, or another cell, writes the editor into it.
        row("filter", "") << typing << B::NoButton << QStringList() << Outcome::Written;
        row("add_row", "") << typing << B::NoButton << QStringList() << Outcome::Written;
        row("switch_tab", "") << typing << B::NoButton << QStringList() << Outcome::Written;
        row("delete_record", "yes")
            << typing << B::Yes << QStringList{deleteRecordQuestion} << Outcome::Written;
        row("delete_record", "no")
            << typing << B::No << QStringList{deleteRecordQuestion} << Outcome::Written;
        row("delete_selected_row", "")
            << typing << B::NoButton << QStringList() << Outcome::Cleared;
        row("apply", "") << typing << B::NoButton << QStringList() << Outcome::Saved;
        row("ctrl_s", "") << typing << B::NoButton << QStringList() << Outcome::Saved;
        row("close_tab", "yes") << typing << B::Yes << QStringList{gridQuestion}
                                << Outcome::TabClosed;
        row("close_tab", "no") << typing << B::No << QStringList{gridQuestion} << Outcome::KeptOpen;
        // The export reads the table from the server, in a window of its own.
        row("export_wizard", "") << typing << B::NoButton << QStringList() << Outcome::Written;
    }
    QTest::newRow("discard_editor_only_yes") << u"discard"_s << Typing::EditorOnly << B::Yes
                                             << QStringList{gridQuestion} << Outcome::Discarded;
    QTest::newRow("discard_editor_only_no") << u"discard"_s << Typing::EditorOnly << B::No
                                            << QStringList{gridQuestion} << Outcome::KeptOpen;
}

// A tab over t, whose rows 1 to 4 hold (n, s) = (10, a), (20, b), (30, c), (40, d), with more rows
// behind them for a second page. Row 4's n is edited to 41 with Return, then an editor is left
// open on a typing (Typing), and the action comes, answered as the row says. Then: what the grid
// shows, whether the editor is open on its text; Return in an editor still open, or, where the
// edits were discarded, Escape and Ctrl+Z, which must bring nothing back; Apply; and what the
// server got.
void tst_EditorLeftOpen::actionsEndTheEditorAsTheirAnswerMeans()
{
    QFETCH(QString, action);
    QFETCH(Typing, typing);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, asked);
    QFETCH(Outcome, outcome);
    QVERIFY(m_db->exec(
        "CREATE OR REPLACE TABLE t (id INT PRIMARY KEY, n INT NULL, s VARCHAR(10) NULL); "
        "INSERT INTO t VALUES (1, 10, 'a'), (2, 20, 'b'), (3, 30, 'c'), (4, 40, 'd'); "
        "INSERT INTO t SELECT seq, seq * 10, CONCAT('s', seq) FROM seq_5_to_60;"));
    Expected expect = expected(typing, outcome);
    if (action == u"next_page"_s && outcome != Outcome::KeptOpen)
        expect.grid.clear(); // page 2 is shown
    if (action == u"delete_record"_s && answer == QMessageBox::Yes) {
        expect.grid.removeFirst();
        expect.sent.prepend(u"DELETE FROM `%1`.`t` WHERE `id` = '1'"_s);
        expect.stored.removeFirst();
    }

    Window w;
    w.openTable(m_db->name(), u"t"_s, 60);
    if (QTest::currentTestFailed())
        return;
    QTableView *grid = w.grid();
    QAbstractItemModel *model = grid->model();
    if (action == u"next_page"_s) {
        w.viewer->findChild<QComboBox *>(u"pageSizeCombo"_s)->setCurrentText(u"50"_s);
        QVERIFY(w.waitIdle());
        QCOMPARE(model->rowCount(), 50);
    }
    if (typing != Typing::EditorOnly) {
        QLineEdit *pending = w.openEditorOn(3, 1);
        QVERIFY(pending);
        pending->selectAll();
        QTest::keyClicks(pending, u"41"_s);
        QTest::keyClick(pending, Qt::Key_Return);
        QTRY_VERIFY(!w.editor());
    }
    if (typing != Typing::SeveralCells) {
        QVERIFY(w.openEditorOn(1, 2));
        QTest::keyClicks(w.editor(), u"zz"_s);
    } else {
        grid->setCurrentIndex(model->index(1, 1));
        grid->selectionModel()->select(QItemSelection(model->index(1, 1), model->index(3, 1)),
                                       QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(grid, Qt::Key_9);
        QTRY_VERIFY(w.editor() && w.editor()->hasFocus());
        QTest::keyClicks(w.editor(), u"99"_s);
    }
    QCOMPARE(w.editor()->text(), typing == Typing::SeveralCells ? u"999"_s : u"bzz"_s);
    const qulonglong session = w.window->getBridgeForItem(w.connection)->serverConnectionId();
    const qsizetype sentBefore = m_queryLog->statementsOf(session).size();
    w.prompts->log.clear();
    if (answer != QMessageBox::NoButton)
        w.prompts->questionAnswers = {answer};

    w.perform(action);
    if (QTest::currentTestFailed())
        return;
    if (outcome == Outcome::TabClosed) {
        QTRY_VERIFY_WITH_TIMEOUT(w.closed(Road::CloseButton), serverWait);
    } else {
        QVERIFY(w.waitIdle());
        settle();
    }
    QCOMPARE(w.prompts->entries(u"question"_s), asked);
    if (outcome != Outcome::TabClosed) {
        QCOMPARE(gridRows(model), expect.grid);
        QCOMPARE(w.editor() ? w.editor()->text() : QString(), expect.editorText);

        if (QLineEdit *editor = w.editor()) {
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!w.editor());
        } else if (outcome == Outcome::Discarded) {
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Escape);
            QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(gridRows(model), expect.grid);
        }
        w.button(u"Apply Changes"_s)->click();
        QVERIFY(w.waitIdle());
    }
    QCOMPARE(w.prompts->entries(u"critical"_s), QStringList());
    QStringList sent;
    for (const QString &statement : std::as_const(expect.sent))
        sent.append(statement.arg(m_db->name()));
    QCOMPARE(writes(m_queryLog->statementsOf(session).mid(sentBefore)), sent);
    QCOMPARE(serverRows(m_db->name()), expect.stored);
}

QTEST_MAIN(tst_EditorLeftOpen)
#include "tst_EditorLeftOpen.moc"
