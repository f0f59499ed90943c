// The Indexes, Foreign Keys and Checks pages inside the designer, driven through their tools and
// cells, without a server: what each edit does to the rows, the dirty mark and the clauses.
#include "AppTheme.h"
#include "ChecksPage.h"
#include "DesignClausesToString.h"
#include "FieldsPage.h"
#include "ForeignKeysPage.h"
#include "IndexFieldDialog.h"
#include "IndexesPage.h"
#include "ScriptedPrompts.h"
#include "SqlCodeEditor.h"
#include "TableDesigner.h"
#include "ThemeManager.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Each slot builds its own Designer, so no slot depends on rows or a dirty mark that another left
// behind; the header test runs once per row of its data table and once per theme.
class tst_ConstraintPages : public QObject
{
    Q_OBJECT

private slots:
    void indexes();
    void indexFieldButtonEditsItsOwnRow();
    void foreignKeys();
    void checks();
    void removedColumnsTakeTheirConstraints();
    void gridsMeasureTheirHeadersAsTheyAreDrawn_data();
    void gridsMeasureTheirHeadersAsTheyAreDrawn();
    void partsTakeTheirLookFromTheirPage();
};

namespace {

// Sets serverName and name to the same text, as for a column the server already has, and always
// types it int.
ColumnDefinition column(const QString &name)
{
    ColumnDefinition c;
    c.serverName = c.name = name;
    c.type = u"int"_s;
    return c;
}

// A designer on table t of database db, filled as a load would fill it.
struct Designer
{
    // Owns the designer through parenthood, so destroying the struct destroys the designer with
    // it.
    QTabWidget tabs;
    TableDesigner *designer;

    // No bridge is given, so the loads started by the first event pass fail; the apply calls then
    // stand in for them, Fields first, so that the constraint rows name columns that the Fields
    // page holds.
    Designer()
        : designer(new TableDesigner(u"db"_s, u"t"_s, nullptr, &tabs))
    {
        tabs.addTab(designer, u"Design: t"_s);
        QCoreApplication::processEvents(); // the loads start, and find no connection
        designer->findChild<FieldsPage *>()->applyColumns(
            {{column(u"id"_s), column(u"a"_s), column(u"b"_s), column(u"body"_s)}, QString()});
        // The three rows cover the clause forms: ft is FULLTEXT, i_a is a plain BTREE index, and
        // i_b has a prefix length, DESC order, HASH and a comment.
        indexes()->applyIndexes({
            {u"ft"_s, u"ft"_s, u"`body`"_s, u"FULLTEXT"_s, u"FULLTEXT"_s, QString()},
            {u"i_a"_s, u"i_a"_s, u"`a`"_s, u"NORMAL"_s, u"BTREE"_s, QString()},
            {u"i_b"_s, u"i_b"_s, u"`b`(4) DESC"_s, u"UNIQUE"_s, u"HASH"_s, u"note"_s},
        });
        // Column 5 of the grid holds ON DELETE (RESTRICT) and column 6 holds ON UPDATE (CASCADE),
        // as the foreignKeys slot reads them back.
        foreignKeys()->applyForeignKeys({
            {u"fk"_s, u"fk"_s, u"`a`"_s, u"db"_s, u"p"_s, u"x"_s, u"RESTRICT"_s, u"CASCADE"_s},
        });
        // The true flag marks b as the column's own check, which the grid shows read-only; the
        // upper-case CHK_T_3 tests that new names are compared without regard to letter case.
        checks()->applyChecks({{
                                   {u"CHK_T_3"_s, u"CHK_T_3"_s, u"`b` > 0"_s, false},
                                   {u"b"_s, u"b"_s, u"`b` < 9"_s, true},
                               },
                               QString()});
    }

