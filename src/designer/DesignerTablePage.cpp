/*
 * Shared setup and loading for designer pages that read one table. createPageLayout and createGrid
 * build the page's frame and grids, watchQuery starts a query on the bridge and routes its result
 * through the designer's DesignerLoads, so stale results and those for a destroyed page are
 * dropped. refillGrid sets m_filling around a load's fill, and markEdited checks it, so cell
 * changes made by a load never count as user edits.
 */
#include "DesignerTablePage.h"

#include "DatabaseBridge.h"
#include "DesignerLoads.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

DesignerTablePage::DesignerTablePage(const QString &database, const QString &table,
                                     DatabaseBridge *bridge, DesignerLoads *loads, QWidget *parent)
    : DesignerPage(parent)
    , m_database(database)
    , m_table(table)
    , m_bridge(bridge)
    , m_loads(loads)
{}

QVBoxLayout *DesignerTablePage::createPageLayout(const QString &pageSheet)
{
    setStyleSheet(pageSheet);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QTableWidget *DesignerTablePage::createGrid(const QString &objectName,
                                            const QList<QString> &headers)
{
    // Named before it joins the page: the page's sheet matches its header by that name, and a
    // rule once matched against the header without it would stay so.
    auto *grid = new QTableWidget(0, int(headers.size()));
    grid->setObjectName(objectName);
    grid->setParent(this);
    grid->setHorizontalHeaderLabels(headers);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(28);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

void DesignerTablePage::watchQuery(const QString &sql,
                                   std::function<void(const QueryResult &)> apply)
{
    // m_bridge is a QPointer, so a connection destroyed since construction also stops here: no
    // query starts and the loads count nothing under way.
    if (!m_bridge)
        return;
    m_loads->watch<QueryResult>(m_bridge->executeNativeQuery(sql), this, std::move(apply));
}

void DesignerTablePage::clearGrid(QTableWidget *grid)
{
    grid->setRowCount(0);
}

void DesignerTablePage::markEdited()
{
    // Changes a load makes while filling are swallowed here, so filling a grid never marks the
    // design dirty.
    if (!m_filling)
        emit edited();
}
