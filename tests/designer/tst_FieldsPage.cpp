/*
 * Tests FieldsPage, the grid of column definitions, with no server involved. Each test builds a
 * Page, which loads a fixed four-column ColumnsLoad and then clears its edited spy, so every count
 * starts at zero. The tests drive the grid, its details panel and the page's slots through Qt
 * widgets. They read the results back with the FieldsGrid helpers (readRow, gridPart, hasKey,
 * cellText, typeCombo). columnAt is compared with loadedColumns to show that values the grid does
 * not display survive unchanged.
 */
#include "ColumnDefinitionToString.h"
#include "FieldsGridRows.h"
#include "FieldsPage.h"
#include "ScriptedPrompts.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace FieldsGrid;

// Each private slot is one test case; QTest runs them in declaration order, each on a fresh Page.
class tst_FieldsPage : public QObject
{
    Q_OBJECT

private slots:
    void loadFillsGridAndDetails();
    void detailsPanel();
    void downOnLastRowAddsRow();
    void removeRowsReportsTheirNames();
    void duplicateCopiesTheDefinitionOnly();
    void moveKeepsTheWholeRow();
    void contextMenu();
    void columnAtKeepsWhatTheGridDoesNotShow();
};

namespace {

// Sets name and serverName to the same text and leaves every other field at its default, so a
// fixture row starts with only a name, a type and a length.
ColumnDefinition column(const QString &name, const QString &type, const QString &length = {})
{
    ColumnDefinition c;
    c.serverName = c.name = name;
    c.type = type;
    c.length = length;
    return c;
}

// id int(10) unsigned zerofill NOT NULL AUTO_INCREMENT (key), price decimal(10,2) DEFAULT NULL
// with a comment, code varchar(20) latin1_bin NOT NULL DEFAULT '', ts with ON UPDATE.
ColumnsLoad fixtureLoad()
{
    ColumnDefinition id = column(u"id"_s, u"int"_s, u"10"_s);
    id.notNull = id.primaryKey = id.autoIncrement = id.isUnsigned = id.zerofill = true;
    ColumnDefinition price = column(u"price"_s, u"decimal"_s, u"10,2"_s);
    price.comment = u"it's"_s;
    price.defaultValue = price.defaultSql = u"NULL"_s;
    ColumnDefinition code = column(u"code"_s, u"varchar"_s, u"20"_s);
    code.notNull = true;
    code.defaultValue = code.defaultSql = u"''"_s;
    code.characterSet = u"latin1"_s;
    code.collation = u"latin1_bin"_s;
    ColumnDefinition ts = column(u"ts"_s, u"timestamp"_s);
    ts.notNull = true;
    ts.defaultValue = ts.defaultSql = u"current_timestamp()"_s;
    ts.onUpdate = u"current_timestamp()"_s;
    // The second member is the error text; it is empty here, while loadFillsGridAndDetails passes
    // an empty list with a message to model a failed load.
    return {{id, price, code, ts}, QString()};
}

// Page loads the fixture in its constructor and clears the spy afterwards, so the load itself
// never counts as an edit in any test.
struct Page
{
    FieldsPage page;
    // Declared after page, so the page already exists when the spy connects to its edited signal;
    // reversing the two members would hand the spy an unconstructed object.
    QSignalSpy edited{&page, &DesignerPage::edited};

    Page()
    {
        page.applyColumns(fixtureLoad());
        edited.clear();
    }
    QTableWidget *grid() const { return page.grid(); }
    QString text(int row, int column) const { return cellText(grid(), row, column); }
    QComboBox *defaultCombo() const
    {
        // findChild returns the first QComboBox under the panel, so this relies on the default
        // editor being the only combo there.
        return page.findChild<QWidget *>(u"designerDetailsPanel"_s)->findChild<QComboBox *>();
    }
    QCheckBox *detailsBox(const QString &text) const
    {
        // Matches on the exact label text, so a renamed label makes the lookup return nullptr.
        for (QCheckBox *box :
             page.findChild<QWidget *>(u"designerDetailsPanel"_s)->findChildren<QCheckBox *>()) {
            if (box->text() == text)
                return box;
        }
        return nullptr;
    }
};

} // namespace

