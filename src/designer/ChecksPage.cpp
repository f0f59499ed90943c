/*
 * Shows a table's CHECK constraints in a two-column grid and reads the grid back as
 * CheckDefinition rows for saving. loadChecks runs loadCheckDefinitions in the background on a
 * held connection, and applyChecks refills the grid and keeps the loaded list in m_loaded. The
 * Name item of each row holds the server name under Qt::UserRole and the column-level flag under
 * ColumnLevelRole. saveClauses hands the rows from readCheckRow and m_loaded to checkClauses.
 * Column-level rows are muted, cannot be edited and are never removed by removeCheck.
 */
#include "ChecksPage.h"

#include "AppTheme.h"
#include "BridgeSession.h"
#include "ColumnReferences.h"
#include "DatabaseBridge.h"
#include "DesignerLoads.h"
#include "DesignerStyle.h"
#include "ProgramModeRead.h"
#include "StyleRules.h"

#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

enum Column { Name, Expression };

// This role sits one above Qt::UserRole, which holds the server name, so both values live on the
// Name item.
constexpr int ColumnLevelRole = Qt::UserRole + 1;

QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

bool isColumnCheckRow(const QTableWidget *grid, int row)
{
    const QTableWidgetItem *name = grid->item(row, Name);
    return name && name->data(ColumnLevelRole).toBool();
}

// A column's check is shown, not edited: muted, and saying where it belongs.
void markColumnCheckItem(QTableWidgetItem *item, const QString &column)
{
    // Without Qt::ItemIsEditable the cell cannot be opened for editing.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setForeground(QColor(QString(AppTheme::textMuted)));
    item->setToolTip(u"The check of column `%1`: it is saved with the column."_s.arg(column));
}

QString pageSheet()
{
    StyleRules sheet;
    addDesignerPageRules(sheet);
    addDesignerGridRules(sheet, u"checksGrid"_s);
    return sheet.text();
}

} // namespace

ChecksPage::ChecksPage(const QString &database, const QString &table, DatabaseBridge *bridge,
                       DesignerLoads *loads, QWidget *parent)
    : DesignerTablePage(database, table, bridge, loads, parent)
{
    QVBoxLayout *layout = createPageLayout(pageSheet());

    m_grid = createGrid(u"checksGrid"_s, {u"Name"_s, u"Expression"_s});
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setColumnWidth(Name, 220);
    layout->addWidget(m_grid);
    // Every cell change calls markEdited, including changes the code makes itself. The destructor
    // blocks the grid's signals so that an editor closing during teardown does not get through.
    connect(m_grid, &QTableWidget::itemChanged, this, &ChecksPage::markEdited);
}

ChecksPage::~ChecksPage()
{
    // An open cell editor commits when it goes; that is no edit.
    m_filling = true;
    m_grid->blockSignals(true);
}

int ChecksPage::appendRow(const CheckDefinition &check)
{
    // The row is appended at the end, and its index is returned so the caller can move the cursor
    // to it.
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    auto *name = new QTableWidgetItem(check.name);
    // An empty server name marks a row that is not on the server yet.
    name->setData(Qt::UserRole, check.serverName);
    name->setData(ColumnLevelRole, check.columnLevel);
    auto *expression = new QTableWidgetItem(check.expression);
    if (check.columnLevel) {
        // A column check is named after its column (see CheckDefinition), so the name stands for
        // the column in the tooltip.
        markColumnCheckItem(name, check.name);
        markColumnCheckItem(expression, check.name);
    }
    m_grid->setItem(row, Name, name);
    m_grid->setItem(row, Expression, expression);
    return row;
}

void ChecksPage::addCheck()
{
    // Every row's name is collected, column checks included, so the new name clashes with none of
    // them, letter case ignored.
    QList<QString> taken;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        taken.append(cellText(m_grid, row, Name));
    CheckDefinition check;
    check.name = nextCheckName(m_table, taken);
    const int row = appendRow(check);
    // The name is already filled in, so the new row's expression cell is opened for typing.
    m_grid->setCurrentCell(row, Expression);
    m_grid->editItem(m_grid->item(row, Expression));
    // The page counts as edited even while the new row is empty. checkClauses adds nothing for a
    // row without an expression.
    markEdited();
}

void ChecksPage::removeCheck()
{
    const int row = m_grid->currentRow();
    // currentRow gives -1 when there is no current row.
    if (row < 0 || isColumnCheckRow(m_grid, row))
        return;
    m_grid->removeRow(row);
    markEdited();
}

void ChecksPage::loadChecks()
{
    if (!m_bridge)
        return;
    // The lambda captures copies instead of this, because it runs through runExclusive apart from
    // the page. Its result comes back through m_loads to applyChecks.
    const QString database = m_database;
    const QString table = m_table;
    m_loads->watch<ChecksLoad>(m_bridge->runExclusive([database, table](BridgeSession &session) {
        return readInProgramMode(session, [&](BridgeSession &held) {
            return loadCheckDefinitions(held, database, table);
        });
    }),
                               this, [this](const ChecksLoad &load) { applyChecks(load); });
}

void ChecksPage::applyChecks(const ChecksLoad &load)
{
    refillGrid(m_grid, [this, &load] {
        // m_loaded is replaced together with the rows it produced. A failed load has no checks, so
        // it empties both.
        m_loaded = load.checks;
        for (const CheckDefinition &check : load.checks)
            appendRow(check);
    });
}

CheckDefinition ChecksPage::readCheckRow(int row) const
{
    CheckDefinition check;
    const QTableWidgetItem *name = m_grid->item(row, Name);
    const QTableWidgetItem *expression = m_grid->item(row, Expression);
    if (!name || !expression)
        return check;
    check.serverName = name->data(Qt::UserRole).toString();
    check.name = name->text();
    // Only the expression is trimmed, so spaces around it are not an edit. The name is kept
    // exactly as typed.
    check.expression = expression->text().trimmed();
    check.columnLevel = name->data(ColumnLevelRole).toBool();
    return check;
}

QList<CheckDefinition> ChecksPage::editedChecks() const
{
    QList<CheckDefinition> checks;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        checks.append(readCheckRow(row));
    return checks;
}

DesignClauses ChecksPage::saveClauses(const QSet<QString> &droppedColumns,
                                      const QMap<QString, QString> &nameChanges) const
{
    // m_loaded, not the grid, is the state before the edit, so rows removed on the page come out
    // as drops.
    return checkClauses(m_loaded, editedChecks(), droppedColumns, nameChanges);
}

void ChecksPage::removeRowsReferencingColumns(const QSet<QString> &columns)
{
    // The loop walks upward so that removing a row does not shift rows it has not checked yet.
    // Column-check rows go too when their expression names one of the columns.
    for (int row = m_grid->rowCount() - 1; row >= 0; --row) {
        if (expressionReferencesAny(cellText(m_grid, row, Expression), columns))
            m_grid->removeRow(row);
    }
}

void ChecksPage::reloadTheme()
{
    setStyleSheet(pageSheet());
    // Recolouring emits itemChanged for each item. m_filling is raised around it so that this is
    // not taken as an edit.
    m_filling = true;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        // Only column-check rows carry the muted colour, so they alone are recoloured from the
        // current theme.
        if (!isColumnCheckRow(m_grid, row))
            continue;
        for (const int column : {Name, Expression})
            m_grid->item(row, column)->setForeground(QColor(QString(AppTheme::textMuted)));
    }
    m_filling = false;
}
