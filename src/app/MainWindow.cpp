/*
 * Builds the main window: the connection tree with its search box on the left, a stack that shows
 * either the welcome page or the tabs, the toolbar, and the status bar. It wires together the
 * helpers that do the work, which share one ConnectionSessions and one pair of ConnectionProfiles
 * and ProfileFileSync. The constructor installs the window's prompts, builds the widgets and loads
 * the saved profiles and groups, then creates the tab area and its helpers, and finally the
 * shortcuts. Most handlers pass work on to those helpers. The window keeps one rule for every
 * profile change: it is saved at once, and when the save fails the tree is reset to what is stored
 * and the user is warned. A group that another copy removed is checked with isGroupThere before a
 * connection is put into it.
 */
#include "MainWindow.h"

#include "AboutBox.h"
#include "AppPrompts.h"
#include "BackupDialog.h"
#include "ConnectingSpinner.h"
#include "ConnectionDialogHelper.h"
#include "ConnectionEditorMap.h"
#include "ConnectionProfiles.h"
#include "ConnectionSessions.h"
#include "ConnectionTree.h"
#include "ConnectionTreeDelegate.h"
#include "ConnectionTreeItems.h"
#include "DatabaseCommandTarget.h"
#include "GroupCommands.h"
#include "MainToolbar.h"
#include "MainWindowStyle.h"
#include "NewDatabaseHelper.h"
#include "PageOpener.h"
#include "ProfileFileSync.h"
#include "ProfileTransfer.h"
#include "QmlEmbedding.h"
#include "QueryTabs.h"
#include "QuitConfirmation.h"
#include "RefusedBeforeAsking.h"
#include "SessionTableClipboard.h"
#include "SessionTableDrop.h"
#include "StoredGroupList.h"
#include "TabArea.h"
#include "TabMenu.h"
#include "TabPagesTheme.h"
#include "TableMetadataRefresh.h"
#include "ThemeManager.h"
#include "TreeBrowser.h"
#include "TreeContextMenu.h"
#include "TreeSearchFilter.h"
#include "WelcomeWidget.h"
#include "WindowShortcuts.h"

#include "DatabasePage.h"
#include "TableActions.h"

#include "FunctionWizard.h"
#include "NewDatabaseDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QQuickWidget>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// Delegates to the main constructor with the application's standard prompts.
MainWindow::MainWindow(QWidget *parent)
    : MainWindow(std::make_unique<AppPrompts>(), parent)
{}

MainWindow::MainWindow(std::unique_ptr<AppPrompts> prompts, QWidget *parent)
    : QMainWindow(parent)
    , prompts(std::move(prompts))
{
    // install returns the prompts that were installed before; they are kept so the destructor can
    // put them back. The new prompts are installed first, so every question or message raised
    // while the window is built goes through them.
    replacedPrompts = UserPrompts::install(this->prompts.get());
    // The order matters. setupUi creates connectionTree, tabWidget, profileMap and profileSync,
    // which setupTabArea needs. setupShortcuts uses the sessions that setupTabArea creates.
    setupUi();
    setupTabArea();
    setupShortcuts();
    resize(1200, 800);
    setWindowIcon(QIcon(QStringLiteral(":/icons/app_icon.svg")));
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, &MainWindow::reloadTheme);
}

MainWindow::~MainWindow()
{
    // The pages go before the bridges they use; the bridges wait for their pool work.
    while (tabWidget->count() > 0)
        delete tabWidget->widget(0);
    // The sessions are released after every page is gone, not later when the members are
    // destroyed.
    sessions.reset();
    // The replaced prompts are put back only while this window's prompts are still the ones
    // installed; prompts installed by someone else later are left in place.
    if (&UserPrompts::instance() == prompts.get())
        UserPrompts::install(replacedPrompts);
}