void tst_FieldsPage::loadFillsGridAndDetails()
{
    Page p;
    // The tester checks the grid model's signals and invariants for as long as it lives, which
    // here includes the failed reload at the end.
    QAbstractItemModelTester tester(p.grid()->model());
    QCOMPARE(p.grid()->rowCount(), 4);
    QCOMPARE(p.page.loadedColumns(), fixtureLoad().columns);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(readRow(p.grid(), row), gridPart(fixtureLoad().columns.at(row)));
    // Row 1 is price, which has no key, and row 0 is id, the fixture's only key column; a keyed
    // row also carries an icon in its Key cell.
    QVERIFY(!hasKey(p.grid(), 1));
    QVERIFY(hasKey(p.grid(), 0));
    QVERIFY(!p.grid()->item(0, Key)->icon().isNull());
    // These four values appear only in the details panel, so the grid keeps their columns hidden
    // while still holding the data.
    for (const int hidden : {Default, AutoIncrement, Unsigned, Zerofill})
        QVERIFY(p.grid()->isColumnHidden(hidden));

    // Row 0 is current and its hidden values fill the panel, without counting as an edit.
    QCOMPARE(p.grid()->currentRow(), 0);
    // Row 0 is id, loaded with auto-increment and zerofill set, so both boxes come up checked
    // without emitting edited.
    QVERIFY(p.defaultCombo()->isEnabled());
    QVERIFY(p.detailsBox(u"Auto Increment"_s)->isChecked());
    QVERIFY(p.detailsBox(u"Zerofill"_s)->isChecked());
    QCOMPARE(p.edited.count(), 0);

    // A failed load leaves nothing behind and a disabled panel.
    p.page.applyColumns({{}, u"Lost connection"_s});
    // An empty column list that comes with an error text clears the grid and the loaded copy
    // alike, and it does not mark the page as edited.
    QCOMPARE(p.grid()->rowCount(), 0);
    QVERIFY(p.page.loadedColumns().isEmpty());
    QVERIFY(!p.defaultCombo()->isEnabled());
    QCOMPARE(p.edited.count(), 0);
}

void tst_FieldsPage::detailsPanel()
{
    Page p;
    // Row 2 is code: its default is the quoted empty string '' and it has no auto-increment.
    p.grid()->setCurrentCell(2, Name);
    QCOMPARE(p.defaultCombo()->currentText(), u"''"_s);
    QVERIFY(!p.detailsBox(u"Auto Increment"_s)->isChecked());
    QCOMPARE(p.edited.count(), 0);

    // Panel edits go straight into the current row's hidden cells: the combo text is stored as
    // typed, and a checked box stores "1" while an unchecked one leaves the cell empty.
    p.defaultCombo()->setCurrentText(u"CURRENT_TIMESTAMP"_s);
    p.detailsBox(u"Unsigned"_s)->setChecked(true);
    QCOMPARE(p.text(2, Default), u"CURRENT_TIMESTAMP"_s);
    QCOMPARE(p.text(2, Unsigned), u"1"_s);
    QCOMPARE(p.text(2, AutoIncrement), QString());
    QVERIFY(p.edited.count() > 0);
    QCOMPARE(p.text(0, Default), QString()); // the other rows keep theirs

    // Once there is no current cell and no selection, the panel has no row to edit, so its
    // controls are disabled.
    p.grid()->setCurrentCell(-1, -1);
    p.grid()->clearSelection();
    QVERIFY(!p.defaultCombo()->isEnabled());
    QVERIFY(!p.detailsBox(u"Zerofill"_s)->isEnabled());
}

void tst_FieldsPage::downOnLastRowAddsRow()
{
    Page p;
    // The page must be shown and the grid focused, or the key click would not reach the grid's key
    // handling.
    p.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));
    p.grid()->setFocus();

    p.grid()->setCurrentCell(0, Length);
    // Down on any row but the last only moves the current row, and the row count stays at 4.
    QTest::keyClick(p.grid(), Qt::Key_Down);
    QCOMPARE(p.grid()->rowCount(), 4);
    QCOMPARE(p.grid()->currentRow(), 1);

    p.grid()->setCurrentCell(3, Length);
    // Down on the last row (row 3) appends row 4, moves to its Name cell and opens its editor; the
    // new row has no serverName and has int as its type.
    QTest::keyClick(p.grid(), Qt::Key_Down);
    QCOMPARE(p.grid()->rowCount(), 5);
    QCOMPARE(p.grid()->currentRow(), 4);
    QCOMPARE(p.grid()->currentColumn(), int(Name));
    QCOMPARE(serverName(p.grid(), 4), QString());
    QCOMPARE(typeCombo(p.grid(), 4)->currentText(), u"int"_s);
    // The name's editor is open (the type combos' line edits sit inside their combos).
    QCOMPARE(p.grid()->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly).size(), 1);
    QVERIFY(p.edited.count() > 0);
}

