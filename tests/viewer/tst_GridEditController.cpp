/*
 * Tests a controller that adds spreadsheet-style editing to a QTableView over an EditableSqlModel:
 * copy and paste of grid text, typing into several selected cells at once, Delete, undo and redo,
 * growing the table with Down, and sideways wheel scrolling. Each test first gets a fresh view,
 * model, delegate and controller from init(), and cleanup() tears them down. ForwardingFilter
 * passes every event on the view, its viewport and the whole application to the controller, so
 * keys sent to an open cell editor reach it too. Tests drive everything with real key, menu and
 * wheel events. They read results back through cellTexts(), the clipboard and the controller's
 * state queries.
 */
#include "EditableSqlModel.h"
#include "GridEditController.h"
#include "HighlightDelegate.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>

using Cells = QList<QPair<int, int>>;

namespace {

// Hands the events to the controller as the data tab does.
class ForwardingFilter final : public QObject
{
public:
    // Holds the controller without owning it; the controller belongs to the view, so the filter
    // must not outlive the view in use.
    explicit ForwardingFilter(GridEditController *controller)
        : m_controller(controller)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The controller's answer is returned as is: true swallows the event before the watched
        // widget sees it.
        return m_controller->filterEvent(watched, event);
    }

private:
    GridEditController *m_controller;
};

void press(QWidget *widget, QKeySequence::StandardKey key)
{
    // Only the first key combination of the platform's binding for the standard key is sent, e.g.
    // Ctrl+C for Copy on most desktops.
    const QKeyCombination combination = QKeySequence(key)[0];
    QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
}

// The cells' edit values as text, row by row ("NULL" for NULL, "0x.." for bytes).
QStringList cellTexts(const EditableSqlModel &model)
{
    // Example with the data from init(): the first row reads "1|a|0x01", and the third row, whose
    // byte array is empty, reads "3|c|0x"; hex here is lower case.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column) {
            const QVariant value = model.index(row, column).data(Qt::EditRole);
            // An invalid EditRole value is taken as NULL, so a cell holding an empty string still
            // shows as an empty field, not "NULL".
            cells.append(!value.isValid() ? QStringLiteral("NULL")
                         : value.typeId() == QMetaType::QByteArray
                             ? QStringLiteral("0x") +
                                   QString::fromLatin1(value.toByteArray().toHex())
                             : value.toString());
        }
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

} // namespace

class tst_GridEditController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copiesCellsAsGridText_data();
    void copiesCellsAsGridText();
    void pastesOverTheSelection();
    void pasteRunningPastTheLastRowGrowsAndUndoShrinks();
    void pasteKeepsNullAndBytes();
    void columnTypeDecidesBytesOrText();
    void keysInsideAnOpenEditor_data();
    void keysInsideAnOpenEditor();
    void typesIntoSeveralCells();
    void escapeTakesBackATypingInSeveralCells();
    void leavingTheEditorsCellEndsATyping();
    void typingNeedsPlainPrintableKeys_data();
    void typingNeedsPlainPrintableKeys();
    void undoAndRedo_data();
    void undoAndRedo();
    void deleteClearsCellsOrAsksForRows();
    void downBelowTheLastRow();
    void shiftWheelScrollsSideways();

private:
    void select(const Cells &cells);
    QLineEdit *editor() const;

    // Owns the view; the model, delegate and controller are its children and go with it.
    std::unique_ptr<QTableView> m_view;
    // Rows: ids 1 to 4; column 2 holds bytes, NULL or an empty byte array.
    EditableSqlModel *m_model = nullptr;
    GridEditController *m_controller = nullptr;
    std::unique_ptr<ForwardingFilter> m_filter;
    // Checks the model's own invariants on every change, failing the running test through QtTest.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void tst_GridEditController::init()
{
    m_view = std::make_unique<QTableView>();
    m_model = new EditableSqlModel(m_view.get());
    m_model->setHeaders({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("data")});
    // Row 1 is NULL in both later columns while row 2 has an empty byte array, so NULL and empty
    // stay distinguishable in the tests.
    m_model->setRecords({{1, QStringLiteral("a"), QByteArray("\x01", 1)},
                         {2, QVariant(), QVariant()},
                         {3, QStringLiteral("c"), QByteArray()},
                         {4, QStringLiteral("d"), QByteArray("\xff", 1)}});
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_view->setModel(m_model);
    auto *delegate = new HighlightDelegate(m_view.get());
    m_view->setItemDelegate(delegate);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The controller gets the same delegate the view uses.
    m_controller = new GridEditController(m_view.get(), m_model, delegate, m_view.get());
    m_filter = std::make_unique<ForwardingFilter>(m_controller);
    m_view->installEventFilter(m_filter.get());
    m_view->viewport()->installEventFilter(m_filter.get());
    // Installed on the application as well, because an open editor is a child widget whose keys
    // would otherwise bypass the view's filters.
    qApp->installEventFilter(m_filter.get());
    m_view->resize(600, 300);
    m_view->show();
    // Key clicks are only delivered reliably to an active window, so the test fails here instead
    // of later with silent no-ops.
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    m_view->setFocus();
    // Starts each test from an empty clipboard, so no test sees text left by the one before.
    QApplication::clipboard()->clear();
}

