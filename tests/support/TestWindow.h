#pragma once

#include "AppPrompts.h"
#include "ConnectionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class DatabasePage;
class MainWindow;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class ScriptedPrompts;

// How long a test waits for the test server's answers to reach the window.
constexpr int serverWait = 30000;

// Lets every piece of pool work end and every result reach its handler.
void settle();

// Closes the window as its title bar's close button, Alt+F4 and the window manager do; whether
// the window accepted the close.
bool closeAsTheWindowManagerDoes(QWidget *window);

// The main window over stored profiles, as the program starts it, for tests that drive it
// against the test server. The features' questions are answered by `prompts`; the window's own
// go to the AppPrompts it is given (the real ones when none). Closing it lets its pool work end.
// A test adds the steps of its own roads in a class derived from it.
class TestWindow
{
public:
    enum class Shown { No, Yes };
    // The roads that close a connection's tab with what it holds: the tab's close button, the
    // tab menu's Close All, the connection's Disconnect and Delete Connection, and quitting.
    enum class CloseRoad { CloseButton, CloseAll, Disconnect, DeleteConnection, Quit };

    explicit TestWindow(const QList<ConnectionInfo> &profiles, const QStringList &groups = {},
                        Shown shown = Shown::Yes, std::unique_ptr<AppPrompts> appPrompts = nullptr);
    ~TestWindow();
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    AppPrompts *appPrompts = nullptr; // the window's own, owned by it
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ScriptedPrompts> prompts;

    QTreeWidget *tree() const;
    QTabWidget *tabs() const;
    QString status() const;
    // What the status bar says a close waits for; empty while none waits.
    QString waitStatus() const;
    QStringList tabTitles() const;
    // The first item with this text anywhere in the tree.
    QTreeWidgetItem *item(const QString &text) const;
    // The top-level item with this text.
    QTreeWidgetItem *connection(const QString &name) const;
    static QStringList childTexts(const QTreeWidgetItem *item);
    // A double-click on the item.
    void activate(QTreeWidgetItem *item) const;

    // Connects the profile and waits until `db` is listed under it; its connection item.
    QTreeWidgetItem *connect(const QString &profile, const QString &db) const;
    // Opens the database's page and waits for its tables in the tree; its database item.
    QTreeWidgetItem *openDatabase(QTreeWidgetItem *connection, const QString &db) const;
    // Connects the profile, opens the database's page and waits until the page is filled.
    DatabasePage *openPage(const QString &profile, const QString &db) const;
    // Right-clicks the item (null: the empty area below the items) and picks `choice` ("" picks
    // nothing) with `answering`, the installed prompts (`prompts` when null). False when no menu
    // was shown.
    bool menu(QTreeWidgetItem *item, const QString &choice,
              ScriptedPrompts *answering = nullptr) const;

    // Takes `road` to close `tab`, a tab of the connection item `connection`; the questions on
    // the way are answered by `prompts`. False when the road's control was not there.
    bool close(CloseRoad road, QWidget *tab, QTreeWidgetItem *connection) const;
    // Whether `road` has closed what it closes: the tab (null once deleted), the connection
    // named `connectionName`, or the window.
    bool hasClosed(CloseRoad road, const QWidget *tab, const QString &connectionName) const;
};