    // Each page is found by its type, so the designer must hold exactly one page of each type for
    // these to be unambiguous.
    IndexesPage *indexes() const { return designer->findChild<IndexesPage *>(); }
    ForeignKeysPage *foreignKeys() const { return designer->findChild<ForeignKeysPage *>(); }
    ChecksPage *checks() const { return designer->findChild<ChecksPage *>(); }
    // The designer puts "* " in front of this text while the design is dirty.
    QString title() const { return tabs.tabText(0); }
    // clickTool only presses buttons visible within the designer, so a page's tools are reachable
    // only after its tab is made current here; a title that matches no tab changes nothing.
    void showPage(const QString &title)
    {
        auto *pages = designer->findChild<QTabWidget *>(u"designerTabs"_s);
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->tabText(i) == title)
                pages->setCurrentIndex(i);
        }
    }
    // The first visible button with that text wins; QFAIL marks the test failed and returns from
    // this helper only, so the calling slot carries on.
    void clickTool(const QString &text)
    {
        for (QToolButton *button : designer->findChildren<QToolButton *>()) {
            if (button->text() == text && button->isVisibleTo(designer)) {
                button->click();
                return;
            }
        }
        QFAIL(qPrintable("no tool " + text));
    }
    // Clean means every constraint page gives empty clauses when no column is dropped or renamed,
    // and the designer carries no dirty mark.
    bool untouched() const
    {
        for (const DesignerPage *page :
             std::initializer_list<const DesignerPage *>{indexes(), foreignKeys(), checks()}) {
            if (!page->saveClauses({}, {}).isEmpty())
                return false;
        }
        return !designer->isDirty();
    }
};

// Returns null when the cell has no widget or its widget is not a combo box.
QComboBox *combo(const QTableWidget *grid, int row, int column)
{
    return qobject_cast<QComboBox *>(grid->cellWidget(row, column));
}

// Cell editors open on the grid (the line edits of cell widgets sit inside those widgets).
qsizetype openEditors(const QTableWidget *grid)
{
    return grid->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly).size();
}

// Every row must have an item in that column, since the text is read without a null check.
QStringList columnTexts(const QTableWidget *grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts.append(grid->item(row, column)->text());
    return texts;
}

} // namespace

void tst_ConstraintPages::indexes()
{
    Designer d;
    QTableWidget *grid = d.indexes()->grid();
    // The tester watches every row insert and removal below and fails the test if the grid's model
    // reports them inconsistently.
    QAbstractItemModelTester tester(grid->model());
    QVERIFY(d.untouched());
    QCOMPARE(columnTexts(grid, 0), (QStringList{u"ft"_s, u"i_a"_s, u"i_b"_s}));
    QCOMPARE(d.indexes()->fieldsEdit(2)->text(), u"`b`(4) DESC"_s);
    QCOMPARE(combo(grid, 2, 3)->currentText(), u"HASH"_s);
    // A FULLTEXT index has no method to choose.
    QCOMPARE(combo(grid, 0, 2)->currentText(), u"FULLTEXT"_s);
    QVERIFY(!combo(grid, 0, 3)->isEnabled());
    QCOMPARE(combo(grid, 0, 3)->currentText(), QString());

    d.showPage(u"Indexes"_s);
    d.clickTool(u"Add Index"_s);
    QCOMPARE(grid->rowCount(), 4);
    // A new index starts as idx_name, NORMAL and BTREE, and marks the design dirty.
    QCOMPARE(grid->item(3, 0)->text(), u"idx_name"_s);
    QCOMPARE(combo(grid, 3, 2)->currentText(), u"NORMAL"_s);
    QCOMPARE(combo(grid, 3, 3)->currentText(), u"BTREE"_s);
    QCOMPARE(d.title(), u"* Design: t"_s);

    d.indexes()->fieldsEdit(3)->setText(u"`body`"_s);
    combo(grid, 3, 2)->setCurrentText(u"FULLTEXT"_s);
    QVERIFY(!combo(grid, 3, 3)->isEnabled());
    // Leaving FULLTEXT enables the method combo again and sets it to BTREE.
    combo(grid, 0, 2)->setCurrentText(u"NORMAL"_s); // the method comes back
    QCOMPARE(combo(grid, 0, 3)->currentText(), u"BTREE"_s);
    grid->item(2, 4)->setText(u"it's"_s);
    grid->setCurrentCell(1, 0);
    d.clickTool(u"Delete Index"_s);
    // Deleted i_a is a plain drop. Changed rows are dropped and added again: ft as a NORMAL BTREE
    // index, and i_b keeping its prefix, DESC and HASH, with the quote in "it's" doubled. The new
    // FULLTEXT row is added last, with no USING.
    QCOMPARE(d.indexes()->saveClauses({}, {}),
             (DesignClauses{{},
                            {},
                            {u"DROP INDEX `i_a`"_s},
                            {u"DROP INDEX `ft`"_s, u"ADD INDEX `ft` (`body`) USING BTREE"_s,
                             u"DROP INDEX `i_b`"_s,
                             u"ADD UNIQUE INDEX `i_b` (`b`(4) DESC) USING HASH COMMENT 'it''s'"_s,
                             u"ADD FULLTEXT INDEX `idx_name` (`body`)"_s},
                            {}}));

    // A load replaces the rows and the baseline without marking anything.
    d.designer->setDirty(false);
    d.indexes()->applyIndexes({});
    QCOMPARE(grid->rowCount(), 0);
    // This passes only if the load left no dirty mark and no clause against the rows it replaced.
    QVERIFY(d.untouched());
}