void tst_FieldsPage::removeRowsReportsTheirNames()
{
    Page p;
    QSignalSpy removed(&p.page, &FieldsPage::columnsRemoved);
    // Row 4 gets a name with spaces around it, and row 5 is left without a name.
    p.page.addColumn();
    p.grid()->item(4, Name)->setText(u"  fresh "_s);
    p.page.addColumn(); // unnamed: removed without a name

    p.grid()->clearSelection();
    // Each call adds to the selection with Select and never clears it, so the five cells below
    // pick rows 0, 2, 4 and 5; the two cells on row 2 still remove that row only once.
    const auto select = [&p](int row, int column) {
        p.grid()->selectionModel()->select(p.grid()->model()->index(row, column),
                                           QItemSelectionModel::Select);
    };
    select(0, Name);
    select(2, Comment);
    select(2, Length);
    select(4, Name);
    select(5, Name);
    // Clearing the spy here means the single count checked below belongs to removeColumn alone.
    p.edited.clear();
    p.page.removeColumn();

    // Of the six rows, four are removed: rows 0 (id), 2 (code), 4 and 5. price and ts remain, in
    // their original order.
    QCOMPARE(p.grid()->rowCount(), 2);
    QCOMPARE(p.text(0, Name), u"price"_s);
    QCOMPARE(p.text(1, Name), u"ts"_s);
    // A single signal carries all the removed names as one set; the unnamed row 5 adds nothing to
    // it.
    QCOMPARE(removed.count(), 1);
    // A new row's name goes as typed: blanks around a name belong to it.
    QCOMPARE(removed.first().first().value<QSet<QString>>(),
             (QSet<QString>{u"id"_s, u"code"_s, u"  fresh "_s}));
    QCOMPARE(p.edited.count(), 1);

    // Nothing selected and no current row: nothing goes, the design still counts as edited.
    p.grid()->clearSelection();
    // With no selection, the current row would be the fallback target, so it is cleared as well to
    // leave nothing to remove.
    p.grid()->setCurrentCell(-1, -1);
    p.page.removeColumn();
    QCOMPARE(p.grid()->rowCount(), 2);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(p.edited.count(), 2);
}

void tst_FieldsPage::duplicateCopiesTheDefinitionOnly()
{
    Page p;
    // The copy of row 0 is inserted directly below it, at row 1, and the old rows 1 to 3 move
    // down.
    p.grid()->setCurrentCell(0, Name);
    p.page.duplicateColumn();
    QCOMPARE(p.grid()->rowCount(), 5);
    const ColumnDefinition copy = readRow(p.grid(), 1);
    ColumnDefinition expected;
    expected.name = u"id_copy"_s;
    expected.type = u"int"_s;
    expected.length = u"10"_s;
    expected.notNull = true;
    QCOMPARE(copy, expected); // no key, default, AI, unsigned or zerofill; a new column
    QVERIFY(p.edited.count() > 0);

    // With no current row nothing is copied, so the count stays at five.
    p.grid()->setCurrentCell(-1, -1);
    p.page.duplicateColumn();
    QCOMPARE(p.grid()->rowCount(), 5);
}

void tst_FieldsPage::moveKeepsTheWholeRow()
{
    Page p;
    const QList<ColumnDefinition> loaded = fixtureLoad().columns;
    p.grid()->setCurrentCell(0, Name);
    // Moving row 0 down swaps it with row 1, and the current row follows to 1. The order is now
    // price, id, code, ts.
    p.page.moveColumnDown();
    QCOMPARE(readRow(p.grid(), 1), gridPart(loaded.at(0)));
    QCOMPARE(readRow(p.grid(), 0), gridPart(loaded.at(1)));
    QCOMPARE(p.grid()->currentRow(), 1);
    QVERIFY(p.edited.count() > 0);

    p.grid()->setCurrentCell(3, Name);
    // Moving row 3 up swaps it with row 2, giving price, id, ts, code; the current row follows to
    // 2.
    p.page.moveColumnUp();
    QCOMPARE(readRow(p.grid(), 2), gridPart(loaded.at(3)));
    QCOMPARE(readRow(p.grid(), 3), gridPart(loaded.at(2)));
    QCOMPARE(p.grid()->currentRow(), 2);

    // At the edges nothing moves.
    p.grid()->setCurrentCell(0, Name);
    // Moving up from row 0 and down from row 3 must leave the order untouched.
    p.page.moveColumnUp();
    p.grid()->setCurrentCell(3, Name);
    p.page.moveColumnDown();
    // In loaded indices the grid order price, id, ts, code is 1, 0, 3, 2.
    const QList<int> order{1, 0, 3, 2};
    for (int row = 0; row < 4; ++row)
        QCOMPARE(readRow(p.grid(), row), gridPart(loaded.at(order.at(row))));

    // The key flag goes with its row; toggling it on another row makes a composite key.
    p.grid()->setCurrentCell(0, Name);
    // Row 0 is now price, which has no key. Toggling adds it to id's key on row 1 instead of
    // moving the key; toggling again takes it out and clears the icon.
    p.page.togglePrimaryKey();
    QVERIFY(hasKey(p.grid(), 0));
    QVERIFY(hasKey(p.grid(), 1));
    p.page.togglePrimaryKey();
    QVERIFY(!hasKey(p.grid(), 0));
    QVERIFY(p.grid()->item(0, Key)->icon().isNull());
}

