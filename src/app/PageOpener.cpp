/*
 * Opens the pages asked for from the connection tree: a database page per database and a data
 * viewer per table, each handed to the tab area with a key made of kind, database, table and
 * connection item. Each opening first asks the sessions for the connection's bridge and does
 * nothing when there is none. The ticket of the current session is taken at opening time. Signals
 * arriving later act only while that ticket is still current, or pass it on with their data.
 * Table-action hosts are built fresh on each request and bound to the connection's current ticket.
 */
#include "PageOpener.h"

#include "ConnectionSessions.h"
#include "DataTableViewer.h"
#include "DatabasePage.h"
#include "TabArea.h"
#include "TableDumpProgress.h"
#include "TableMetadataRefresh.h"
#include "TreeBrowser.h"
#include "TreeItemPath.h"
#include "WindowTableActionHost.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidgetItem>

// Keeps only references to the tab area, tree, sessions, metadata refresher, clipboard and drop,
// so these must outlive the opener. The window is its QObject parent.
PageOpener::PageOpener(QMainWindow *window, TabArea &tabs, TreeBrowser &browser,
                       ConnectionSessions &sessions, TableMetadataRefresh &metadata,
                       const SessionTableClipboard &clipboard, const SessionTableDrop &drop)
    : QObject(window)
    , m_window(window)
    , m_tabs(tabs)
    , m_browser(browser)
    , m_sessions(sessions)
    , m_metadata(metadata)
    , m_clipboard(clipboard)
    , m_drop(drop)
{}

void PageOpener::showDatabasePage(QTreeWidgetItem *databaseItem)
{
    QTreeWidgetItem *connectionItem = connectionItemOf(databaseItem);
    DatabaseBridge *bridge = m_sessions.bridge(connectionItem);
    if (!bridge)
        return;
    const QString db = databaseItem->text(0);
    // An open page for the same connection and database is focused and refreshed instead of a
    // second one being built.
    const int open = m_tabs.indexOfDatabasePage(connectionItem, db);
    if (open >= 0) {
        m_tabs.focus(open);
        refreshDatabasePage(connectionItem, db);
        return;
    }

    auto *page = new DatabasePage(db, tableActionHost(connectionItem), m_window);
    // The ticket is captured now and passed with every table listing this page reads, even one
    // from a later refresh.
    const SessionTicket ticket = m_sessions.ticket(connectionItem);
    connect(page, &DatabasePage::tablesRead, &m_browser,
            [this, ticket, db](const QStringList &names) {
                m_browser.showDatabaseTables(ticket, db, names);
            });
    // The page starts reading its tables before it is shown, so its first listing can arrive after
    // focusOrAdd.
    page->refresh();
    m_tabs.focusOrAdd(page, db, {QStringLiteral("db_info"), db, QString(), connectionItem},
                      databaseItem);
}

std::shared_ptr<TableActionHost> PageOpener::tableActionHost(QTreeWidgetItem *connectionItem)
{
    if (!m_sessions.bridge(connectionItem))
        return nullptr;
    // A new host on every call, tied to the ticket of whichever session is current right now.
    return std::make_shared<WindowTableActionHost>(m_window, m_sessions, m_tabs, *this, m_metadata,
                                                   m_clipboard, m_drop,
                                                   m_sessions.ticket(connectionItem));
}

bool PageOpener::refreshDatabasePage(const QTreeWidgetItem *connectionItem, const QString &db,
                                     const QString &doneStatus)
{
    QWidget *page = m_tabs.databasePage(connectionItem, db);
    if (!page)
        return false;
    // A database page given a status text refreshes with it. Otherwise, with no status or another
    // kind of page, a child tool button named "refreshButton" is clicked. The result is true even
    // when neither exists.
    if (auto *databasePage = qobject_cast<DatabasePage *>(page);
        databasePage && !doneStatus.isEmpty())
        databasePage->refreshWithStatus(doneStatus);
    else if (auto *refresh = page->findChild<QToolButton *>(QStringLiteral("refreshButton")))
        refresh->click();
    return true;
}

void PageOpener::openTableData(QTreeWidgetItem *connectionItem, const QString &db,
                               const QString &table)
{
    DatabaseBridge *bridge = m_sessions.bridge(connectionItem);
    if (!bridge)
        return;
    auto *viewer = new DataTableViewer(db, table, bridge, m_window);
    QStatusBar *status = m_window->statusBar();
    // Each executed query is echoed in the status bar as "[SQL]: " followed by the statement.
    connect(viewer, &DataTableViewer::queryExecuted, status,
            [status](const QString &sql) { status->showMessage(QStringLiteral("[SQL]: ") + sql); });
    connect(viewer, &DataTableViewer::statusMessage, status, &QStatusBar::showMessage);
    const SessionTicket ticket = m_sessions.ticket(connectionItem);
    // Metadata is refreshed only while the session the viewer opened on is still current; after a
    // reconnect, changes are dropped.
    connect(viewer, &DataTableViewer::tableMetadataChanged, &m_metadata,
            [this, ticket](const QString &changedDb, const QString &changedTable) {
                if (m_sessions.isCurrent(ticket))
                    m_metadata.refresh(ticket.item, changedDb, changedTable);
            });
    // The host is made once, when the viewer opens, and captured by value. The import callback
    // holds its own copy, so the host lives until the wizard answers. The data is marked changed
    // only when something was imported.
    connect(viewer, &DataTableViewer::importWizardRequested, viewer,
            [host = tableActionHost(connectionItem), db, table] {
                host->runImportWizard(db, table, [host, db, table](bool imported) {
                    if (imported)
                        host->tableDataChanged(db, table);
                });
            });
    // Unlike import, export fetches a host when asked, from the ticket's item, and only if that
    // session is still current.
    connect(viewer, &DataTableViewer::exportRequested, this,
            [this, ticket](const QString &exportDb, const QString &exportTable) {
                if (!m_sessions.isCurrent(ticket))
                    return;
                if (const auto host = tableActionHost(ticket.item))
                    host->runExportWizard(exportDb, exportTable, {});
            });
    // The dump's progress messages are forwarded to the viewer's own statusMessage signal, which
    // the connection above already routes to the status bar.
    connect(
        viewer, &DataTableViewer::dumpRequested, viewer,
        [viewer](const ConnectionInfo &profile, const QString &dumpDb, const QString &dumpTable) {
            if (auto *progress = TableDumpProgress::start(profile, dumpDb, dumpTable, viewer))
                connect(progress, &TableDumpProgress::statusMessage, viewer,
                        &DataTableViewer::statusMessage);
        });
    // The table's tree item is looked up by connection, kind and names; it may be null if the tree
    // does not list the table.
    QTreeWidgetItem *item = findTreeItem({connectionItem, TreeItemKind::Table, db, table});
    m_tabs.focusOrAdd(viewer, table, {QStringLiteral("table_data"), db, table, connectionItem},
                      item);
}