void tst_ConstraintPages::indexFieldButtonEditsItsOwnRow()
{
    ScriptedPrompts prompts;
    Designer d;
    QTableWidget *grid = d.indexes()->grid();
    QString opened;
    QStringList columns;
    // Stands in for the dialog: it records the text the dialog opened with and the column names
    // its first combo offers, adds a row, which becomes `id` ASC, and accepts.
    prompts.dialogHandler = [&](QDialog *dialog) {
        auto *fields = qobject_cast<IndexFieldDialog *>(dialog);
        opened = fields->getResult();
        auto *names = dialog->findChild<QTableWidget *>()->cellWidget(0, 0);
        for (int i = 0; i < qobject_cast<QComboBox *>(names)->count(); ++i)
            columns.append(qobject_cast<QComboBox *>(names)->itemText(i));
        fields->addRow();
        return int(QDialog::Accepted);
    };

    grid->setCurrentCell(0, 0);
    // Removing ft moves i_a to row 0 and i_b to row 1, so the button now in row 1 must still edit
    // i_b.
    d.indexes()->removeIndex();
    // The row of i_b moved up; its button still edits it.
    QWidget *cell = grid->cellWidget(1, 1);
    cell->findChild<QToolButton *>()->click();
    QCOMPARE(prompts.log, QStringList{u"execDialog|Fields|"_s});
    QCOMPARE(opened, u"`b`(4) DESC"_s);
    // The dialog offers the Fields page's columns in grid order.
    QCOMPARE(columns, (QStringList{u"id"_s, u"a"_s, u"b"_s, u"body"_s}));
    QCOMPARE(d.indexes()->fieldsEdit(1)->text(), u"`b`(4) DESC, `id` ASC"_s);
    QCOMPARE(d.indexes()->fieldsEdit(0)->text(), u"`a`"_s);

    // Cancelled: the row keeps its list.
    prompts.dialogHandler = nullptr;
    d.indexes()->openIndexFieldDialog(0);
    QCOMPARE(d.indexes()->fieldsEdit(0)->text(), u"`a`"_s);
}

void tst_ConstraintPages::foreignKeys()
{
    Designer d;
    QTableWidget *grid = d.foreignKeys()->grid();
    QAbstractItemModelTester tester(grid->model());
    QCOMPARE(combo(grid, 0, 6)->currentText(), u"CASCADE"_s);

    // A changed rule marks the design dirty at once; the key is dropped in a statement of its own
    // and then added again, with the reference qualified by its database.
    combo(grid, 0, 5)->setCurrentText(u"SET NULL"_s);
    QVERIFY(d.designer->isDirty());
    const DesignClauses changed = d.foreignKeys()->saveClauses({}, {});
    QCOMPARE(changed.separateDrops, QList<QString>{u"DROP FOREIGN KEY `fk`"_s});
    QCOMPARE(changed.adds, QList<QString>{u"ADD CONSTRAINT `fk` FOREIGN KEY (`a`) REFERENCES "
                                          "`db`.`p` (`x`) ON DELETE SET NULL ON UPDATE CASCADE"_s});

    d.showPage(u"Foreign Keys"_s);
    // With no current row, Delete Foreign Key removes nothing, so the count stays 1.
    grid->setCurrentCell(-1, -1);
    d.clickTool(u"Delete Foreign Key"_s);
    QCOMPARE(grid->rowCount(), 1);
    // The new key is named fk_t_1, its database defaults to the designer's own, its rule is
    // RESTRICT, it becomes current and one cell editor opens on it.
    d.clickTool(u"Add Foreign Key"_s);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(columnTexts(grid, 0), (QStringList{u"fk"_s, u"fk_t_1"_s}));
    QCOMPARE(grid->item(1, 2)->text(), u"db"_s);
    QCOMPARE(combo(grid, 1, 5)->currentText(), u"RESTRICT"_s);
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(openEditors(grid), 1);
    // Delete takes the current row, which is the key just added.
    d.clickTool(u"Delete Foreign Key"_s);
    QCOMPARE(grid->rowCount(), 1);
}

