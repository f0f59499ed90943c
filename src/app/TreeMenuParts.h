#pragma once

#include "ConnectionTreeItems.h"

#include <QString>

#include <functional>

class ConnectingSpinner;
class ConnectionSessions;
class MainWindow;
class PageOpener;
class TabArea;
class TreeBrowser;
class QTreeWidget;
class QTreeWidgetItem;

// What the actions of the connection tree's menus work with: the main window's tree, profiles,
// sessions and tabs, and the few window operations that are not part of any of them.
struct TreeMenuParts
{
    MainWindow *window = nullptr;
    QTreeWidget *tree = nullptr;
    ProfileMap *profiles = nullptr;
    ConnectionSessions *sessions = nullptr;
    TabArea *tabs = nullptr;
    TreeBrowser *browser = nullptr;
    PageOpener *pages = nullptr;
    ConnectingSpinner *spinner = nullptr;

    // The status bar, without a time-out.
    std::function<void(const QString &message)> showStatus;
    // Activates an item as a double-click does.
    std::function<void(QTreeWidgetItem *item)> activate;
    std::function<void(const QString &group)> newConnectionInGroup;
    std::function<void()> newGroup;
    // Writes every profile; tells the user when that fails.
    std::function<bool()> storeProfiles;
};