void tst_GridEditController::cleanup()
{
    // qApp outlives the test, so its filter is removed before the controller it forwards to is
    // destroyed with the view.
    qApp->removeEventFilter(m_filter.get());
    // The tester watches the model the view owns, so it is dropped before the view.
    m_tester.reset();
    m_view.reset();
    m_filter.reset();
}

void tst_GridEditController::select(const Cells &cells)
{
    // Each cell becomes its own one-cell range, so any scattered set of cells can be selected; an
    // empty list clears the selection.
    QItemSelection selection;
    for (const auto &[row, column] : cells)
        selection.select(m_model->index(row, column), m_model->index(row, column));
    // ClearAndSelect replaces the whole selection but leaves the current index where it was.
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QLineEdit *tst_GridEditController::editor() const
{
    // Null while no editor is open, which the tests use to wait for an editor to open or close.
    return m_view->viewport()->findChild<QLineEdit *>();
}

void tst_GridEditController::copiesCellsAsGridText_data()
{
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<QString>("text");
    // a, NULL, c of one row and d of a later one: the rows between leave no blank line.
    QTest::newRow("spec_example") << Cells({{0, 0}, {0, 1}, {0, 2}, {3, 0}}) << "a\t\tc\nd";
    // Row 1's NULL name copies as an empty string, not as the word NULL.
    QTest::newRow("single_null") << Cells({{1, 1}}) << "";
    // Selected out of order, the cells still come out by column: the NULL at (1,1) leads with an
    // empty field, then a tab, then "z".
    QTest::newRow("row_starting_with_null") << Cells({{1, 2}, {1, 1}}) << "\tz";
    // The byte 0xff copies as upper-case hex with a 0x prefix.
    QTest::newRow("binary_as_hex") << Cells({{3, 2}}) << "0xFF";
    // With nothing selected, the current cell (2,1), which holds "c", is copied.
    QTest::newRow("current_cell_when_none_selected") << Cells() << "c";
}

void tst_GridEditController::copiesCellsAsGridText()
{
    QFETCH(Cells, cells);
    QFETCH(QString, text);
    m_model->setData(m_model->index(0, 0), QStringLiteral("a"));
    m_model->setData(m_model->index(0, 1), QVariant());
    m_model->setData(m_model->index(0, 2), QStringLiteral("c"));
    m_model->setData(m_model->index(3, 0), QStringLiteral("d"));
    m_model->setData(m_model->index(1, 2), QStringLiteral("z"));
    // The current cell is set before selecting, since moving it can change the selection; select()
    // then fixes the exact set, or clears it for the empty row.
    m_view->setCurrentIndex(m_model->index(2, 1));
    select(cells);
    press(m_view.get(), QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void tst_GridEditController::pastesOverTheSelection()
{
    QApplication::clipboard()->setText(QStringLiteral("v"));
    // A single value fills every selected cell, including the id of row 3, which ends up "v".
    select({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 0}});
    press(m_view.get(), QKeySequence::Paste);
    QCOMPARE(cellTexts(*m_model), QStringList({"1|v|0x01", "2|v|NULL", "3|v|0x", "v|v|0xff"}));

    // Six values into six cells of another shape, in reading order.
    QApplication::clipboard()->setText(QStringLiteral("p\tq\tr\ns\tt\tu"));
    // The clipboard's 2 rows of 3 values fill these 3 rows of 2 cells in row-major order: p q, r
    // s, t u.
    select({{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}});
    press(m_view.get(), QKeySequence::Paste);
    QCOMPARE(cellTexts(*m_model).mid(0, 3), QStringList({"p|q|0x01", "r|s|NULL", "t|u|0x"}));

    // Text pasted into a binary column stands for bytes when it is hexadecimal, as typed text
    // does; a pasted empty cell is '', not NULL.
    QApplication::clipboard()->setText(QStringLiteral("0x4142\t"));
    // The second, empty value would land in a fourth column, which does not exist, so it is
    // dropped and no row is added.
    select({{0, 2}});
    press(m_view.get(), QKeySequence::Paste);
    QCOMPARE(m_model->index(0, 2).data(Qt::EditRole).toByteArray(), QByteArray("AB"));
    QCOMPARE(m_model->rowCount(), 4);
    // Here "0x4142" goes into the name column and the empty value into the binary cell (1,2),
    // which becomes an empty byte array.
    select({{1, 1}, {1, 2}});
    press(m_view.get(), QKeySequence::Paste);
    QVERIFY(m_model->index(1, 2).data(Qt::EditRole).isValid());
    QCOMPARE(m_model->index(1, 2).data(Qt::EditRole).toByteArray(), QByteArray());
}

void tst_GridEditController::pasteRunningPastTheLastRowGrowsAndUndoShrinks()
{
    // From (2,0): row 2 gets x, y, z and "beyond" falls past the last column; x2 goes to row 3's
    // id; y3 needs a fifth row. The trailing newline adds no row.
    QApplication::clipboard()->setText(QStringLiteral("x\ty\tz\tbeyond\nx2\ny3\n"));
    select({{2, 0}});
    press(m_view.get(), QKeySequence::Paste);
    // z went into a binary column: not hexadecimal, so its UTF-8 bytes.
    QCOMPARE(cellTexts(*m_model),
             QStringList({"1|a|0x01", "2|NULL|NULL", "x|y|0x7a", "x2|d|0xff", "y3|NULL|NULL"}));
    // Only one row was appended, for y3.
    QCOMPARE(m_model->insertedRows().size(), 1);

    // One undo takes back the whole paste: the appended row goes and rows 2 and 3 get their old
    // values.
    press(m_view.get(), QKeySequence::Undo);
    QCOMPARE(m_model->rowCount(), 4);
    QVERIFY(m_model->insertedRows().isEmpty());
    QCOMPARE(cellTexts(*m_model).mid(2), QStringList({"3|c|0x", "4|d|0xff"}));

    // Redo writes the same values again and appends the row again.
    press(m_view.get(), QKeySequence::Redo);
    QCOMPARE(cellTexts(*m_model).mid(2), QStringList({"x|y|0x7a", "x2|d|0xff", "y3|NULL|NULL"}));
    QCOMPARE(m_model->insertedRows().size(), 1);
}

void tst_GridEditController::pasteKeepsNullAndBytes()
{
    // Copies rows 1 and 2 of columns 1 and 2: NULL, NULL and "c", empty bytes.
    select({{1, 1}, {1, 2}, {2, 1}, {2, 2}});
    press(m_view.get(), QKeySequence::Copy);
    select({{0, 1}});
    // The 2x2 block lands with its top-left at (0,1), so rows 0 and 1 receive it.
    press(m_view.get(), QKeySequence::Paste);
    // NULL comes back as NULL, unlike a pasted empty plain-text cell, so a copy made in the grid
    // carries more than its text form.
    QCOMPARE(cellTexts(*m_model).mid(0, 2), QStringList({"1|NULL|NULL", "2|c|0x"}));
    QCOMPARE(m_model->index(1, 2).data(Qt::EditRole).typeId(), QMetaType::QByteArray);
}

// Where every value of a column is NULL, its type still tells bytes from text, for paste and for
// typing into several cells alike.
void tst_GridEditController::columnTypeDecidesBytesOrText()
{
    // The second list gives each column a type; no value in raw or note is non-NULL, so only the
    // type can tell bytes from text.
    m_model->setHeaders(
        {QStringLiteral("id"), QStringLiteral("raw"), QStringLiteral("note")},
        {QStringLiteral("int(11)"), QStringLiteral("varbinary(8)"), QStringLiteral("varchar(10)")});
    m_model->setRecords({{1, QVariant(), QVariant()}, {2, QVariant(), QVariant()}});
    // The third row is new and all NULL.
    m_model->addEmptyRow();

    QApplication::clipboard()->setText(QStringLiteral("0xCAFE\t0xCAFE"));
    select({{0, 1}});
    press(m_view.get(), QKeySequence::Paste);
    // The varbinary cell gets the bytes ca fe; the varchar cell keeps the same characters as text.
    QCOMPARE(cellTexts(*m_model).first(), QStringLiteral("1|0xcafe|0xCAFE"));

    // The editor opens on the first of these in reading order, (1,1); the other two cells follow
    // what it holds.
    select({{1, 2}, {1, 1}, {2, 1}});
    QTest::keyClick(m_view.get(), Qt::Key_0);
    // The cursor must sit after the typed "0" with nothing selected, or the keys typed next would
    // replace it.
    QTRY_VERIFY(editor() && editor()->cursorPosition() == 1 && !editor()->hasSelectedText());
    QTest::keyClicks(editor(), QStringLiteral("xBEEF"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTRY_VERIFY(!editor());
    // Both raw cells hold the bytes be ef, including the new row's; the note cell keeps the text
    // "0xBEEF".
    QCOMPARE(cellTexts(*m_model).mid(1), QStringList({"2|0xbeef|0xBEEF", "NULL|0xbeef|NULL"}));
    QCOMPARE(m_model->index(2, 1).data(Qt::EditRole).typeId(), QMetaType::QByteArray);
}

// What an open editor is given for each of its steps: text typed, a selection (from, length), a
// standard key, or the Paste entry of its own menu.
using EditorSteps = QStringList;

void tst_GridEditController::keysInsideAnOpenEditor_data()
{
    // Any other value is put on the clipboard as plain text.
    QTest::addColumn<QString>("clipboard"); // "<cell>": a cell copied in the grid
    QTest::addColumn<EditorSteps>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("clipboardAfter");

    // The quote and the tab make the grid's text form quote this value.
    const QString cell = QStringLiteral("say \"hi\"\tthere");
    // setText() leaves the cursor at the end, so a paste without a selection appends to "hello
    // wor".
    QTest::newRow("paste_at_the_cursor") << "ld" << EditorSteps{"paste"} << "hello world"
                                         << ""
                                         << "ld";
    // Selection (6, 3) is "wor", which the pasted text replaces.
    QTest::newRow("paste_replaces_the_selection")
        << "ld" << EditorSteps{"select 6 3", "paste"} << "hello ld"
        << ""
        << "ld";
    QTest::newRow("paste_from_the_editors_menu")
        << "ld" << EditorSteps{"menu paste"} << "hello world"
        << ""
        << "ld";
    // As its editor shows it, not quoted as the clipboard's text form has it.
    QTest::newRow("paste_a_cell_copied_in_the_grid")
        << "<cell>" << EditorSteps{"paste"} << "hello wor" + cell << ""
        << "\"say \"\"hi\"\"\tthere\"";
    QTest::newRow("paste_a_cell_copied_in_the_grid_from_the_menu")
        << "<cell>" << EditorSteps{"menu paste"} << "hello wor" + cell << ""
        << "\"say \"\"hi\"\"\tthere\"";
    QTest::newRow("copy_the_selection")
        << "before" << EditorSteps{"select 6 3", "copy"} << "hello wor"
        << "wor"
        << "wor";
    // Copy with nothing selected leaves the clipboard as it was.
    QTest::newRow("copy_without_a_selection") << "before" << EditorSteps{"copy"} << "hello wor"
                                              << ""
                                              << "before";
    QTest::newRow("cut_the_selection") << "before" << EditorSteps{"select 6 3", "cut"} << "hello "
                                       << ""
                                       << "wor";
    QTest::newRow("select_all") << "before" << EditorSteps{"selectAll"} << "hello wor"
                                << "hello wor"
                                << "before";
    // setText() starts the editor's own undo history, so undo takes back only the typed "ld".
    QTest::newRow("undo") << "before" << EditorSteps{"type ld", "undo"} << "hello wor"
                          << ""
                          << "before";
    QTest::newRow("redo") << "before" << EditorSteps{"type ld", "undo", "redo"} << "hello world"
                          << ""
                          << "before";
}

// While a cell editor is open, the clipboard and undo keys and the editor's own menu act on its
// text: the grid neither copies, pastes nor undoes anything, and the editor stays open.
void tst_GridEditController::keysInsideAnOpenEditor()
{
    // Expected editor text, its selected text and the clipboard afterwards are compared once all
    // steps are done.
    QFETCH(QString, clipboard);
    QFETCH(EditorSteps, steps);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, clipboardAfter);

    // The grid has something of its own to undo.
    QApplication::clipboard()->setText(QStringLiteral("grid"));
    // This paste leaves an entry on the grid's undo stack, checked again at the end to show the
    // editor's undo did not consume it.
    select({{3, 1}});
    press(m_view.get(), QKeySequence::Paste);
    QVERIFY(m_controller->canUndo());
    if (clipboard == QLatin1String("<cell>")) {
        m_model->setData(m_model->index(2, 1), QStringLiteral("say \"hi\"\tthere"));
        select({{2, 1}});
        press(m_view.get(), QKeySequence::Copy);
    } else {
        QApplication::clipboard()->setText(clipboard);
    }
    // Snapshot of the model, which no step may change.
    const QStringList cells = cellTexts(*m_model);

    const QModelIndex cell = m_model->index(0, 1);
    m_view->setCurrentIndex(cell);
    // The editor opens on (0,1); its focus is awaited because the key steps are sent to it
    // directly.
    m_view->edit(cell);
    QLineEdit *lineEdit = editor();
    QVERIFY(lineEdit);
    QTRY_VERIFY(lineEdit->hasFocus());
    lineEdit->setText(QStringLiteral("hello wor"));
    for (const QString &step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        if (words.first() == QLatin1String("type")) {
            QTest::keyClicks(lineEdit, words.at(1));
        } else if (words.first() == QLatin1String("select")) {
            lineEdit->setSelection(words.at(1).toInt(), words.at(2).toInt());
        } else if (words.first() == QLatin1String("menu")) {
            // A mouse context-menu request at (5, 5) inside the editor; the menu is then looked up
            // as the application's active popup.
            const QPoint at(5, 5);
            QContextMenuEvent request(QContextMenuEvent::Mouse, at, lineEdit->mapToGlobal(at));
            QApplication::sendEvent(lineEdit, &request);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            const QList<QAction *> actions = menu->actions();
            const auto paste = std::find_if(actions.cbegin(), actions.cend(), [](QAction *a) {
                // The prefix match allows for a shortcut suffix in the standard label.
                return a->text().startsWith(QLatin1String("&Paste"));
            });
            QVERIFY(paste != actions.cend());
            (*paste)->trigger();
            // Triggering does not close the popup, so it is closed here before the next step.
            menu->close();
        } else {
            const QMap<QString, QKeySequence::StandardKey> keys{
                {"paste", QKeySequence::Paste}, {"copy", QKeySequence::Copy},
                {"cut", QKeySequence::Cut},     {"undo", QKeySequence::Undo},
                {"redo", QKeySequence::Redo},   {"selectAll", QKeySequence::SelectAll}};
            // An unknown step name fails the test instead of pressing nothing.
            QVERIFY(keys.contains(words.first()));
            press(lineEdit, keys.value(words.first()));
        }
    }
    // The same editor is still open, so none of the keys closed it or committed its text.
    QCOMPARE(editor(), lineEdit);
    QVERIFY(lineEdit->isVisible());
    QCOMPARE(lineEdit->text(), text);
    QCOMPARE(lineEdit->selectedText(), selected);
    QCOMPARE(QApplication::clipboard()->text(), clipboardAfter);
    QCOMPARE(cellTexts(*m_model), cells);
    QVERIFY(m_controller->canUndo());
}

void tst_GridEditController::typesIntoSeveralCells()
{
    select({{0, 1}, {2, 1}, {3, 1}});
    // A plain printable key with several cells selected starts typing into all of them.
    QTest::keyClick(m_view.get(), Qt::Key_X);
    // Every selected cell already holds "x" right after the key, before the editor is awaited.
    QCOMPARE(cellTexts(*m_model), QStringList({"1|x|0x01", "2|NULL|NULL", "3|x|0x", "4|x|0xff"}));
    QTRY_VERIFY(editor());
    QLineEdit *lineEdit = editor();
    QCOMPARE(lineEdit->text(), QStringLiteral("x"));
    QTRY_VERIFY(!lineEdit->hasSelectedText() && lineEdit->cursorPosition() == 1);
    // The editor is on the first selected cell in reading order.
    QCOMPARE(m_view->currentIndex(), m_model->index(0, 1));
    // The other cells follow from the first keystroke on, however fast the user types.
    QTest::keyClicks(lineEdit, QStringLiteral("yz"));
    QCOMPARE(m_model->index(2, 1).data().toString(), QStringLiteral("xyz"));
    QCOMPARE(m_model->index(3, 1).data().toString(), QStringLiteral("xyz"));
    // Return commits the typing and ends it.
    QTest::keyClick(lineEdit, Qt::Key_Return);
    QTRY_VERIFY(!editor());
    QCOMPARE(cellTexts(*m_model),
             QStringList({"1|xyz|0x01", "2|NULL|NULL", "3|xyz|0x", "4|xyz|0xff"}));
    QVERIFY(!m_controller->isMultiCellTyping());
    // The cells typed into are still the selection, for what acts on it next.
    QCOMPARE(
        m_controller->sortedSelectedIndexes(),
        QList<QModelIndex>({m_model->index(0, 1), m_model->index(2, 1), m_model->index(3, 1)}));

    // Focus goes back to the grid so undo and redo act on the grid, not on a closed editor.
    m_view->setFocus();
    // One undo restores all three cells at once.
    press(m_view.get(), QKeySequence::Undo);
    QCOMPARE(cellTexts(*m_model).mid(0, 4),
             QStringList({"1|a|0x01", "2|NULL|NULL", "3|c|0x", "4|d|0xff"}));
    press(m_view.get(), QKeySequence::Redo);
    QCOMPARE(cellTexts(*m_model).mid(0, 4),
             QStringList({"1|xyz|0x01", "2|NULL|NULL", "3|xyz|0x", "4|xyz|0xff"}));
}

// Escape ends a typing into several cells as it ends one in a single cell: each cell has again
// what it had (a loaded value, a pending edit, a new row's cell left to its column's default),
// and undo goes on to what it would have undone before.
void tst_GridEditController::escapeTakesBackATypingInSeveralCells()
{
    // A paste through the controller, so undo has something from before the typing to take back.
    QApplication::clipboard()->setText(QStringLiteral("p"));
    select({{3, 1}});
    press(m_view.get(), QKeySequence::Paste);
    // This pending edit bypasses the controller's undo stack.
    m_model->setData(m_model->index(2, 1), QStringLiteral("pending"));
    m_model->addEmptyRow();
    // The new row has only its id set; its name is left unset.
    m_model->setData(m_model->index(4, 0), 5);
    const QStringList before = cellTexts(*m_model);
    const QMap<QModelIndex, QVariant> pending = m_model->modifiedValues();
    const QMap<int, QMap<int, QVariant>> inserted = m_model->insertedRows();

    select({{0, 1}, {2, 1}, {4, 1}});
    QTest::keyClick(m_view.get(), Qt::Key_Q);
    QTRY_VERIFY(editor() && editor()->cursorPosition() == 1 && !editor()->hasSelectedText());
    QTest::keyClicks(editor(), QStringLiteral("rs"));
    // The new row's cell shows the typed text like the other selected cells.
    QCOMPARE(m_model->index(4, 1).data().toString(), QStringLiteral("qrs"));
    QTest::keyClick(editor(), Qt::Key_Escape);
    QTRY_VERIFY(!editor());
    QVERIFY(!m_controller->isMultiCellTyping());
    // Escape restores every cell, the map of pending edits and the new row's values, so row 4's
    // name becomes unset again instead of being set to NULL.
    QCOMPARE(cellTexts(*m_model), before);
    QCOMPARE(m_model->modifiedValues(), pending);
    QCOMPARE(m_model->insertedRows(), inserted);

    m_view->setFocus();
    // Undo still reaches the earlier paste, restoring "d", while the direct pending edit stays.
    press(m_view.get(), QKeySequence::Undo);
    QCOMPARE(m_model->index(3, 1).data().toString(), QStringLiteral("d"));
    QCOMPARE(m_model->index(2, 1).data().toString(), QStringLiteral("pending"));
}

// The grid closes the editor itself, its text written, when the current cell is moved away from
// it while the editor keeps the focus (as the tab makes a new row current): the typing ends there
// as Return ends it, and an editor opened on that cell later edits that cell alone, from what it
// holds.
void tst_GridEditController::leavingTheEditorsCellEndsATyping()
{
    select({{0, 1}, {2, 1}, {3, 1}});
    QTest::keyClick(m_view.get(), Qt::Key_X);
    QTRY_VERIFY(editor() && editor()->cursorPosition() == 1 && !editor()->hasSelectedText());
    QTest::keyClicks(editor(), QStringLiteral("yz"));
    // The editor still has focus when the grid moves the current cell to the new row.
    m_model->addEmptyRow();
    m_view->setCurrentIndex(m_model->index(4, 1));
    // Moving the current cell closes the editor and commits "xyz" to all three cells.
    QTRY_VERIFY(!editor());
    QVERIFY(!m_controller->isMultiCellTyping());
    QCOMPARE(cellTexts(*m_model), QStringList({"1|xyz|0x01", "2|NULL|NULL", "3|xyz|0x",
                                               "4|xyz|0xff", "NULL|NULL|NULL"}));

    m_view->setCurrentIndex(m_model->index(0, 1));
    // F2 opens an editor on (0,1) alone, with its stored text and no selection.
    QTest::keyClick(m_view.get(), Qt::Key_F2);
    QTRY_VERIFY(editor() && !editor()->hasSelectedText());
    QCOMPARE(editor()->text(), QStringLiteral("xyz"));
    QTest::keyClicks(editor(), QStringLiteral("!"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTRY_VERIFY(!editor());
    // Only (0,1) gets the "!": the earlier several-cell typing does not carry over.
    QCOMPARE(cellTexts(*m_model), QStringList({"1|xyz!|0x01", "2|NULL|NULL", "3|xyz|0x",
                                               "4|xyz|0xff", "NULL|NULL|NULL"}));
}

void tst_GridEditController::typingNeedsPlainPrintableKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // With Ctrl or Alt held, or for a key with no printable text, typing into the selected cells
    // must not start.
    QTest::newRow("ctrl") << int(Qt::Key_X) << int(Qt::ControlModifier);
    QTest::newRow("alt") << int(Qt::Key_X) << int(Qt::AltModifier);
    QTest::newRow("not_printable") << int(Qt::Key_F5) << int(Qt::NoModifier);
}

void tst_GridEditController::typingNeedsPlainPrintableKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    select({{0, 1}, {2, 1}});
    QTest::keyClick(m_view.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!m_controller->isMultiCellTyping());
    // No cell changed.
    QVERIFY(m_model->modifiedValues().isEmpty());
}

// Each operation, then the keys pressed on the grid, then the names and ids column.
void tst_GridEditController::undoAndRedo_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("cells");
    // Each row keeps only its id and name, as sliced by undoAndRedo().
    const QStringList before = {"1|a", "2|NULL", "3|c", "4|d"};
    const QStringList typed = {"1|t", "2|NULL", "3|t", "4|d"};
    // Row 1's name was NULL already, and row 3 was not selected.
    const QStringList cleared = {"1|NULL", "2|NULL", "3|NULL", "4|d"};
    QTest::newRow("typing_undo") << "type" << QStringList({"undo"}) << before;
    QTest::newRow("typing_undo_redo") << "type" << QStringList({"undo", "redo"}) << typed;
    // A second undo has nothing left to undo, so the redo still has its values.
    QTest::newRow("typing_undo_undo_redo")
        << "type" << QStringList({"undo", "undo", "redo"}) << typed;
    QTest::newRow("typing_undo_redo_undo")
        << "type" << QStringList({"undo", "redo", "undo"}) << before;
    // Redo with nothing undone changes nothing.
    QTest::newRow("redo_without_undo") << "type" << QStringList({"redo"}) << typed;
    QTest::newRow("clear_undo") << "clear" << QStringList({"undo"}) << before;
    QTest::newRow("clear_undo_redo") << "clear" << QStringList({"undo", "redo"}) << cleared;
    QTest::newRow("paste_undo") << "paste" << QStringList({"undo"}) << before;
    // Pasting "p\nq" at (3,0) writes p into row 3's id and appends a row for q.
    QTest::newRow("paste_grows_undo") << "pasteGrows" << QStringList({"undo"}) << before;
    QTest::newRow("paste_grows_undo_redo_undo")
        << "pasteGrows" << QStringList({"undo", "redo", "undo"}) << before;
    QTest::newRow("paste_grows_undo_redo")
        << "pasteGrows" << QStringList({"undo", "redo"})
        << QStringList({"1|a", "2|NULL", "3|c", "p|d", "q|NULL"});
}

void tst_GridEditController::undoAndRedo()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, cells);
    if (operation == QLatin1String("type")) {
        select({{0, 1}, {2, 1}});
        // The "t" is typed into both selected cells, and Return commits it.
        QTest::keyClick(m_view.get(), Qt::Key_T);
        QTRY_VERIFY(editor());
        QTest::keyClick(editor(), Qt::Key_Return);
        QTRY_VERIFY(!editor());
        m_view->setFocus();
    } else if (operation == QLatin1String("clear")) {
        select({{0, 1}, {2, 1}, {1, 1}});
        QTest::keyClick(m_view.get(), Qt::Key_Delete);
    } else if (operation == QLatin1String("paste")) {
        QApplication::clipboard()->setText(QStringLiteral("p\nq"));
        select({{0, 1}});
        press(m_view.get(), QKeySequence::Paste);
    } else {
        QApplication::clipboard()->setText(QStringLiteral("p\nq"));
        select({{3, 0}});
        press(m_view.get(), QKeySequence::Paste);
        // The paste grew the table by one row.
        QCOMPARE(m_model->rowCount(), 5);
    }
    for (const QString &key : keys)
        press(m_view.get(), key == QLatin1String("undo") ? QKeySequence::Undo : QKeySequence::Redo);
    QStringList shown;
    for (const QString &row : cellTexts(*m_model))
        shown.append(row.section(QLatin1Char('|'), 0, 1));
    QCOMPARE(shown, cells);
}