void MainWindow::setupTabArea()
{
    sessions = std::make_unique<ConnectionSessions>();
    // The one status callback given to every helper; the message has no time-out.
    const auto status = [this](const QString &message) {
        showStatus(message);
    };
    tabs = new TabArea(tabWidget, unsavedWorkOf, this);
    tableClipboard = std::make_unique<SessionTableClipboard>(this, *sessions, status);
    tableDrop = std::make_unique<SessionTableDrop>(this, *sessions, *tabs);
    spinner = new ConnectingSpinner(this);
    browser = new TreeBrowser(this, statusBar(), *profileMap, *sessions, *spinner);
    profileMap->onForget([this](QTreeWidgetItem *connectionItem) {
        // Nothing that waits for the connection goes once the close has freed it.
        tabs->withholdWorkOn(sessions->bridge(connectionItem));
        // These pages close without asking, because the connection they belong to is being
        // forgotten.
        tabs->closeWithoutAsking(tabs->pagesOf(connectionItem));
        browser->tearDown(connectionItem);
    });
    // A connection whose profile another copy deleted leaves the tree once it is closed. Later:
    // whatever closes it may still be busy with the item.
    const auto dropUnusedProfiles = [this] {
        QTimer::singleShot(0, this, [this] { profileSync->dropUnused(); });
    };
    // Both a session's teardown and a change in the tabs call dropUnused, since either can end the
    // last use of a deleted connection; the in-use test given to profileSync counts a session or
    // any open page.
    sessions->onTearDown(this,
                         [dropUnusedProfiles](const DatabaseBridge *) { dropUnusedProfiles(); });
    connect(tabs, &TabArea::tabsChanged, this, dropUnusedProfiles);
    tableMetadata = new TableMetadataRefresh(*tabs, *sessions, this);
    pages = new PageOpener(this, *tabs, *browser, *sessions, *tableMetadata, *tableClipboard,
                           *tableDrop);
    queryTabs = new QueryTabs(this, connectionTree, tabWidget, *tabs, *sessions);
    tabMenu = new TabMenu(this, tabWidget, *tabs);
    quitting = new QuitConfirmation(this, *tabs, *sessions, this);
    connect(tabWidget, &QTabWidget::tabCloseRequested, tabs, &TabArea::requestClose);
    // The stack shows the tabs while there are any, and the welcome page otherwise.
    connect(tabs, &TabArea::tabsChanged, this, &MainWindow::updateCentralView);
    connect(tabs, &TabArea::databaseUnused, browser, &TreeBrowser::resetDatabaseItem);
    setupSaveStatus();

    // The group commands save through storeAllProfiles, so a failed group save takes the change
    // back, shows what is stored, and warns once.
    GroupCommands::Parts groupParts;
    groupParts.dialogParent = this;
    groupParts.profiles = profileMap.get();
    groupParts.file = profileSync.get();
    groupParts.tabs = tabs;
    groupParts.sessions = sessions.get();
    groupParts.showStatus = status;
    groupParts.store = [this](const std::function<void()> &takeBack,
                              const QList<QTreeWidgetItem *> &leaving) {
        return storeAllProfiles(takeBack, leaving);
    };
    groupCommands = std::make_unique<GroupCommands>(groupParts);

    TreeMenuParts parts;
    parts.dialogParent = this;
    parts.tree = connectionTree;
    parts.profiles = profileMap.get();
    parts.sessions = sessions.get();
    parts.tabs = tabs;
    parts.browser = browser;
    parts.pages = pages;
    parts.spinner = spinner;
    parts.clipboard = tableClipboard.get();
    parts.drop = tableDrop.get();
    parts.showStatus = status;
    // Activating from the menu works the same way as a double-click on the item.
    parts.activate = [this](QTreeWidgetItem *item) {
        handleItemDoubleClicked(item, 0);
    };
    parts.newConnectionInGroup = [this](const QString &group) {
        handleNewConnectionWithGroup(group);
    };
    parts.newGroup = [this] {
        handleNewGroup();
    };
    parts.renameGroup = [this](QTreeWidgetItem *groupItem) {
        groupCommands->renameGroup(groupItem);
    };
    parts.deleteGroup = [this](QTreeWidgetItem *groupItem) {
        groupCommands->deleteGroup(groupItem);
    };
    parts.newDatabase = [this](QTreeWidgetItem *connectionItem) {
        newDatabase(connectionItem);
    };
    parts.editConnection = [this](QTreeWidgetItem *connectionItem) {
        editConnection(connectionItem);
    };
    parts.loadSavedConnections = [this] {
        loadSavedConnections();
    };
    parts.storeProfiles = [this] {
        return storeAllProfiles();
    };
    treeMenu = std::make_unique<TreeContextMenu>(parts);
}

ConnectionManager *MainWindow::connectionManager()
{
    // Returns the address of the window's own member, which is valid for as long as the window
    // exists.
    return &profileManager;
}

void MainWindow::setQmlEngine(QQmlApplicationEngine *engine)
{
    qmlEngine = engine;
    // When there is no engine, or the stack is not built yet, the widget welcome page stays. The
    // engine is still recorded, and the dialog helpers receive it.
    if (!engine || !centralStack || !welcomePage)
        return;
    QQuickWidget *qmlPage = createQmlWelcomePage(engine, centralStack, this);
    if (!qmlPage)
        return;
    // The QML page takes the same index in the stack, and it becomes the current page only if the
    // widget page was the current one.
    const int index = centralStack->indexOf(welcomePage);
    const bool wasCurrent = centralStack->currentWidget() == welcomePage;
    centralStack->removeWidget(welcomePage);
    // Deleted once control returns to the event loop, not here.
    welcomePage->deleteLater();
    // From now on updateCentralView shows the QML page.
    welcomePage = qmlPage;
    centralStack->insertWidget(index, qmlPage);
    if (wasCurrent)
        centralStack->setCurrentWidget(qmlPage);
}

void MainWindow::setupUi()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *splitter = new QSplitter(Qt::Horizontal);
    setupLeftPanel();
    setupCentralStack();

    leftPanel->setMinimumWidth(150);
    leftPanel->setMaximumWidth(900);
    centralStack->setMinimumWidth(0);
    // With the Ignored policy, the size the stack's contents ask for does not push the splitter,
    // so the left panel's width is bounded only by its limits of 150 to 900 pixels.
    centralStack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    splitter->addWidget(leftPanel);
    splitter->addWidget(centralStack);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    // All extra width goes to the stack, and the tree keeps its width when the window is resized.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // 250 + 950 = 1200, the window width that the constructor sets.
    splitter->setSizes({250, 950});
    layout->addWidget(splitter);

    // The toolbar is built before applyFrameStyle sets the window's sheet, which is the order its
    // ensurePolished call expects.
    setupToolbar();
    applyFrameStyle();
    showStatus(QStringLiteral("Ready"));
    connect(connectionTree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { handleItemClicked(item); });
}

