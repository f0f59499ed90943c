/*
 * Lists the designed table's foreign keys in a grid, one row per key, with combo boxes for the ON
 * DELETE and ON UPDATE rules. loadForeignKeys queries the server, and applyForeignKeys fills the
 * grid and m_loaded. editedForeignKeys reads the rows back, and saveClauses hands both lists to
 * foreignKeyClauses. Each row's Name item carries the key's server name in Qt::UserRole, so a
 * renamed key is still matched with its loaded one.
 */
#include "ForeignKeysPage.h"

#include "ColumnReferences.h"
#include "DatabaseBridge.h"
#include "DesignerGridWidths.h"
#include "DesignerStyle.h"
#include "StyleRules.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Grid column order, matching the header labels given to createGrid.
enum Column { Name, Fields, RefSchema, RefTable, RefFields, OnDelete, OnUpdate };

QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    // A cell with no item reads as an empty string.
    return item ? item->text() : QString();
}

QString pageSheet()
{
    StyleRules sheet;
    addDesignerPageRules(sheet);
    addDesignerGridRules(sheet, u"foreignKeysGrid"_s);
    return sheet.text();
}

} // namespace

ForeignKeysPage::ForeignKeysPage(const QString &database, const QString &table,
                                 DatabaseBridge *bridge, DesignerLoads *loads, QWidget *parent)
    : DesignerTablePage(database, table, bridge, loads, parent)
{
    QVBoxLayout *layout = createPageLayout(pageSheet());

    m_grid =
        createGrid(u"foreignKeysGrid"_s, {u"Name"_s, u"Fields"_s, u"Ref Schema"_s, u"Ref Table"_s,
                                          u"Ref Fields"_s, u"On Delete"_s, u"On Update"_s});
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    setDesignerColumnWidths(m_grid, {150, 150, 100, 150, 150, 100, 100},
                            {{OnDelete, foreignKeyRules()}, {OnUpdate, foreignKeyRules()}});
    layout->addWidget(m_grid);
    connect(m_grid, &QTableWidget::itemChanged, this, &ForeignKeysPage::markEdited);
}

ForeignKeysPage::~ForeignKeysPage()
{
    // An open cell editor commits when it goes; that is no edit.
    m_filling = true;
    m_grid->blockSignals(true);
}

QComboBox *ForeignKeysPage::createRuleCombo(const QString &rule)
{
    auto *combo = new QComboBox(m_grid);
    combo->addItems(foreignKeyRules());
    const int index = combo->findText(rule);
    // A rule not in the list, such as the empty rule of a new key, falls back to the first one,
    // RESTRICT.
    combo->setCurrentIndex(index < 0 ? 0 : index);
    // The combo is a cell widget, so its changes do not reach itemChanged and are connected here.
    connect(combo, &QComboBox::currentTextChanged, this, &ForeignKeysPage::markEdited);
    return combo;
}

int ForeignKeysPage::appendRow(const ForeignKeyDefinition &key)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    auto *name = new QTableWidgetItem(key.name);
    // The server name is stored in Qt::UserRole and is empty for a key added since the load;
    // readForeignKeyRow reads it back.
    name->setData(Qt::UserRole, key.serverName);
    m_grid->setItem(row, Name, name);
    m_grid->setItem(row, Fields, new QTableWidgetItem(key.fields));
    m_grid->setItem(row, RefSchema, new QTableWidgetItem(key.refSchema));
    m_grid->setItem(row, RefTable, new QTableWidgetItem(key.refTable));
    m_grid->setItem(row, RefFields, new QTableWidgetItem(key.refFields));
    m_grid->setCellWidget(row, OnDelete, createRuleCombo(key.onDelete));
    m_grid->setCellWidget(row, OnUpdate, createRuleCombo(key.onUpdate));
    return row;
}

void ForeignKeysPage::addForeignKey()
{
    ForeignKeyDefinition key;
    // Example: for table orders the new key is named fk_orders_1; it references the page's own
    // database until edited.
    key.name = u"fk_%1_1"_s.arg(m_table);
    key.refSchema = m_database;
    const int row = appendRow(key);
    markEdited();
    m_grid->setCurrentCell(row, Name);
    m_grid->editItem(m_grid->item(row, Name));
}

void ForeignKeysPage::removeForeignKey()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    // Only the current row is removed, since the grid allows a single selection.
    m_grid->removeRow(row);
    markEdited();
}

void ForeignKeysPage::loadForeignKeys()
{
    // The grid and m_loaded are emptied through refillGrid before the query is sent; the result's
    // callback fills them again.
    refillGrid(m_grid, [this] { m_loaded.clear(); });
    watchQuery(foreignKeysQuery(m_database, m_table), [this](const QueryResult &result) {
        // A failed query reads as no keys, so the grid stays empty.
        applyForeignKeys(readForeignKeyDefinitions(result));
    });
}

void ForeignKeysPage::applyForeignKeys(const QList<ForeignKeyDefinition> &keys)
{
    refillGrid(m_grid, [this, &keys] {
        m_loaded = keys;
        for (const ForeignKeyDefinition &key : keys)
            appendRow(key);
    });
}

ForeignKeyDefinition ForeignKeysPage::readForeignKeyRow(int row) const
{
    ForeignKeyDefinition key;
    // A row out of range gives a default-constructed key.
    if (row < 0 || row >= m_grid->rowCount())
        return key;
    if (const QTableWidgetItem *name = m_grid->item(row, Name)) {
        key.serverName = name->data(Qt::UserRole).toString();
        key.name = name->text();
    }
    key.fields = cellText(m_grid, row, Fields);
    key.refSchema = cellText(m_grid, row, RefSchema);
    key.refTable = cellText(m_grid, row, RefTable);
    key.refFields = cellText(m_grid, row, RefFields);
    const QComboBox *onDelete = ruleCombo(row, OnDelete);
    const QComboBox *onUpdate = ruleCombo(row, OnUpdate);
    // Without a rule combo in the cell, RESTRICT is used.
    key.onDelete = onDelete ? onDelete->currentText() : u"RESTRICT"_s;
    key.onUpdate = onUpdate ? onUpdate->currentText() : u"RESTRICT"_s;
    return key;
}

QList<ForeignKeyDefinition> ForeignKeysPage::editedForeignKeys() const
{
    QList<ForeignKeyDefinition> keys;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        keys.append(readForeignKeyRow(row));
    return keys;
}

QComboBox *ForeignKeysPage::ruleCombo(int row, int column) const
{
    return qobject_cast<QComboBox *>(m_grid->cellWidget(row, column));
}

DesignClauses ForeignKeysPage::saveClauses(const QSet<QString> &droppedColumns,
                                           const QMap<QString, QString> &nameChanges) const
{
    // The edited rows are compared with the keys as last loaded; rows with no server name count as
    // new keys.
    return foreignKeyClauses(m_loaded, editedForeignKeys(), droppedColumns, nameChanges);
}

void ForeignKeysPage::removeRowsReferencingColumns(const QSet<QString> &columns)
{
    // The loop walks bottom up, so removing a row never shifts one not yet checked. These removals
    // do not call markEdited.
    for (int row = m_grid->rowCount() - 1; row >= 0; --row) {
        if (fieldsReferenceAny(cellText(m_grid, row, Fields), columns))
            m_grid->removeRow(row);
    }
}

void ForeignKeysPage::reloadTheme()
{
    setStyleSheet(pageSheet());
}
