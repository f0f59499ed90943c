#include "PageOpener.h"

#include "ConnectionSessions.h"
#include "DataTableViewer.h"
#include "DatabasePage.h"
#include "TabArea.h"
#include "TableMetadataRefresh.h"
#include "TreeBrowser.h"
#include "TreeItemPath.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidgetItem>

PageOpener::PageOpener(QMainWindow *window, TabArea &tabs, TreeBrowser &browser,
                       ConnectionSessions &sessions, TableMetadataRefresh &metadata)
    : QObject(window)
    , m_window(window)
    , m_tabs(tabs)
    , m_browser(browser)
    , m_sessions(sessions)
    , m_metadata(metadata)
{}

void PageOpener::showDatabasePage(QTreeWidgetItem *databaseItem)
{
    QTreeWidgetItem *connectionItem = connectionItemOf(databaseItem);
    DatabaseBridge *bridge = m_sessions.bridge(connectionItem);
    if (!bridge)
        return;
    const QString db = databaseItem->text(0);
    const int open = m_tabs.indexOfDatabasePage(connectionItem, db);
    if (open >= 0) {
        m_tabs.focus(open);
        refreshDatabasePage(connectionItem, db);
        return;
    }

    auto *page = new DatabasePage(db, bridge, m_window);
    const SessionTicket ticket = m_sessions.ticket(connectionItem);
    connect(page, &DatabasePage::statusMessage, m_window->statusBar(),
            [this](const QString &message) { m_window->statusBar()->showMessage(message); });
    connect(page, &DatabasePage::tablesListed, &m_browser,
            [this, ticket, db](const QStringList &names) {
                m_browser.showDatabaseTables(ticket, db, names);
            });
    // What the window's shortcuts on the list (copy, paste, rename, sideways scrolling) read.
    QTableWidget *list = page->tableList();
    list->setProperty("dbName", db);
    list->setProperty("connectionItem", QVariant::fromValue(static_cast<void *>(connectionItem)));
    list->setProperty("bridge", QVariant::fromValue(static_cast<void *>(bridge)));
    list->installEventFilter(m_window);
    list->viewport()->installEventFilter(m_window);
    page->refresh();
    m_tabs.focusOrAdd(page, db, {QStringLiteral("db_info"), db, QString(), connectionItem},
                      databaseItem);
}

bool PageOpener::refreshDatabasePage(const QTreeWidgetItem *connectionItem, const QString &db)
{
    QWidget *page = m_tabs.databasePage(connectionItem, db);
    if (!page)
        return false;
    if (auto *refresh = page->findChild<QToolButton *>(QStringLiteral("refreshButton")))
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
    connect(viewer, &DataTableViewer::queryExecuted, status,
            [status](const QString &sql) { status->showMessage(QStringLiteral("[SQL]: ") + sql); });
    connect(viewer, &DataTableViewer::statusMessage, status, &QStatusBar::showMessage);
    const SessionTicket ticket = m_sessions.ticket(connectionItem);
    connect(viewer, &DataTableViewer::tableMetadataChanged, &m_metadata,
            [this, ticket](const QString &changedDb, const QString &changedTable) {
                if (m_sessions.isCurrent(ticket))
                    m_metadata.refresh(ticket.item, changedDb, changedTable);
            });
    QTreeWidgetItem *item = findTreeItem({connectionItem, TreeItemKind::Table, db, table});
    m_tabs.focusOrAdd(viewer, table, {QStringLiteral("table_data"), db, table, connectionItem},
                      item);
}