void MainWindow::setupLeftPanel()
{
    leftPanel = new QWidget;
    leftPanel->setObjectName(QStringLiteral("leftPanel"));
    auto *panelLayout = new QVBoxLayout(leftPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    auto *searchContainer = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchContainer);
    searchLayout->setContentsMargins(10, 10, 10, 10);
    searchLayout->setSpacing(0);
    searchEdit = new QLineEdit;
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    searchEdit->setPlaceholderText(QStringLiteral("Search"));
    searchEdit->setClearButtonEnabled(true);
    searchLayout->addWidget(searchEdit);
    panelLayout->addWidget(searchContainer);

    connectionTree = new ConnectionTree(this);
    connectionTree->setObjectName(QStringLiteral("connectionTree"));
    connectionTree->setHeaderHidden(true);
    connectionTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connectionTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    connectionTree->setIndentation(18);
    // A double-click opens the connection, the database or the table through
    // handleItemDoubleClicked instead of expanding the item.
    connectionTree->setExpandsOnDoubleClick(false);
    connectionTree->setUniformRowHeights(true);
    connectionTree->setMouseTracking(true);
    connectionTree->setItemDelegate(new ConnectionTreeDelegate(connectionTree));
    connectionTree->setAttribute(Qt::WA_MacShowFocusRect, false);
    panelLayout->addWidget(connectionTree);
    profileMap = std::make_unique<ConnectionProfiles>(connectionTree);
    profileSync = std::make_unique<ProfileFileSync>(
        *profileMap, [this](const QTreeWidgetItem *connectionItem) {
            // While setupUi runs, loadSavedConnections is called before setupTabArea has made
            // sessions and tabs. Both are still null then, so no connection counts as in use.
            return sessions && tabs &&
                   (sessions->bridge(connectionItem) || !tabs->pagesOf(connectionItem).isEmpty());
        });

    // Key events on the tree go first to the window shortcuts, through eventFilter.
    connectionTree->installEventFilter(this);
    connect(connectionTree, &QTreeWidget::itemDoubleClicked, this,
            &MainWindow::handleItemDoubleClicked);
    connect(connectionTree, &ConnectionTree::itemMoved, this, &MainWindow::handleConnectionMoved);
    // Every edit to an item's text arrives here; handleGroupItemChanged acts only on a group's
    // name.
    connect(connectionTree, &QTreeWidget::itemChanged, this, &MainWindow::handleGroupItemChanged);
    // Loaded after the handlers are connected; loadSavedConnections blocks the tree's signals
    // while it builds the items, so loading does not count as an edit.
    loadSavedConnections();

    connectionTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(connectionTree, &QWidget::customContextMenuRequested, this,
            &MainWindow::handleTreeContextMenu);
    bindTreeSearchFilter(connectionTree, searchEdit);
}

void MainWindow::setupCentralStack()
{
    centralStack = new QStackedWidget;
    centralStack->setObjectName(QStringLiteral("centralStack"));
    auto *widgetWelcomePage = new WelcomeWidget(this);
    welcomePage = widgetWelcomePage;
    connect(widgetWelcomePage, &WelcomeWidget::newConnectionRequested, this,
            &MainWindow::handleNewConnection);
    connect(widgetWelcomePage, &WelcomeWidget::importConnectionRequested, this,
            &MainWindow::handleImportProfiles);
    connect(widgetWelcomePage, &WelcomeWidget::exportConnectionRequested, this,
            &MainWindow::handleExportProfiles);

    tabWidget = new QTabWidget;
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setTabsClosable(true);
    tabWidget->setMovable(true);
    tabWidget->setMinimumWidth(0);
    tabWidget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    // The tab bar gets the same event filter as the tree for the shortcuts, and a context menu of
    // its own.
    if (QTabBar *tabBar = tabWidget->findChild<QTabBar *>()) {
        tabBar->installEventFilter(this);
        tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tabBar, &QWidget::customContextMenuRequested, this,
                &MainWindow::handleTabContextMenu);
    }

    // The welcome page is at index 0 and the tabs at 1; setQmlEngine keeps index 0 when it swaps
    // the page.
    centralStack->addWidget(welcomePage);
    centralStack->addWidget(tabWidget);
    centralStack->setCurrentWidget(welcomePage);
}

void MainWindow::setupToolbar()
{
    toolbar = new MainToolbar(this);
    connect(toolbar, &MainToolbar::newConnectionRequested, this, &MainWindow::handleNewConnection);
    connect(toolbar, &MainToolbar::importProfilesRequested, this,
            &MainWindow::handleImportProfiles);
    connect(toolbar, &MainToolbar::exportProfilesRequested, this,
            &MainWindow::handleExportProfiles);
    connect(toolbar, &MainToolbar::newQueryRequested, this, &MainWindow::handleNewQuery);
    connect(toolbar, &MainToolbar::backupRequested, this, &MainWindow::handleBackupClicked);
    connect(toolbar, &MainToolbar::functionRequested, this, &MainWindow::handleFunctionClicked);
    connect(toolbar, &MainToolbar::aboutRequested, this, &MainWindow::showAboutDialog);
}