void tst_ConstraintPages::checks()
{
    Designer d;
    QTableWidget *grid = d.checks()->grid();
    QAbstractItemModelTester tester(grid->model());
    QVERIFY(d.untouched());

    // A column's check is shown but can be neither edited nor deleted here.
    QVERIFY(!(grid->item(1, 1)->flags() & Qt::ItemIsEditable));
    QVERIFY(grid->item(1, 0)->toolTip().contains("`b`"_L1));
    d.showPage(u"Checks"_s);
    grid->setCurrentCell(1, 0);
    // Deleting the read-only column check neither removes its row nor marks the design dirty.
    d.clickTool(u"Delete Check"_s);
    QCOMPARE(grid->rowCount(), 2);
    QVERIFY(!d.designer->isDirty());

    // The new name skips the one taken (letter case ignored); its expression opens for editing.
    d.clickTool(u"Add Check"_s);
    QCOMPARE(grid->item(2, 0)->text(), u"chk_t_4"_s);
    QCOMPARE(grid->currentColumn(), 1);
    QCOMPARE(openEditors(grid), 1);
    QVERIFY(d.designer->isDirty());
    // The typed expression is trimmed of its blanks and otherwise goes into the clause as typed,
    // unquoted.
    grid->item(2, 1)->setText(u" qty >= 0 "_s);
    grid->item(0, 0)->setText(u"renamed"_s);
    // Renaming CHK_T_3 drops it under its old name and adds it under the new one; the column check
    // b appears in no clause.
    QCOMPARE(d.checks()->saveClauses({}, {}),
             (DesignClauses{{},
                            {},
                            {u"DROP CONSTRAINT `CHK_T_3`"_s},
                            {u"ADD CONSTRAINT `renamed` CHECK (`b` > 0)"_s,
                             u"ADD CONSTRAINT `chk_t_4` CHECK (qty >= 0)"_s},
                            {}}));
    grid->setCurrentCell(0, 0);
    d.clickTool(u"Delete Check"_s);
    // Deleting the renamed row still drops CHK_T_3 on the server but no longer adds it back.
    QCOMPARE(d.checks()->saveClauses({}, {}),
             (DesignClauses{{},
                            {},
                            {u"DROP CONSTRAINT `CHK_T_3`"_s},
                            {u"ADD CONSTRAINT `chk_t_4` CHECK (qty >= 0)"_s},
                            {}}));
}

void tst_ConstraintPages::removedColumnsTakeTheirConstraints()
{
    Designer d;
    QTableWidget *fields = d.designer->findChild<FieldsPage *>()->grid();
    // Removing b removes i_b and both checks, the table check and b's own, since each refers to b;
    // fk on a stays.
    fields->setCurrentCell(2, 0); // b
    d.designer->removeColumn();
    QCOMPARE(columnTexts(d.indexes()->grid(), 0), (QStringList{u"ft"_s, u"i_a"_s}));
    QCOMPARE(d.foreignKeys()->grid()->rowCount(), 1);
    QCOMPARE(d.checks()->grid()->rowCount(), 0);
    // The save then drops what the server still has.
    const QSet<QString> dropped{u"b"_s};
    // Given b as dropped, only i_b and CHK_T_3, which the server still has, get drop clauses; b's
    // own check gets none here.
    QCOMPARE(d.indexes()->saveClauses(dropped, {}).drops, QList<QString>{u"DROP INDEX `i_b`"_s});
    QCOMPARE(d.checks()->saveClauses(dropped, {}).drops,
             QList<QString>{u"DROP CONSTRAINT `CHK_T_3`"_s});

    // After b is gone, a is row 1.
    fields->setCurrentCell(1, 0); // a
    d.designer->removeColumn();
    QCOMPARE(d.foreignKeys()->grid()->rowCount(), 0);
    QCOMPARE(d.foreignKeys()->saveClauses({u"a"_s}, {}).drops,
             QList<QString>{u"DROP FOREIGN KEY `fk`"_s});
}

// The rows name grids by object name, including the Fields and Triggers grids as well as the
// constraint pages.
void tst_ConstraintPages::gridsMeasureTheirHeadersAsTheyAreDrawn_data()
{
    QTest::addColumn<QString>("grid");
    QTest::newRow("fields") << u"columnsGrid"_s;
    QTest::newRow("indexes") << u"indexesGrid"_s;
    QTest::newRow("foreign_keys") << u"foreignKeysGrid"_s;
    QTest::newRow("triggers") << u"triggersGrid"_s;
}

