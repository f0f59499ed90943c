#pragma once

#include <QObject>
#include <QString>

#include <memory>

class ConnectionSessions;
class SessionTableClipboard;
class SessionTableDrop;
class TabArea;
class TableActionHost;
class TableMetadataRefresh;
class TreeBrowser;
class QMainWindow;
class QTreeWidgetItem;

// Builds the pages the tree opens, wires them to the window (status bar, tree, table-line
// refresh) and hands them to the tab area.
class PageOpener final : public QObject
{
    Q_OBJECT

public:
    // `window` parents the pages and shows their status lines.
    PageOpener(QMainWindow *window, TabArea &tabs, TreeBrowser &browser,
               ConnectionSessions &sessions, TableMetadataRefresh &metadata,
               const SessionTableClipboard &clipboard, const SessionTableDrop &drop);

    // The window as host of the table actions (TableActions) on the connection item's current
    // session: the database pages use one each, and so can the tree's table menu. Null when the
    // connection is not open.
    std::shared_ptr<TableActionHost> tableActionHost(QTreeWidgetItem *connectionItem);

    // The page of a database item's database on its connection: brought forward and refreshed
    // when open, else built. Nothing when the connection is not open.
    void showDatabasePage(QTreeWidgetItem *databaseItem);
    // Makes the open page of `db` on the connection read its tables again (it stays where it
    // is among the tabs); false without one. With `doneStatus`, the page says that once it
    // lists them, in place of its own word.
    bool refreshDatabasePage(const QTreeWidgetItem *connectionItem, const QString &db,
                             const QString &doneStatus = QString());
    // The data tab of a table of an open connection (its tree item is found by name).
    void openTableData(QTreeWidgetItem *connectionItem, const QString &db, const QString &table);

private:
    QMainWindow *m_window;
    TabArea &m_tabs;
    TreeBrowser &m_browser;
    ConnectionSessions &m_sessions;
    TableMetadataRefresh &m_metadata;
    const SessionTableClipboard &m_clipboard;
    const SessionTableDrop &m_drop;
};