void MainWindow::applyFrameStyle()
{
    MainWindowStyle::applyTreePalette(connectionTree);
    // setStyleSheet replaces the whole sheet, so each theme switch builds it again from the theme
    // that is current.
    setStyleSheet(MainWindowStyle::window());
}

// The QML welcome page follows the theme by itself, and so does the widget one.
void MainWindow::reloadTheme()
{
    // The sheet and the tree's palette are applied first; then come the toolbar icons and the open
    // pages.
    applyFrameStyle();
    toolbar->reloadTheme();
    refreshDatabaseInfoTabsTheme();
    reloadTabPagesTheme(tabWidget);
}

// The leading :: calls the free function with the same name; without it the call would find this
// member and call itself forever.
void MainWindow::refreshDatabaseInfoTabsTheme()
{
    ::refreshDatabaseInfoTabsTheme(tabWidget);
}

void MainWindow::setupShortcuts()
{
    WindowShortcuts::Hooks hooks;
    hooks.bridgeForItem = [this](QTreeWidgetItem *item) {
        return getBridgeForItem(item);
    };
    // Connection items arrive as const void * and are cast back to tree items.
    hooks.bridgeForConnection = [this](const void *connectionItem) {
        return sessions->bridge(static_cast<const QTreeWidgetItem *>(connectionItem));
    };
    hooks.copyTables = [this](const QString &db, const QList<QString> &tables,
                              DatabaseBridge *bridge) {
        copyTables(db, tables, bridge);
    };
    hooks.pasteTables = [this](const QString &db, const void *connectionItem,
                               std::function<void()> onDone) {
        // The paste is bound to the session of the connection as it is now, and not to the item.
        pasteTables(db, sessions->ticket(static_cast<const QTreeWidgetItem *>(connectionItem)),
                    std::move(onDone));
    };
    hooks.reloadDatabase = [this](QTreeWidgetItem *connectionItem, const QString &db) {
        // Looked up again: the paste ran an event loop, in which items may have gone.
        if (!profileMap->contains(connectionItem))
            return;
        // The database item is reset and then opened again, which reloads its tables and shows its
        // page.
        if (QTreeWidgetItem *databaseItem = findDatabaseItem(connectionItem, db)) {
            resetDatabaseItem(databaseItem);
            handleItemDoubleClicked(databaseItem, 0);
        }
    };
    hooks.showStatus = [this](const QString &message) {
        showStatus(message);
    };
    hooks.renameTable = [](QTableWidget *list, const QString &table) {
        // The list is a database page's: its actions rename, and the page reads its list again.
        for (QWidget *parent = list; parent; parent = parent->parentWidget()) {
            if (auto *page = qobject_cast<DatabasePage *>(parent)) {
                page->tableActions().rename(table);
                return;
            }
        }
    };
    shortcuts = std::make_unique<WindowShortcuts>(connectionTree, tabWidget, hooks);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The shortcuts see each event first; when they report it as handled, the event goes no
    // further.
    if (shortcuts && shortcuts->handle(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window closes only when the quit confirmation agrees; otherwise the close event is
    // refused.
    event->setAccepted(quitting->confirm());
}

// An action refused while a save runs says so for a few moments, and no longer than the save
// runs. A close waiting for a save says so in a label of its own for as long as it waits: the
// status tips of menus and the messages of other work pass over the message line meanwhile.
void MainWindow::setupSaveStatus()
{
    // A refusal stays on the status line for 5 seconds at most.
    constexpr int refusalShownMs = 5000;
    connect(tabs, &TabArea::statusMessage, this,
            [this](const QString &message) { statusBar()->showMessage(message, refusalShownMs); });
    // The line is cleared only while it still shows this message, so a later message is not wiped.
    connect(tabs, &TabArea::statusMessageEnded, this, [this](const QString &message) {
        if (statusBar()->currentMessage() == message)
            statusBar()->clearMessage();
    });
    // A permanent widget on the status bar, so the messages that come and go on the message line
    // do not cover it.
    auto *saveWait = new QLabel(statusBar());
    saveWait->setObjectName(QStringLiteral("saveWaitLabel"));
    saveWait->setTextFormat(Qt::PlainText);
    // What a save says of a wait that cannot be stopped takes more than one line.
    saveWait->setWordWrap(true);
    saveWait->hide();
    statusBar()->addPermanentWidget(saveWait);
    // The way out of the wait: a save the server keeps waiting (behind another session's lock)
    // is stopped as its tab's Stop does.
    auto *stopSave = new QPushButton(QStringLiteral("Stop Save"), statusBar());
    stopSave->setObjectName(QStringLiteral("saveWaitStopButton"));
    stopSave->setToolTip(QStringLiteral("Stop the save: what it has not done is not done, and its "
                                        "tab keeps the edits"));
    stopSave->hide();
    statusBar()->addPermanentWidget(stopSave);
    // Bound to tabs, so the connection ends when the tab area is destroyed.
    connect(stopSave, &QPushButton::clicked, tabs, [this, stopSave] {
        stopSave->setEnabled(false); // taken: the wait ends once the server has stopped the save
        tabs->stopWaitedSave();
    });
    // An empty message hides both the label and the button. Each change also sets whether the
    // button can be used, which turns it back on after a click has turned it off.
    connect(tabs, &TabArea::saveWaitChanged, saveWait,
            [saveWait, stopSave](const QString &message, bool stoppable) {
                saveWait->setText(message);
                saveWait->setVisible(!message.isEmpty());
                stopSave->setVisible(!message.isEmpty());
                stopSave->setEnabled(stoppable);
            });
}

void MainWindow::showStatus(const QString &message)
{
    // Shown without a time-out, so it stays until the next message.
    statusBar()->showMessage(message);
}

// Tree lookups and saved connections

void MainWindow::loadSavedConnections()
{
    bool unreadable = false;
    {
        // Building the items would otherwise send itemChanged to handleGroupItemChanged as if the
        // user had edited them.
        const QSignalBlocker blocker(connectionTree);
        // The result is true when the profile file could not be read.
        unreadable = profileSync->loadProfiles();
        loadGroups();
    }
    // Writes the group list back after it is loaded, and takes the tree's order of groups as
    // groupNames.
    saveGroups();
    if (unreadable) {
        // Said once the window is up, in front of the empty tree.
        QTimer::singleShot(0, this, [this] {
            UserPrompts::instance().warning(
                this, QStringLiteral("Unreadable Profile File"),
                QStringLiteral("The connection profile file could not be read, so no "
                               "connections are shown:\n") +
                    ProfileFileSync::unreadableFileNotice());
        });
    }
}

DatabaseBridge *MainWindow::getBridgeForItem(QTreeWidgetItem *item) const
{
    return sessions->bridge(connectionItemOf(item));
}

QTreeWidgetItem *MainWindow::findDatabaseItemInConnection(QTreeWidgetItem *connectionItem,
                                                          const QString &name) const
{
    return findDatabaseItem(connectionItem, name);
}

// Groups and connection items

void MainWindow::saveGroups()
{
    // This failure is reported as one of the group list, but the tree is not reset to what is
    // stored.
    if (const ResultError saved = profileSync->saveGroups(); !saved.ok()) {
        ProfileSave failed;
        failed.error = saved.error;
        failed.groupListFailed = true;
        tellFailedSave(failed);
    }
    // Updated even when the save fails, so groupNames always follows the tree.
    groupNames = groupNamesInTreeOrder(connectionTree);
}

void MainWindow::loadGroups()
{
    // A list that cannot be read shows no groups; storing the tree's then says why.
    groupNames = loadStoredGroupNames().names;
    // The list that was read becomes what profileSync treats as stored.
    profileSync->setStoredGroups(groupNames);
    // A group that already has an item in the tree is not added a second time.
    for (const QString &name : std::as_const(groupNames)) {
        if (!findGroupItem(connectionTree, name))
            appendGroupItem(connectionTree, name);
    }
}

void MainWindow::handleNewGroup()
{
    groupCommands->newGroup();
}

void MainWindow::handleGroupItemChanged(QTreeWidgetItem *item, int column)
{
    // groupCommands does not exist until setupTabArea runs, and item changes before then are
    // ignored.
    if (column == 0 && groupCommands && treeItemKind(item) == TreeItemKind::Group)
        groupCommands->nameChanged(item);
}

void MainWindow::handleConnectionMoved(QTreeWidgetItem *item, QTreeWidgetItem *newParent)
{
    // A connection whose profile another copy deleted stays where it is until it is closed.
    ConnectionInfo *profile = item ? profileMap->find(item) : nullptr;
    if (!profile || profileSync->isDeletedElsewhere(item))
        return;
    const bool toGroup = newParent && treeItemKind(newParent) == TreeItemKind::Group;
    const QString targetGroup = toGroup ? newParent->text(0) : QString();
    // Dropping a connection into the group it is already in, or from the root to the root, saves
    // nothing.
    if (profile->group == targetGroup)
        return;
    // The items may leave the tree as it shows what is stored: they are not used after.
    if (!isGroupThere(targetGroup, QStringLiteral("Move Connection")))
        return;
    profile->group = targetGroup;
    const QString displayName = profile->displayName;

    // The item is taken out of its old place first, so it is never in two places at once.
    detachTreeItem(connectionTree, item);
    if (newParent) {
        newParent->addChild(item);
        newParent->setExpanded(true);
    } else {
        connectionTree->addTopLevelItem(item);
    }
    // Written after the move, so that the profile file keeps the order the tree shows.
    if (!storeAllProfiles())
        return;
    // For example: "Connection 'db1' moved to group 'Work'", or "Connection 'db1' moved to root"
    // for a connection moved out of every group.
    showStatus(QStringLiteral("Connection '%1' moved to %2")
                   .arg(displayName, targetGroup.isEmpty() ? QStringLiteral("root")
                                                           : QStringLiteral("group '") +
                                                                 targetGroup + QLatin1Char('\'')));
}

void MainWindow::handleNewConnection()
{
    handleNewConnectionWithGroup(QString());
}

void MainWindow::handleNewConnectionWithGroup(const QString &group)
{
    // An empty group stands for the root, which is always there.
    if (!isGroupThere(group, QStringLiteral("New Connection")))
        return;
    std::optional<ConnectionInfo> preset;
    QVariantMap initialInfo;
    // A group fills in a draft of a new connection in that group on localhost. Without a group the
    // editor starts empty.
    if (!group.isEmpty()) {
        ConnectionInfo info;
        info.displayName = QStringLiteral("New Connection");
        info.host = QStringLiteral("localhost");
        info.group = group;
        preset = info;
        initialInfo = {{QStringLiteral("displayName"), info.displayName},
                       {QStringLiteral("host"), info.host},
                       {QStringLiteral("port"), info.port},
                       {QStringLiteral("group"), group}};
    }
    // The QML window is tried first; the widget editor is used only when it does not open.
    if (openConnectionWindow(nullptr, initialInfo))
        return;
    prompts->editConnection(this, preset, [this](const ConnectionInfo &entered) {
        const ProfileChange change = addConnectionProfile(entered);
        if (change.status == ProfileChange::Status::Saved) {
            showStatus(QStringLiteral("Connection '") + change.displayName +
                       QStringLiteral("' added and saved."));
        }
        // A new connection that could not be saved is still only what the user entered.
        return EditorReply{change.status == ProfileChange::Status::Saved, std::nullopt};
    });
}

void MainWindow::editConnection(QTreeWidgetItem *item)
{
    const std::optional<ConnectionInfo> stored = connectionProfile(item);
    // An item without a profile, such as a group or a table, opens nothing.
    if (!stored)
        return;
    if (openConnectionWindow(item, connectionEditorMap(*stored)))
        return;
    prompts->editConnection(
        this, *stored, [this, item, shown = *stored](const ConnectionInfo &entered) mutable {
            // Found again by the name it had: a save refused meanwhile shows the stored profiles,
            // which may have removed the item (another copy deleted the connection) and left its
            // address to another.
            const std::optional<ConnectionInfo> current = connectionProfile(item);
            if (!current || current->displayName != shown.displayName)
                return EditorReply{};
            ConnectionInfo edited = entered;
            edited.database = current->database; // the widget editor has no field for it
            const ProfileChange change = updateConnectionProfile(item, edited);
            if (change.status == ProfileChange::Status::Saved) {
                showStatus(QStringLiteral("Connection '") + change.displayName +
                           QStringLiteral("' updated."));
            }
            // editorNextAfter decides whether the editor closes, keeps what was typed, or shows
            // shown, the profile it was opened with.
            switch (editorNextAfter(change, shown)) {
            case EditorNext::Close:
                return EditorReply{};
            case EditorNext::KeepEntered:
                return EditorReply{false, std::nullopt};
            case EditorNext::ShowStored:
                return EditorReply{false, shown};
            }
            // Reached only for a value outside the three cases; the editor closes.
            return EditorReply{};
        });
}

bool MainWindow::openConnectionWindow(QTreeWidgetItem *editedItem, const QVariantMap &initialInfo)
{
    ConnectionDialogHelper::Parts parts;
    parts.window = this;
    parts.statusBar = statusBar();
    parts.profiles = profileMap.get();
    parts.addProfile = [this](const ConnectionInfo &info) {
        return addConnectionProfile(info);
    };
    parts.updateProfile = [this](QTreeWidgetItem *item, const ConnectionInfo &info) {
        return updateConnectionProfile(item, info);
    };
    // When this returns false, both callers fall back to the widget editor.
    return ConnectionDialogHelper::open(parts, qmlEngine, editedItem, initialInfo);
}

std::optional<ConnectionInfo> MainWindow::connectionProfile(QTreeWidgetItem *item) const
{
    return profileMap->profile(item);
}

ProfileChange MainWindow::addConnectionProfile(const ConnectionInfo &info)
{
    ProfileChange change;
    // A connection in a group that another copy removed is not added, and nothing is saved.
    if (!isGroupThere(info.group, QStringLiteral("New Connection"))) {
        change.status = ProfileChange::Status::GroupGone;
        return change;
    }
    change = ConnectionProfileUpdater(*profileMap, *profileSync).add(info);
    // When the save fails, the tree shows what is stored and the user is warned; the change is
    // still returned, so the caller knows it failed.
    if (change.status == ProfileChange::Status::NotSaved)
        showStoredAfterFailedSave(change.save);
    return change;
}

ProfileChange MainWindow::updateConnectionProfile(QTreeWidgetItem *item, const ConnectionInfo &info)
{
    // Taken before the update, to compare against what is stored afterwards.
    const std::optional<ConnectionInfo> before = profileSync->storedProfile(item);
    ProfileChange change;
    const std::optional<ConnectionInfo> held = profileMap->profile(item);
    // The group is checked only when it changes, so an edit that leaves the connection in the same
    // group goes through.
    if (held && held->group != info.group &&
        !isGroupThere(info.group, QStringLiteral("Edit Connection"))) {
        change.status = ProfileChange::Status::GroupGone;
        return change;
    }
    change = ConnectionProfileUpdater(*profileMap, *profileSync).update(item, info);
    if (change.status != ProfileChange::Status::NotSaved)
        return change;
    showStoredAfterFailedSave(change.save);
    // The item may be gone, and its address another's: the profile's name tells.
    const std::optional<ConnectionInfo> now = profileSync->storedProfile(item);
    // For example, if the item showed "db1" before and now shows "db2" after the tree was reset,
    // storedNow stays empty and the editor gets nothing from another connection.
    if (before && now && now->displayName == before->displayName)
        change.storedNow = now;
    return change;
}

bool MainWindow::storeAllProfiles(const std::function<void()> &takeBack,
                                  const QList<QTreeWidgetItem *> &leaving)
{
    const ProfileSave saved = profileSync->save(leaving);
    if (saved.ok())
        return true;
    // takeBack runs before the tree is rebuilt from what is stored, while the items it refers to
    // are still in the tree.
    if (takeBack)
        takeBack();
    showStoredAfterFailedSave(saved);
    return false;
}

void MainWindow::showStoredAfterFailedSave(const ProfileSave &saved)
{
    // The tree shows the truth behind the message.
    profileSync->showStored();
    tellFailedSave(saved);
}

void MainWindow::tellFailedSave(const ProfileSave &saved)
{
    UserPrompts::instance().warning(
        this, QStringLiteral("Save Error"),
        (saved.groupListFailed ? QStringLiteral("The list of connection groups could not be saved.")
                               : QStringLiteral("The connection profiles could not be saved.")) +
            u'\n' + saved.error);
}

bool MainWindow::isGroupThere(const QString &group, const QString &command)
{
    // For example, the root ("") or a group still in the stored list passes. A group that another
    // copy deleted shows what is stored, warns under the title `command`, and gives false.
    if (group.isEmpty() || !profileSync->isGroupGoneElsewhere(group))
        return true;
    profileSync->showStored();
    UserPrompts::instance().warning(this, command, ProfileFileSync::groupGoneText(group));
    return false;
}

// Tree clicks and menus

void MainWindow::handleItemClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The index is negative when no tab belongs to the item, and then no tab is focused.
    const int index = tabs->indexForTreeItem(item);
    if (index >= 0)
        tabs->focus(index);
}

void MainWindow::handleTreeContextMenu(const QPoint &pos)
{
    treeMenu->exec(pos);
}

// Tabs and the central stack

void MainWindow::updateCentralView()
{
    if (tabWidget->count() > 0) {
        centralStack->setCurrentWidget(tabWidget);
        return;
    }
    centralStack->setCurrentWidget(welcomePage);
    // Repainted because it may have been hidden while tabs were shown.
    welcomePage->update();
}

void MainWindow::onNativeContainerGeometryChanged(int x, int y, int w, int h)
{
    // Keeps the stack covering the rectangle that the native container reports.
    if (centralStack)
        centralStack->setGeometry(x, y, w, h);
}

// Window commands

void MainWindow::handleNewQuery()
{
    queryTabs->openNewQuery();
}

void MainWindow::handleTabContextMenu(const QPoint &pos)
{
    tabMenu->show(tabWidget->tabBar(), pos);
}

void MainWindow::handleImportProfiles()
{
    const ProfileImport imported =
        ProfileTransfer(this, *profileMap, *profileSync).importProfiles();
    // A cancelled import, or one that found nothing, says nothing.
    if (imported.status == ProfileImport::Status::Cancelled ||
        imported.status == ProfileImport::Status::NothingFound)
        return;
    if (imported.status == ProfileImport::Status::NotSaved) {
        showStoredAfterFailedSave(imported.save);
        return;
    }
    showStatus(imported.statusMessage());
}

void MainWindow::handleExportProfiles()
{
    ProfileTransfer(this, *profileMap, *profileSync).exportProfiles();
}

void MainWindow::handleBackupClicked()
{
    const DatabaseCommandTarget target = backupTarget(connectionTree->currentItem(), *sessions);
    // A non-empty refusal says why there is nothing to back up, for example no database is
    // selected, and no dialog opens.
    if (!target.refusal.isEmpty()) {
        UserPrompts::instance().warning(this, QStringLiteral("Backup"), target.refusal);
        return;
    }
    BackupDialog dialog(target.database, target.connectionName, target.bridge, this);
    // The dialog runs modally through the installed prompts.
    UserPrompts::instance().execDialog(&dialog);
}

void MainWindow::handleFunctionClicked()
{
    const DatabaseCommandTarget target = routineTarget(connectionTree->currentItem(), *sessions);
    if (!target.refusal.isEmpty()) {
        UserPrompts::instance().warning(this, QStringLiteral("Function"), target.refusal);
        return;
    }
    FunctionWizard wizard(target.database, target.bridge, this);
    UserPrompts::instance().execDialog(&wizard);
}

void MainWindow::showAboutDialog()
{
    showAboutBox(this);
}

// Connecting and browsing the tree

void MainWindow::handleItemDoubleClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    switch (treeItemKind(item)) {
    case TreeItemKind::Connection:
        browser->activateConnection(item);
        break;
    case TreeItemKind::Database:
        // The database page opens only when activating the database succeeds.
        if (browser->activateDatabase(item))
            pages->showDatabasePage(item);
        break;
    case TreeItemKind::Table:
        // A table's parent is its database item, and its text is the name of the database.
        if (item->parent())
            pages->openTableData(connectionItemOf(item), item->parent()->text(0), item->text(0));
        break;
    // Groups do nothing on a double-click, and they do not expand either, since that is turned
    // off.
    case TreeItemKind::Group:
        break;
    }
}

