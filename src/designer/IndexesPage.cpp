/*
 * The Indexes page holds one grid row per secondary index, and addIndex builds every row, whether
 * a user adds it or a load fills it. applyIndexes fills the grid from loaded definitions and keeps
 * them in m_loaded. Each Name item stores the server name in Qt::UserRole, and that value is empty
 * for a new row. readIndexRow and editedIndexes read the rows back, and saveClauses compares them
 * with m_loaded through indexClauses. Edits reach markEdited through itemChanged for the Name and
 * Comment items, and through signals connected per row for the field edit and the two combo boxes.
 */
#include "IndexesPage.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "ColumnReferences.h"
#include "DatabaseBridge.h"
#include "DesignerGridWidths.h"
#include "DesignerStyle.h"
#include "IndexFieldDialog.h"
#include "StyleRules.h"
#include "UserPrompts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Grid column indexes for the five cells of a row.
enum Column { Name, Fields, Kind, Method, Comment };

// The page's one sheet: the grid, then the field list cells in it.
QString pageSheet()
{
    StyleRules sheet;
    addDesignerPageRules(sheet);
    addDesignerGridRules(sheet, u"indexesGrid"_s);
    // The field edit is transparent and borderless, so it looks like a plain grid cell.
    sheet.rule(u"QLineEdit#indexFieldsEdit"_s)
        .setText(u"background: transparent; border: none;"_s)
        .set(QLatin1StringView("color"), AppTheme::textPrimary);
    addButtonRules(sheet, {.selector = u"QToolButton#indexFieldsButton"_s,
                           .normal = {.background = AppTheme::bgControl,
                                      .color = u"white"_s,
                                      .border = u"none"_s,
                                      .padding = u"0px 4px"_s},
                           .hover = {.background = AppTheme::border}});
    return sheet.text();
}

// A cell without an item reads as empty.
QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

IndexesPage::IndexesPage(const QString &database, const QString &table, DatabaseBridge *bridge,
                         DesignerLoads *loads, QWidget *parent)
    : DesignerTablePage(database, table, bridge, loads, parent)
{
    QVBoxLayout *layout = createPageLayout(pageSheet());

    m_grid = createGrid(u"indexesGrid"_s,
                        {u"Name"_s, u"Fields"_s, u"Index Type"_s, u"Index Method"_s, u"Comment"_s});
    setDesignerColumnWidths(m_grid, {200, 200, 100, 100},
                            {{Kind, indexKinds()}, {Method, indexMethods()}});
    layout->addWidget(m_grid);
    // itemChanged covers only the Name and Comment items. The cell widgets emit no itemChanged, so
    // addIndex and createFieldsCell connect them to markEdited themselves.
    connect(m_grid, &QTableWidget::itemChanged, this, &IndexesPage::markEdited);
}

IndexesPage::~IndexesPage()
{
    // An open cell editor commits when it goes; that is no edit.
    m_filling = true;
    // Blocking the grid's signals also keeps itemChanged from reaching markEdited while the page
    // is torn down.
    m_grid->blockSignals(true);
}

void IndexesPage::setColumnNames(std::function<QList<QString>()> columnNames)
{
    m_columnNames = std::move(columnNames);
}

QWidget *IndexesPage::createFieldsCell()
{
    // The cell is a container that holds a line edit and a "..." button. fieldsEdit finds the line
    // edit again with findChild.
    auto *cell = new QWidget(m_grid);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *edit = new QLineEdit(cell);
    edit->setObjectName(u"indexFieldsEdit"_s);
    auto *button = new QToolButton(cell);
    button->setText(u"..."_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setObjectName(u"indexFieldsButton"_s);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    connect(edit, &QLineEdit::textChanged, this, &IndexesPage::markEdited);
    // The row is looked up at the click: rows above may have gone since.
    connect(button, &QToolButton::clicked, this, [this, cell] {
        for (int row = 0; row < m_grid->rowCount(); ++row) {
            if (m_grid->cellWidget(row, Fields) == cell) {
                openIndexFieldDialog(row);
                return;
            }
        }
    });
    return cell;
}

// A new row gets the placeholder name "idx_name" and an empty server name in Qt::UserRole, which
// marks it as an index to add. applyIndexes overwrites both for a loaded row.
void IndexesPage::addIndex()
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    auto *name = new QTableWidgetItem(u"idx_name"_s);
    name->setData(Qt::UserRole, QString());
    m_grid->setItem(row, Name, name);
    m_grid->setCellWidget(row, Fields, createFieldsCell());

    // The kind combo starts at NORMAL and the method combo at BTREE, the first item of each list.
    auto *kind = new QComboBox(m_grid);
    kind->addItems(indexKinds());
    m_grid->setCellWidget(row, Kind, kind);
    auto *method = new QComboBox(m_grid);
    method->addItems(indexMethods());
    m_grid->setCellWidget(row, Method, method);
    // The kind is connected only after the method combo is in its cell, because kindChanged looks
    // that combo up by row.
    connect(kind, &QComboBox::currentTextChanged, this, [this, kind] { kindChanged(kind); });
    connect(method, &QComboBox::currentTextChanged, this, &IndexesPage::markEdited);
    m_grid->setItem(row, Comment, new QTableWidgetItem());
    markEdited();
}

