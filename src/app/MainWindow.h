#pragma once

#include "ConnectionInfo.h"
#include "ConnectionManager.h"
#include "ConnectionProfileUpdater.h"
#include "ProfileFileSync.h"

#include <QMainWindow>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class ConnectionProfiles;
class ConnectionSessions;
class ConnectionTree;
class DatabaseBridge;
class ConnectingSpinner;
class GroupCommands;
class MainToolbar;
class PageOpener;
class QueryTabs;
class QuitConfirmation;
class SessionTableClipboard;
class SessionTableDrop;
class TabMenu;
class TabArea;
class TableMetadataRefresh;
class TreeBrowser;
class TreeContextMenu;
class WindowShortcuts;
struct SessionTicket;
struct TabTarget;
class QLineEdit;
class QQmlApplicationEngine;
class QStackedWidget;
class QTabWidget;
class QTreeWidgetItem;
class AppPrompts;
class UserPrompts;

// The program's one main window: the connection tree with its groups and search box on the
// left, the tab area (or the welcome page while no tab is open) on the right. The slots are
// reached by name from QML (AppController) and from the welcome pages, so their names and
// signatures are fixed.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    // `prompts` answers the window's modal questions (and, while the window lives, those of every
    // widget through UserPrompts::instance()); tests pass their own.
    explicit MainWindow(std::unique_ptr<AppPrompts> prompts, QWidget *parent = nullptr);
    ~MainWindow() override;

    ConnectionManager *connectionManager();
    void setQmlEngine(QQmlApplicationEngine *engine);

    // Adds the stored profiles and groups to the tree; clears nothing. A profile file that
    // cannot be read is said once, when the window is up.
    void loadSavedConnections();
    DatabaseBridge *getBridgeForItem(QTreeWidgetItem *item) const;
    QTreeWidgetItem *findDatabaseItemInConnection(QTreeWidgetItem *connectionItem,
                                                  const QString &name) const;

    void saveGroups();
    void loadGroups();

    // The connecting spinner of a tree item; the caller sets the final icon after stopping it.
    void startLoadingAnimation(QTreeWidgetItem *item);
    void stopLoadingAnimation(QTreeWidgetItem *item);
    // The connection item's bridge leaves at once (a running connect is cancelled) and is
    // deleted once no work uses it; its spinner stops. Icon, children and tabs stay.
    void tearDownConnectionBridge(QTreeWidgetItem *connectionItem);
    // Closes the connection item's tabs without a question, tears its bridge down, drops its
    // profile and deletes the item (the caller saves the profiles). Ask first with
    // closeConnectionTabs where unsaved work may be lost.
    void deleteConnectionItem(QTreeWidgetItem *connectionItem);
    // Asks about the unsaved work of the connection's tabs, then closes them; false (and
    // nothing closed) when the user cancelled.
    bool closeConnectionTabs(QTreeWidgetItem *connectionItem);
    // The same for the tabs of one database item's database on its connection.
    bool closeDatabaseTabs(QTreeWidgetItem *databaseItem);
    // A database item back to its unread state: plain icon, collapsed, no table children.
    void resetDatabaseItem(QTreeWidgetItem *databaseItem);
    void refreshDatabaseTablesInTree(QTreeWidgetItem *databaseItem);
    // The open pages of that database (on any connection) read their tables again.
    void refreshDatabaseTabIfOpen(const QString &db);
    // "New Database" on a connection item: the QML window when it can be shown, else the widget
    // dialog; the database is created on the connection's bridge and its database items are
    // listed again. Nothing when the connection is not open.
    void newDatabase(QTreeWidgetItem *connectionItem);
    // The current session of a connection item, and its bridge (null once the session ended).
    SessionTicket connectionSession(QTreeWidgetItem *connectionItem) const;
    DatabaseBridge *sessionBridge(const SessionTicket &session) const;
    // Lists the session's databases again into its connection item, then shows `doneStatus`.
    // Nothing once the session ended.
    void refreshDatabaseItems(const SessionTicket &session, const QString &doneStatus);
    // focusOrAddTab for callers that know the tab's connection.
    void focusOrAddTab(QWidget *widget, const QString &title, const TabTarget &target,
                       QTreeWidgetItem *item);

    // Tables through the clipboard and dropping tables (TableClipboard, TableDrop), on the
    // connection of `session`, whose bridge is looked up afresh after each question. All return
    // at once: the paste's `onDone` runs once it is committed, the drops' `callback` once they
    // are over.
    void copyTables(const QString &db, const QList<QString> &tableNames, DatabaseBridge *bridge);
    void pasteTables(const QString &db, const SessionTicket &session, std::function<void()> onDone);
    bool hasValidClipboardData() const;
    void showDropTableDialog(const QString &db, const QList<QString> &tables,
                             const SessionTicket &session, std::function<void()> callback);