// A grid's columns are widened to its header's texts while its page is being built. The header
// must be measured with the padding and borders the page's sheet draws it with, in both themes.
void tst_ConstraintPages::gridsMeasureTheirHeadersAsTheyAreDrawn()
{
    QFETCH(QString, grid);
    ThemeManager *theme = ThemeManager::instance();
    for (const bool dark : {true, false}) {
        theme->setIsDark(dark);
        Designer d;
        auto *table = d.designer->findChild<QTableWidget *>(grid);
        QVERIFY(table);
        const DesignerPage *page = nullptr;
        // Walks up the parents to the first DesignerPage; the grid must sit inside one, or the
        // walk runs off the top.
        for (QWidget *up = table; !page; up = up->parentWidget())
            page = qobject_cast<DesignerPage *>(up);
        // The same header under a fresh copy of the page's sheet, named before it is matched.
        QWidget reference;
        reference.setStyleSheet(page->styleSheet());
        auto *expected = new QTableWidget(0, table->columnCount());
        expected->setObjectName(grid);
        expected->setParent(&reference);
        for (int column = 0; column < table->columnCount(); ++column) {
            expected->setHorizontalHeaderItem(
                column, new QTableWidgetItem(table->horizontalHeaderItem(column)->text()));
        }
        QHeaderView *header = table->horizontalHeader();
        QHeaderView *expectedHeader = expected->horizontalHeader();
        // Polishing applies the copied sheet now, so the size hints below include its padding and
        // borders.
        expectedHeader->ensurePolished();
        // A grid's smallest section may be raised for the combo boxes of its last column; the
        // texts alone are compared.
        header->setMinimumSectionSize(expectedHeader->minimumSectionSize());
        for (int column = 0; column < table->columnCount(); ++column) {
            // Hidden columns are not drawn, so their widths are not checked.
            if (table->isColumnHidden(column))
                continue;
            const int hint = expectedHeader->sectionSizeHint(column);
            QCOMPARE(header->sectionSizeHint(column), hint);
            // The width set while the page was built must fit at least the header text as drawn.
            QVERIFY2(table->columnWidth(column) >= hint,
                     qPrintable(table->horizontalHeaderItem(column)->text()));
        }
    }
    // The theme is a shared instance, so it is put back to dark for the slots that follow.
    theme->setIsDark(true);
}

// The designer and each page style their parts from one sheet of their own: no part has a sheet
// but the SQL editors, which come with theirs. A theme switch restyles those same few.
void tst_ConstraintPages::partsTakeTheirLookFromTheirPage()
{
    ThemeManager *theme = ThemeManager::instance();
    theme->setIsDark(true);
    Designer d;
    d.clickTool(u"Add"_s); // a row made after the sheet was set
    // Gathers every descendant with a sheet of its own, including rows made after the sheet was
    // set.
    const auto withSheets = [&d] {
        QList<QWidget *> styled;
        for (QWidget *part : d.designer->findChildren<QWidget *>()) {
            if (!part->styleSheet().isEmpty())
                styled.append(part);
        }
        return styled;
    };
    const QList<QWidget *> styled = withSheets();
    for (QWidget *part : styled) {
        QVERIFY2(qobject_cast<DesignerPage *>(part) || qobject_cast<SqlCodeEditor *>(part),
                 part->metaObject()->className());
    }
    const QString designerSheet = d.designer->styleSheet();
    QTableWidget *fields = d.designer->findChild<FieldsPage *>()->grid();
    const int typeWidth = fields->columnWidth(1);

    theme->setIsDark(false);
    // A theme switch restyles only the same widgets: none gains a sheet and none loses one.
    QCOMPARE(withSheets(), styled);
    QVERIFY(d.designer->styleSheet() != designerSheet);
    // The grid's base color follows AppTheme::bgBase as read after the switch, and the Type column
    // keeps its width.
    QCOMPARE(fields->palette().color(QPalette::Base), QColor(QString(AppTheme::bgBase)));
    QCOMPARE(fields->columnWidth(1), typeWidth);
    theme->setIsDark(true);
    QCOMPARE(fields->palette().color(QPalette::Base), QColor(QString(AppTheme::bgBase)));
}

// Creates the application and runs each private slot in turn, feeding every _data row to its slot.
QTEST_MAIN(tst_ConstraintPages)
#include "tst_ConstraintPages.moc"