void MainWindow::startLoadingAnimation(QTreeWidgetItem *item)
{
    spinner->start(item);
}

void MainWindow::stopLoadingAnimation(QTreeWidgetItem *item)
{
    spinner->stop(item);
}

void MainWindow::tearDownConnectionBridge(QTreeWidgetItem *connectionItem)
{
    browser->tearDown(connectionItem);
}

void MainWindow::deleteConnectionItem(QTreeWidgetItem *connectionItem)
{
    profileMap->remove(connectionItem);
}

bool MainWindow::closeConnectionTabs(QTreeWidgetItem *connectionItem)
{
    // Gives the result of closePages for every page of the connection; the callers act on it.
    return tabs->closePages(tabs->pagesOf(connectionItem));
}

bool MainWindow::closeDatabaseTabs(QTreeWidgetItem *databaseItem)
{
    // Anything that is not a database item has no database tabs, and counts as closed.
    if (!databaseItem || treeItemKind(databaseItem) != TreeItemKind::Database)
        return true;
    return tabs->closePages(tabs->pagesOf(connectionItemOf(databaseItem), databaseItem->text(0)));
}

void MainWindow::resetDatabaseItem(QTreeWidgetItem *databaseItem)
{
    if (databaseItem && treeItemKind(databaseItem) == TreeItemKind::Database)
        browser->resetDatabaseItem(connectionItemOf(databaseItem), databaseItem->text(0));
}

