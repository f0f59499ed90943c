#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class DatabaseBridge;
class QEvent;
class QKeyEvent;
class QObject;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The main window's shortcuts, seen before the widgets' own handlers (MainWindow::eventFilter):
//   - on the connection tree, Ctrl+C copies the selected tables of one database and Ctrl+V
//     pastes into the selected database (or the database of the selected table);
//   - on a tab of the tab bar, a middle click closes the tab as its close button does;
//   - on a database page's table list (and its viewport), Shift+wheel scrolls sideways, Ctrl+C
//     copies the selected tables, Ctrl+V pastes into the page's database and F2 renames the
//     current row's table.
// The keys take only the items and rows in sight: a selection that a filter (the tree's search,
// the list's) has partly hidden since it was made acts on what it shows.
// A table list is recognised by its properties: "dbName" (the database), "connectionItem"
// (its connection item, as void*) and optionally "performRefresh" (void* to a
// std::function<void()> that re-reads the page). Its bridge is looked up afresh for every key
// through "connectionItem", so a page that outlived its connection never reaches a deleted
// bridge.
class WindowShortcuts final
{
public:
    struct Hooks
    {
        // The bridge of the connection a tree item belongs to (MainWindow::getBridgeForItem).
        std::function<DatabaseBridge *(QTreeWidgetItem *item)> bridgeForItem;
        // The bridge of a connection item, looked up without touching the item, which may be
        // gone; null when the connection has none.
        std::function<DatabaseBridge *(const void *connectionItem)> bridgeForConnection;
        std::function<void(const QString &db, const QList<QString> &tables, DatabaseBridge *bridge)>
            copyTables;
        // Pastes into `db` of the connection of a connection item (compared, never
        // dereferenced); `onDone` runs once the paste is committed.
        std::function<void(const QString &db, const void *connectionItem,
                           std::function<void()> onDone)>
            pasteTables;
        // After a paste through the tree: the database's tables are read afresh into its tree
        // item and its page is shown. The connection item is the key it had before the paste
        // (the tree may have replaced the database item meanwhile).
        std::function<void(QTreeWidgetItem *connectionItem, const QString &db)> reloadDatabase;
        // F2 on a table list: renames the table in the list's database, as the list's page
        // does (the table's open tabs follow it).
        std::function<void(QTableWidget *list, const QString &table)> renameTable;
        std::function<void(const QString &message)> showStatus;
    };

    WindowShortcuts(QTreeWidget *tree, QTabWidget *tabs, Hooks hooks);

    // True when the event was handled and is consumed.
    bool handle(QObject *watched, QEvent *event);

private:
    bool scrollListSideways(QObject *watched, QEvent *event);
    bool closeTabOnMiddleClick(QObject *watched, QEvent *event);
    bool handleTreeKey(const QKeyEvent *key);
    bool handleListKey(QTableWidget *list, const QKeyEvent *key);
    void copyTreeSelection();
    void pasteIntoTreeSelection();
    void copyListSelection(QTableWidget *list);
    void pasteIntoList(QTableWidget *list);
    void renameCurrentTable(QTableWidget *list);
    DatabaseBridge *listBridge(const QTableWidget *list) const;

    QPointer<QTreeWidget> m_tree;
    QPointer<QTabWidget> m_tabs;
    Hooks m_hooks;
};