// FULLTEXT and SPATIAL indexes have no method to choose: the box goes blank and still.
void IndexesPage::kindChanged(QComboBox *kind)
{
    // The row is found by the combo pointer, since rows may have been removed or added since the
    // combo was made.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        if (kindCombo(row) != kind)
            continue;
        QComboBox *method = methodCombo(row);
        const bool hasMethod = indexKindHasMethod(kind->currentText());
        method->setEnabled(hasMethod);
        // Index -1 blanks the box. Switching back to a kind that has a method picks the first
        // method, BTREE, and the box's own currentTextChanged then reports the edit too.
        if (!hasMethod)
            method->setCurrentIndex(-1);
        else if (method->currentIndex() < 0)
            method->setCurrentIndex(0);
    }
    markEdited();
}

void IndexesPage::removeIndex()
{
    const int row = m_grid->currentRow();
    // With no current row, nothing is removed and no edit is reported.
    if (row < 0)
        return;
    m_grid->removeRow(row);
    markEdited();
}

void IndexesPage::openIndexFieldDialog(int row)
{
    QLineEdit *edit = fieldsEdit(row);
    if (!edit)
        return;
    // The dialog runs while the page stays live, so the row can be removed or the grid refilled
    // meanwhile. The QPointer then reads null and the result is dropped.
    QPointer<QLineEdit> target = edit;
    // With no column source set, the dialog offers no columns.
    IndexFieldDialog dialog(edit->text(), m_columnNames ? m_columnNames() : QList<QString>(), this);
    if (UserPrompts::instance().execDialog(&dialog) == QDialog::Accepted && target)
        target->setText(dialog.getResult());
}

void IndexesPage::loadIndexes()
{
    // The grid and m_loaded are emptied before the query starts. A failed result reads as an empty
    // list, so applyIndexes then leaves the page empty.
    refillGrid(m_grid, [this] { m_loaded.clear(); });
    watchQuery(indexesQuery(m_database, m_table),
               [this](const QueryResult &result) { applyIndexes(readIndexDefinitions(result)); });
}

void IndexesPage::applyIndexes(const QList<IndexDefinition> &indexes)
{
    refillGrid(m_grid, [this, &indexes] {
        m_loaded = indexes;
        for (const IndexDefinition &index : indexes) {
            addIndex();
            // addIndex appends, so the new row is always the last one.
            const int row = m_grid->rowCount() - 1;
            m_grid->item(row, Name)->setText(index.name);
            m_grid->item(row, Name)->setData(Qt::UserRole, index.serverName);
            fieldsEdit(row)->setText(index.fields);
            // The kind is set before the method, so kindChanged has already blanked and disabled
            // the method box for FULLTEXT and SPATIAL. A method that is not offered leaves the box
            // at its current choice.
            kindCombo(row)->setCurrentText(index.kind);
            if (indexKindHasMethod(index.kind) && methodCombo(row)->findText(index.method) >= 0)
                methodCombo(row)->setCurrentText(index.method);
            m_grid->item(row, Comment)->setText(index.comment);
        }
    });
}

IndexDefinition IndexesPage::readIndexRow(int row) const
{
    IndexDefinition index;
    // An out-of-range row gives a definition with every field empty.
    if (row < 0 || row >= m_grid->rowCount())
        return index;
    if (const QTableWidgetItem *name = m_grid->item(row, Name)) {
        index.serverName = name->data(Qt::UserRole).toString();
        // The name is taken as typed, with no trimming, so a stray blank counts as a rename.
        index.name = name->text();
    }
    if (const QLineEdit *edit = fieldsEdit(row))
        index.fields = edit->text();
    index.kind = kindCombo(row)->currentText();
    if (indexKindHasMethod(index.kind))
        index.method = methodCombo(row)->currentText();
    index.comment = cellText(m_grid, row, Comment);
    return index;
}

QList<IndexDefinition> IndexesPage::editedIndexes() const
{
    QList<IndexDefinition> indexes;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        indexes.append(readIndexRow(row));
    return indexes;
}

QLineEdit *IndexesPage::fieldsEdit(int row) const
{
    // Null when the cell holds no widget or the widget has no line edit.
    const QWidget *cell = m_grid->cellWidget(row, Fields);
    return cell ? cell->findChild<QLineEdit *>() : nullptr;
}

QComboBox *IndexesPage::kindCombo(int row) const
{
    return qobject_cast<QComboBox *>(m_grid->cellWidget(row, Kind));
}

QComboBox *IndexesPage::methodCombo(int row) const
{
    return qobject_cast<QComboBox *>(m_grid->cellWidget(row, Method));
}

DesignClauses IndexesPage::saveClauses(const QSet<QString> &droppedColumns,
                                       const QMap<QString, QString> &nameChanges) const
{
    return indexClauses(m_loaded, editedIndexes(), droppedColumns, nameChanges);
}

void IndexesPage::removeRowsReferencingColumns(const QSet<QString> &columns)
{
    // Rows are scanned from the bottom, so removing one does not shift the rows that are still to
    // be checked.
    for (int row = m_grid->rowCount() - 1; row >= 0; --row) {
        const QLineEdit *edit = fieldsEdit(row);
        if (edit && fieldsReferenceAny(edit->text(), columns))
            m_grid->removeRow(row);
    }
}

void IndexesPage::reloadTheme()
{
    // The sheet is rebuilt so that it picks up the current AppTheme colours.
    setStyleSheet(pageSheet());
}