// New databases

void MainWindow::newDatabase(QTreeWidgetItem *connectionItem)
{
    DatabaseBridge *bridge = sessions->bridge(connectionItem);
    // Nothing is asked without an open connection, or when the bridge refuses before the user is
    // asked.
    if (!bridge || refusedBeforeAsking(bridge, this, QStringLiteral("Error"),
                                       QStringLiteral("Failed to create database: ")))
        return;
    const NewDatabaseHelper::Parts parts{
        .window = this, .statusBar = statusBar(), .sessions = sessions.get(), .browser = browser};
    // The QML dialog is tried first; the widget dialog is used only when it does not open.
    if (NewDatabaseHelper::open(parts, qmlEngine, bridge, connectionItem))
        return;
    NewDatabaseDialog dialog(this);
    // A cancelled dialog, or an empty name, creates nothing.
    if (UserPrompts::instance().execDialog(&dialog) != QDialog::Accepted ||
        dialog.getDatabaseName().isEmpty())
        return;
    // The dialog ran an event loop: the helper finds out whether the connection is still open.
    auto *helper = new NewDatabaseHelper(parts, nullptr, bridge, connectionItem);
    helper->create(dialog.getDatabaseName(), dialog.getStartSql());
}

SessionTicket MainWindow::connectionSession(QTreeWidgetItem *connectionItem) const
{
    return sessions->ticket(connectionItem);
}

