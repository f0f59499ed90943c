/*
 * Carries out the table entries of the connection tree's context menu. Each TableMenuActions is
 * built from one table item. It fixes the connection item, the database item, the database name
 * and the table list at that moment, so every action works on that snapshot. Actions that reach
 * the server first look up the connection's bridge and return quietly without one. Most schema
 * work goes to a TableActions made afresh for each call from the pages' action host. That object
 * is given a reloader of the database item so the tree can be refreshed afterwards.
 */
#include "TableMenuActions.h"

#include "ConnectionSessions.h"
#include "ConnectionTreeItems.h"
#include "DatabaseMenuActions.h"
#include "PageOpener.h"
#include "SessionTableClipboard.h"
#include "SessionTableDrop.h"
#include "TabArea.h"
#include "TableActions.h"
#include "TableDesigner.h"
#include "TreeBrowser.h"
#include "TreeItemPath.h"
#include "UserPrompts.h"

#include <QPointer>
#include <QTreeWidgetItem>

using namespace Qt::StringLiterals;

TableMenuActions::TableMenuActions(const TreeMenuParts &parts, QTreeWidgetItem *tableItem,
                                   const QStringList &tables)
    : m_parts(parts)
    , m_connection(connectionItemOf(tableItem))
    , m_databaseItem(tableItem->parent())
    , m_database(m_databaseItem->text(0))
    , m_tables(tables)
{}

DatabaseBridge *TableMenuActions::bridge() const
{
    // Null when the connection has no bridge; every caller treats that as a closed connection and
    // stops.
    return m_parts.sessions->bridge(m_connection);
}

void TableMenuActions::open()
{
    // Each table is found again by its path; a table whose item has left the tree is skipped.
    for (const QString &table : std::as_const(m_tables)) {
        if (QTreeWidgetItem *item =
                findTreeItem({m_connection, TreeItemKind::Table, m_database, table}))
            m_parts.activate(item);
    }
}

void TableMenuActions::close()
{
    for (const QString &table : std::as_const(m_tables)) {
        const QList<QWidget *> pages = m_parts.tabs->tableTabsOf(m_connection, m_database, {table});
        // Walked from the last tab back, each page guarded: a close can ask questions inside an
        // event loop that delete other pages. The index is looked up anew each time because
        // earlier closes shift it.
        const QList<QPointer<QWidget>> guarded(pages.crbegin(), pages.crend());
        for (const QPointer<QWidget> &page : guarded) {
            const int index = page ? m_parts.tabs->indexOfPage(page) : -1;
            if (index >= 0)
                m_parts.tabs->requestClose(index);
        }
    }
}

void TableMenuActions::openDesign(const QString &table)
{
    DatabaseBridge *bridge = this->bridge();
    if (!bridge)
        return;
    // The designer starts under dialogParent; from then on focusOrAdd decides whether it stays as
    // a tab or is deleted.
    auto *designer = new TableDesigner(m_database, table, bridge, m_parts.dialogParent);
    // Attached before the tab area sees the designer: when the table's design tab is open
    // already, the new designer is deleted at once and its connection goes with it. A save
    // keeps the user in the designer: an open page of the database is brought up to date
    // where it is, and the tree as it is shown.
    QObject::connect(designer, &TableDesigner::schemaUpdated, m_parts.dialogParent,
                     [parts = m_parts, ticket = m_parts.sessions->ticket(m_connection),
                      db = m_database](const QString &saved) {
                         parts.showStatus(u"Table schema updated: "_s + saved);
                         if (parts.sessions->isCurrent(ticket))
                             parts.pages->refreshDatabasePage(ticket.item, db);
                     });
    // May be null when the table is no longer in the tree.
    QTreeWidgetItem *item = findTreeItem({m_connection, TreeItemKind::Table, m_database, table});
    m_parts.tabs->focusOrAdd(designer, u"Design: "_s + table,
                             {u"table_design"_s, m_database, table, m_connection}, item);
}

void TableMenuActions::design()
{
    for (const QString &table : std::as_const(m_tables))
        openDesign(table);
}

void TableMenuActions::copy()
{
    if (DatabaseBridge *bridge = this->bridge())
        m_parts.clipboard->copyTables(m_database, m_tables, bridge);
}

void TableMenuActions::paste()
{
    // The bridge is only checked here; the ticket and the reloader travel with the paste so it can
    // finish later.
    if (bridge())
        m_parts.clipboard->pasteTables(m_database, m_parts.sessions->ticket(m_connection),
                                       DatabaseMenuActions(m_parts, m_databaseItem).reloader());
}

void TableMenuActions::drop()
{
    if (!bridge())
        return;
    // The reload and the status callback hold copies, so they still work after this object is
    // gone.
    const std::function<void()> reload = DatabaseMenuActions(m_parts, m_databaseItem).reloader();
    m_parts.drop->dropTables(m_database, m_tables, m_parts.sessions->ticket(m_connection),
                             [parts = m_parts, reload] {
                                 reload();
                                 parts.showStatus(u"Table(s) dropped."_s);
                             });
}

void TableMenuActions::rename()
{
    // Renaming needs exactly one table; with none or several, nothing happens.
    if (m_tables.size() != 1)
        return;
    if (const std::unique_ptr<TableActions> actions = tableActions())
        actions->rename(m_tables.first());
}

void TableMenuActions::refresh()
{
    // The browser fills "%1" with the table count, e.g. 12 tables gives "Refreshed 12 tables".
    if (bridge())
        m_parts.browser->refreshDatabaseTables(m_databaseItem, u"Refreshed %1 tables"_s);
}

std::unique_ptr<TableActions> TableMenuActions::tableActions() const
{
    // Null while the connection is closed; every action built on it then does nothing.
    std::shared_ptr<TableActionHost> host = m_parts.pages->tableActionHost(m_connection);
    if (!host)
        return nullptr;
    return std::make_unique<TableActions>(std::move(host), m_database,
                                          DatabaseMenuActions(m_parts, m_databaseItem).reloader());
}

void TableMenuActions::createTable()
{
    if (const std::unique_ptr<TableActions> actions = tableActions())
        actions->createTable();
}

void TableMenuActions::truncate()
{
    if (const std::unique_ptr<TableActions> actions = tableActions())
        actions->truncate(m_tables);
}

void TableMenuActions::duplicate(bool withData)
{
    if (const std::unique_ptr<TableActions> actions = tableActions())
        actions->duplicate(m_tables, withData);
}

void TableMenuActions::exportEach()
{
    if (const std::unique_ptr<TableActions> actions = tableActions())
        actions->exportEach(m_tables);
}

void TableMenuActions::importEach()
{
    if (const std::unique_ptr<TableActions> actions = tableActions())
        actions->importEach(m_tables);
}

void TableMenuActions::dump()
{
    if (const std::unique_ptr<TableActions> actions = tableActions())
        actions->dump(m_tables);
}