public slots:
    void updateCentralView();
    void focusOrAddTab(QWidget *widget, const QString &title, const QString &type,
                       const QString &db, const QString &table, QTreeWidgetItem *item);
    void refreshTableMetadata(const QString &dbName, const QString &tableName);

    // The stored profile of a connection item; nothing for any other item.
    std::optional<ConnectionInfo> connectionProfile(QTreeWidgetItem *item) const;
    // What the connection editors return: a new connection, or a new profile for the connection
    // item `item` (whose fields the editor does not show are already carried over). Both are
    // saved with all other profiles; a failed save is shown to the user and changes nothing.
    ProfileChange addConnectionProfile(const ConnectionInfo &info);
    ProfileChange updateConnectionProfile(QTreeWidgetItem *item, const ConnectionInfo &info);
    // "Edit Connection...": the connection editor on the profile of `item`, the QML window when
    // it can be shown, else the widget dialog.
    void editConnection(QTreeWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // However the window is closed, the running jobs and each tab's unsaved work are asked
    // about first; an answer that keeps them keeps the window open.
    void closeEvent(QCloseEvent *event) override;

private slots:
    void reloadTheme();
    void handleNewConnection();
    void handleNewConnectionWithGroup(const QString &group);
    void handleNewQuery();
    void handleNewGroup();
    void handleImportProfiles();
    void handleExportProfiles();
    void handleBackupClicked();
    void handleFunctionClicked();
    void showAboutDialog();
    void handleItemDoubleClicked(QTreeWidgetItem *item, int column);
    void handleTreeContextMenu(const QPoint &pos);
    void handleTabContextMenu(const QPoint &pos);
    void handleTableInfoQueryFinished();
    void handleConnectionMoved(QTreeWidgetItem *item, QTreeWidgetItem *newParent);
    void onNativeContainerGeometryChanged(int x, int y, int w, int h);

private:
    void setupUi();
    void setupLeftPanel();
    void setupCentralStack();
    void setupTabArea();
    void setupSaveStatus();
    void setupToolbar();
    void setupShortcuts();
    void applyFrameStyle();
    void refreshDatabaseInfoTabsTheme();

    void handleGroupItemChanged(QTreeWidgetItem *item, int column);
    void handleItemClicked(QTreeWidgetItem *item);
    // The QML connection window with its controller, on the profile of `editedItem` (null: a
    // new profile); false when it cannot be shown.
    bool openConnectionWindow(QTreeWidgetItem *editedItem, const QVariantMap &initialInfo);

    // One save of every profile of the profile map, in tree order, and of the group list, with
    // what other copies of the program saved meanwhile; the profiles of the connection items in
    // `leaving` are left out. When that fails, runs `takeBack` (what it takes back of the change
    // that was not saved), shows what is stored and tells the user, once.
    bool storeAllProfiles(const std::function<void()> &takeBack = {},
                          const QList<QTreeWidgetItem *> &leaving = {});
    // After a save that failed and whose change was taken back: the tree shows the stored
    // profiles and groups, and the user is told why.
    void showStoredAfterFailedSave(const ProfileSave &saved);
    // Says why a save failed: the group list's or the profile file's failure.
    void tellFailedSave(const ProfileSave &saved);
    // Whether a command that names the group shown as `group` (empty: none) may act on it: not
    // when another copy renamed or deleted it, which the tree then shows and the user is told
    // in a box titled `command`.
    bool isGroupThere(const QString &group, const QString &command);
    void showStatus(const QString &message);

    std::unique_ptr<AppPrompts> prompts;
    UserPrompts *replacedPrompts = nullptr;

    ConnectionTree *connectionTree = nullptr;
    QTabWidget *tabWidget = nullptr;
    QWidget *leftPanel = nullptr;
    // The toolbar with its Connection and Settings menus, the theme switch and About.
    MainToolbar *toolbar = nullptr;
    QStackedWidget *centralStack = nullptr;
    QWidget *welcomePage = nullptr;
    QLineEdit *searchEdit = nullptr;
    QQmlApplicationEngine *qmlEngine = nullptr;
    // The profile of every connection item; connection items leave the tree only through it.
    std::unique_ptr<ConnectionProfiles> profileMap;
    // The profiles and groups against the profile file and the group list other copies share.
    std::unique_ptr<ProfileFileSync> profileSync;
    std::unique_ptr<GroupCommands> groupCommands;
    QStringList groupNames;
    ConnectionManager profileManager;

    // The connection road and the tab area, each owned by one class: the bridges, pending
    // connects and current connection item (sessions), the connecting spinner, the tabs'
    // records and close questions, the tree's listings, the pages the tree opens, and the
    // refresh of one table's line on a database page.
    std::unique_ptr<ConnectionSessions> sessions;
    std::unique_ptr<SessionTableClipboard> tableClipboard;
    std::unique_ptr<SessionTableDrop> tableDrop;
    ConnectingSpinner *spinner = nullptr;
    TabArea *tabs = nullptr;
    TreeBrowser *browser = nullptr;
    TableMetadataRefresh *tableMetadata = nullptr;
    PageOpener *pages = nullptr;
    QueryTabs *queryTabs = nullptr;
    TabMenu *tabMenu = nullptr;
    QuitConfirmation *quitting = nullptr;
    std::unique_ptr<WindowShortcuts> shortcuts;
    std::unique_ptr<TreeContextMenu> treeMenu;
};
