#pragma once

#include <QString>

#include <functional>

class ConnectingSpinner;
class ConnectionProfiles;
class ConnectionSessions;
class PageOpener;
class SessionTableClipboard;
class SessionTableDrop;
class TabArea;
class TreeBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// What the actions of the connection tree's menus work with: the tree with its profiles,
// sessions and tabs, tables through the clipboard and their drop, and the few window commands
// that belong to none of them.
struct TreeMenuParts
{
    // Parents the questions and dialogs, and holds the work that outlives one action.
    QWidget *dialogParent = nullptr;
    QTreeWidget *tree = nullptr;
    ConnectionProfiles *profiles = nullptr;
    ConnectionSessions *sessions = nullptr;
    TabArea *tabs = nullptr;
    TreeBrowser *browser = nullptr;
    PageOpener *pages = nullptr;
    ConnectingSpinner *spinner = nullptr;
    const SessionTableClipboard *clipboard = nullptr;
    const SessionTableDrop *drop = nullptr;

    // The status bar, without a time-out.
    std::function<void(const QString &message)> showStatus;
    // Activates an item as a double-click does.
    std::function<void(QTreeWidgetItem *item)> activate;
    std::function<void(const QString &group)> newConnectionInGroup;
    std::function<void()> newGroup;
    std::function<void(QTreeWidgetItem *groupItem)> renameGroup;
    std::function<void(QTreeWidgetItem *groupItem)> deleteGroup;
    std::function<void(QTreeWidgetItem *connectionItem)> newDatabase;
    std::function<void(QTreeWidgetItem *connectionItem)> editConnection;
    // Adds the stored profiles and groups to the (empty) tree.
    std::function<void()> loadSavedConnections;
    // Writes every profile; tells the user when that fails, and then shows the stored ones.
    std::function<bool()> storeProfiles;
};
