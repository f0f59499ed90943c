#include "DesignerTablePage.h"

#include "DatabaseBridge.h"
#include "DesignerLoads.h"
#include "DesignerStyle.h"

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

QVBoxLayout *DesignerTablePage::createPageLayout()
{
    setStyleSheet(designerTabPageStyleSheet());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QTableWidget *DesignerTablePage::createGrid(const QString &objectName,
                                            const QList<QString> &headers)
{
    auto *grid = new QTableWidget(0, int(headers.size()), this);
    grid->setObjectName(objectName);
    grid->setHorizontalHeaderLabels(headers);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(28);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setStyleSheet(designerDataTableStyleSheet());
    return grid;
}

void DesignerTablePage::watchQuery(const QString &sql,
                                   std::function<void(const QueryResult &)> apply)
{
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
    if (!m_filling)
        emit edited();
}