void tst_GridEditController::deleteClearsCellsOrAsksForRows()
{
    QSignalSpy rows(m_controller, &GridEditController::deleteRowsRequested);
    // Row 0 is only partly selected, while rows 2 and 3 are selected in all three columns.
    select({{0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}});
    QTest::keyClick(m_view.get(), Qt::Key_Delete);
    QCOMPARE(rows.size(), 1);
    // Fully selected rows are asked for as a row deletion, with their row numbers, instead of
    // being cleared.
    QCOMPARE(rows.first().first().value<QSet<int>>(), QSet<int>({2, 3}));
    QCOMPARE(cellTexts(*m_model).first(), QStringLiteral("1|NULL|NULL")); // cleared, undoable
    QCOMPARE(cellTexts(*m_model).at(2), QStringLiteral("3|c|0x"));        // rows: not cleared
    press(m_view.get(), QKeySequence::Undo);
    QCOMPARE(cellTexts(*m_model).first(), QStringLiteral("1|a|0x01"));

    // Delete inside an open editor is the editor's own key.
    m_view->edit(m_model->index(0, 1));
    QTRY_VERIFY(editor());
    editor()->setFocus();
    QTRY_VERIFY(editor()->hasFocus());
    // With the cursor before "a", Delete removes it, leaving the editor empty.
    editor()->setCursorPosition(0);
    QTest::keyClick(editor(), Qt::Key_Delete);
    QCOMPARE(editor()->text(), QString());
    // The request count is still 1, so the editor's Delete asked for no rows.
    QCOMPARE(rows.size(), 1);
}