DatabaseBridge *MainWindow::sessionBridge(const SessionTicket &session) const
{
    return sessions->currentBridge(session);
}

void MainWindow::refreshDatabaseItems(const SessionTicket &session, const QString &doneStatus)
{
    browser->refreshDatabases(session, doneStatus);
}

// Tabs

void MainWindow::focusOrAddTab(QWidget *widget, const QString &title, const QString &type,
                               const QString &db, const QString &table, QTreeWidgetItem *item)
{
    // The tab belongs to the connection of the item it is opened from; without one, to the
    // connection that connected last.
    QTreeWidgetItem *connection = connectionItemOf(item);
    if (!profileMap->contains(connection))
        connection = sessions->current();
    tabs->focusOrAdd(widget, title, {type, db, table, connection}, item);
}

void MainWindow::focusOrAddTab(QWidget *widget, const QString &title, const TabTarget &target,
                               QTreeWidgetItem *item)
{
    tabs->focusOrAdd(widget, title, target, item);
}

// Tree and table-list refresh

void MainWindow::refreshDatabaseTablesInTree(QTreeWidgetItem *databaseItem)
{
    browser->refreshDatabaseTables(databaseItem);
}

void MainWindow::refreshDatabaseTabIfOpen(const QString &db)
{
    // Every connection with a session refreshes its page for that database, if one is open.
    for (QTreeWidgetItem *connection : sessions->connectionItems())
        pages->refreshDatabasePage(connection, db);
}