void tst_FieldsPage::contextMenu()
{
    // The prompts object answers each menu with the next entry of menuChoices, and an empty choice
    // dismisses the menu. lastMenuEntries records the entries that were offered.
    ScriptedPrompts prompts;
    Page p;
    p.grid()->setCurrentCell(1, Name);
    // Three menus follow, taking these choices in order: duplicate row 1 (price), insert at row 1,
    // then dismiss.
    prompts.menuChoices = {u"Duplicate Field"_s, u"Insert Field"_s, QString()};
    p.page.showContextMenu(QPoint(5, 5));
    QCOMPARE(prompts.lastMenuEntries,
             (QStringList{u"Add Field"_s, u"Insert Field"_s, u"Duplicate Field"_s, QString(),
                          u"Delete Field"_s}));
    // The copy lands below price, at row 2, and takes the _copy suffix.
    QCOMPARE(p.text(2, Name), u"price_copy"_s);

    p.grid()->setCurrentCell(1, Name);
    p.page.showContextMenu(QPoint(5, 5));
    // The duplicate took the grid from 4 to 5 rows, and the insert took it to 6.
    QCOMPARE(p.grid()->rowCount(), 6);
    QCOMPARE(p.text(1, Name), QString()); // inserted before the current row
    QCOMPARE(p.text(2, Name), u"price"_s);

    p.page.showContextMenu(QPoint(5, 5)); // dismissed
    QCOMPARE(p.grid()->rowCount(), 6);
}

void tst_FieldsPage::columnAtKeepsWhatTheGridDoesNotShow()
{
    Page p;
    const QList<ColumnDefinition> loaded = fixtureLoad().columns;
    // Straight after the load, columnAt rebuilds each full definition, hidden values included.
    for (int row = 0; row < loaded.size(); ++row)
        QCOMPARE(p.page.columnAt(row), loaded.at(row)); // untouched rows are unchanged

    // An edited default is written from its text; the collation stays while the type does.
    p.grid()->item(2, Default)->setText(u"x'y"_s);
    p.grid()->item(2, Length)->setText(u"30"_s);
    ColumnDefinition code = p.page.columnAt(2);
    QCOMPARE(code.defaultSql, u"'x''y'"_s);
    QCOMPARE(code.collation, u"latin1_bin"_s);
    QCOMPARE(columnDefinitionSql(code), u"`code` varchar(30) CHARACTER SET latin1 COLLATE "
                                        "latin1_bin NOT NULL DEFAULT 'x''y'"_s);
    // After a switch to int, the character set and collation are left out of the SQL. A typed ''
    // comes through unchanged, whereas x'y was quoted.
    typeCombo(p.grid(), 2)->setCurrentText(u"int"_s);
    p.grid()->item(2, Length)->setText(QString());
    p.grid()->item(2, Default)->setText(u"''"_s);
    QCOMPARE(columnDefinitionSql(p.page.columnAt(2)), u"`code` int NOT NULL DEFAULT ''"_s);

    // Moved rows keep theirs; new rows have none.
    p.grid()->setCurrentCell(3, Name);
    // ts moves from row 3 to row 2 and still yields its loaded definition, ON UPDATE included.
    p.page.moveColumnUp();
    QCOMPARE(p.page.columnAt(2), loaded.at(3));
    // A new row is int and nullable. Its name keeps its leading space, and the default now() is
    // written without quotes.
    p.page.addColumn();
    p.grid()->item(4, Name)->setText(u" added"_s);
    p.grid()->item(4, Default)->setText(u"now()"_s);
    QCOMPARE(columnDefinitionSql(p.page.columnAt(4)), u"` added` int NULL DEFAULT now()"_s);
}

// QTEST_MAIN supplies main, which creates the application object these widgets need and then runs
// the test slots.
QTEST_MAIN(tst_FieldsPage)
#include "tst_FieldsPage.moc"