void tst_GridEditController::downBelowTheLastRow()
{
    m_view->setCurrentIndex(m_model->index(3, 2));
    // Down on the last row appends a row and moves the current cell into it, keeping column 2.
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(m_model->rowCount(), 5);
    QCOMPARE(m_view->currentIndex(), m_model->index(4, 2));
    // Down on the new last row appends another.
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(m_model->rowCount(), 6);

    // Off the last page, Down at the bottom appends nothing.
    m_controller->setOnLastPage(false);
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(m_model->rowCount(), 6);
    m_view->setCurrentIndex(m_model->index(1, 0));
    QTest::keyClick(m_view.get(), Qt::Key_Down); // the grid's own navigation
    QCOMPARE(m_view->currentIndex(), m_model->index(2, 0));
    QCOMPARE(m_model->rowCount(), 6);
}

void tst_GridEditController::shiftWheelScrollsSideways()
{
    for (int column = 0; column < 3; ++column)
        m_view->setColumnWidth(column, 500);
    QScrollBar *bar = m_view->horizontalScrollBar();
    // The scroll range is updated asynchronously, so it is awaited.
    QTRY_VERIFY(bar->maximum() > 600);
    bar->setValue(400);
    const QPoint at(50, 30);
    // One downward wheel step (-120 on the vertical axis) with Shift held.
    QWheelEvent wheel(at, m_view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view->viewport(), &wheel);
    // The horizontal bar moves from 400 to 520 and the vertical bar does not move.
    QCOMPARE(bar->value(), 520);
    QCOMPARE(m_view->verticalScrollBar()->value(), 0);
}

// The test class is declared in this file, so its moc output is included here.
QTEST_MAIN(tst_GridEditController)
#include "tst_GridEditController.moc"