void MainWindow::refreshTableMetadata(const QString &dbName, const QString &tableName)
{
    // Data tabs refresh the line of their own connection; a caller that names no connection
    // refreshes the line wherever the database's page lists the table.
    for (QTreeWidgetItem *connection : sessions->connectionItems())
        tableMetadata->refresh(connection, dbName, tableName);
}

// Tables through the clipboard, and dropping tables

void MainWindow::copyTables(const QString &db, const QList<QString> &tableNames,
                            DatabaseBridge *bridge)
{
    // The tables are recorded together with the bridge of their connection; pasting later goes
    // through a session ticket.
    tableClipboard->copyTables(db, tableNames, bridge);
}

void MainWindow::pasteTables(const QString &db, const SessionTicket &session,
                             std::function<void()> onDone)
{
    tableClipboard->pasteTables(db, session, std::move(onDone));
}

bool MainWindow::hasValidClipboardData() const
{
    return tableClipboard->hasTables();
}

void MainWindow::showDropTableDialog(const QString &db, const QList<QString> &tables,
                                     const SessionTicket &session, std::function<void()> callback)
{
    // The drop is bound to the session ticket, and callback is handed on to the drop helper.
    tableDrop->dropTables(db, tables, session, std::move(callback));
}

// Nothing in the window fills a table list from a separate metadata query; the pages refresh
// their own lists.
void MainWindow::handleTableInfoQueryFinished() {}
