/*
 * Drives a full main window against the test database server, through double-clicks on saved
 * connections, their databases and their tables, and checks the tree, the tabs, the status bar and
 * the prompts at each step. Road stores the profiles through ConnectionManager before it builds
 * the window, so the window finds them in its tree, and it records prompts through
 * ScriptedPrompts. Background work runs on the global thread pool, so settle() drains the pool and
 * the event queue before any check that needs every result delivered. initTestCase builds one
 * scratch database with three tables, which every test shares and reads.
 */
#include "AppPrompts.h"
#include "ConnectionManager.h"
#include "ConnectionTreeItems.h"
#include "DataTableViewer.h"
#include "DatabaseBridge.h"
#include "DatabasePage.h"
#include "DatabaseTableList.h"
#include "MainWindow.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QTreeWidget>

#include <atomic>
#include <memory>

// The road every user walks first, against the test server: double-click a saved connection,
// its databases, a database, a table.
namespace {

// Timeout, in milliseconds, for each wait on the server's answer.
constexpr int serverWait = 20000;

// Copies the test server's connection settings and changes only the name, so several profiles can
// point at the same server.
ConnectionInfo profileNamed(const QString &name)
{
    ConnectionInfo info = TestDatabase::connectionInfo();
    info.displayName = name;
    return info;
}

// QIcon has no equality operator, so both icons are rendered at 16 pixels and their images are
// compared.
bool hasIcon(const QTreeWidgetItem *item, const QString &path)
{
    return item->icon(0).pixmap(16).toImage() == QIcon(path).pixmap(16).toImage();
}

// Lets every piece of pool work end and every result reach its handler.
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    // Several rounds let a result posted from the pool, and any events its handler posts in turn,
    // reach their handlers too.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct Road
{
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ScriptedPrompts> prompts;

    explicit Road(const QList<ConnectionInfo> &profiles)
    {
        ConnectionManager manager;
        // qFatal stops the whole run, because no test can work without its stored profiles.
        if (!manager.saveAllConnections(profiles))
            qFatal("cannot store the test profiles");
        window = std::make_unique<MainWindow>(std::make_unique<AppPrompts>());
        prompts = std::make_unique<ScriptedPrompts>(); // answers in place of the window's own
    }
    ~Road()
    {
        // The window is destroyed before settle(), so pool work it started ends and its queued
        // results are processed before the Road itself goes away.
        window.reset();
        settle();
    }

    QTreeWidget *tree() const { return window->findChild<QTreeWidget *>("connectionTree"); }
    QTabWidget *tabs() const { return window->findChild<QTabWidget *>("tabWidget"); }
    QString status() const { return window->statusBar()->currentMessage(); }
    QTreeWidgetItem *connection(const QString &name) const
    {
        // Without Qt::MatchRecursive, findItems matches only top-level items, which are the
        // connections. value(0) yields null when nothing matches.
        const QList<QTreeWidgetItem *> found = tree()->findItems(name, Qt::MatchExactly);
        return found.value(0);
    }
    // Emitting the signal directly runs the window's handler synchronously, with no mouse
    // simulation and no wait for the event loop.
    void activate(QTreeWidgetItem *item) const { emit tree()->itemDoubleClicked(item, 0); }
    QStringList childTexts(const QTreeWidgetItem *item) const
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts.append(item->child(i)->text(0));
        return texts;
    }
    QStringList tabTitles() const
    {
        QStringList titles;
        for (int i = 0; i < tabs()->count(); ++i)
            titles.append(tabs()->tabText(i));
        return titles;
    }
    // Connects the profile and waits for its databases; the database item of `db`.
    QTreeWidgetItem *openDatabase(const QString &profile, const QString &db) const
    {
        QTreeWidgetItem *item = connection(profile);
        activate(item);
        // qWaitFor processes events while it polls. This returns null if the connection's
        // databases do not arrive within serverWait.
        if (!QTest::qWaitFor([&] { return findDatabaseItem(item, db) != nullptr; }, serverWait))
            return nullptr;
        QTreeWidgetItem *database = findDatabaseItem(item, db);
        activate(database);
        if (!QTest::qWaitFor([&] { return database->childCount() > 0; }, serverWait))
            return nullptr;
        return database;
    }
    DatabasePage *page(int index) const
    {
        // Yields null when the widget at that index is not a DatabasePage, such as a table's data
        // tab.
        return qobject_cast<DatabasePage *>(tabs()->widget(index));
    }
};

} // namespace

class tst_ConnectionRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void doubleClickRoadToADataTab();
    void lastTabClosedResetsItsDatabaseItem();
    void wrongPasswordShowsTheServersText();
    void unsavedPasswordIsAskedMasked();
    void twoConnectionsToOneServerKeepTheirOwnTabs();
    void failedTableListingSaysSo();
    void refreshTablesInTree();
    void tableLineRefresh();
    void disconnectWhileConnecting();
    void deleteProfileWhileDatabasesList();
    void closeTabWhileItsLoadRuns();
    void quitDuringPageRefresh();

private:
    // Created once in initTestCase and shared by every test, which is why tests that change its
    // contents undo or isolate their changes.
    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_ConnectionRoad::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // Test mode sends the stored profiles to test locations, away from the user's real settings.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
    m_db = std::make_unique<ScratchDatabase>("road");
    QVERIFY(m_db->isValid());
    // The tables are created in the order beta, alpha and then the odd name, while the tests
    // expect alpha, beta and it's `odd`, so every listing must sort by name. The odd name has a
    // quote, and doubled backticks that escape the identifier's own backticks.
    QVERIFY(m_db->exec("CREATE TABLE beta (id INT PRIMARY KEY) ENGINE=InnoDB COMMENT 'second';"
                       "CREATE TABLE alpha (id INT PRIMARY KEY, note TEXT) ENGINE=InnoDB;"
                       "CREATE TABLE `it's ``odd``` (id INT) ENGINE=InnoDB;"
                       "INSERT INTO alpha VALUES (1, 'a'), (2, 'b');"));
}

void tst_ConnectionRoad::doubleClickRoadToADataTab()
{
    Road road({profileNamed("local")});
    QTreeWidgetItem *local = road.connection("local");
    const QString db = m_db->name();

    road.activate(local);
    // The progress text names the host, not the profile.
    QCOMPARE(road.status(), QString("Connecting to 127.0.0.1..."));
    QTRY_COMPARE_WITH_TIMEOUT(road.status(), QString("Databases loaded."), serverWait);
    QVERIFY(hasIcon(local, ":/icons/connection_active.svg"));
    QVERIFY(local->isExpanded());
    QTreeWidgetItem *database = findDatabaseItem(local, db);
    QVERIFY(database);
    QVERIFY(hasIcon(database, ":/icons/database.svg"));
    // Loaded databases are reached through their connection's bridge.
    QVERIFY(road.window->getBridgeForItem(database));

    // A database: its tables as children and its page as a tab.
    road.activate(database);
    QVERIFY(hasIcon(database, ":/icons/database_active.svg"));
    QCOMPARE(road.tabs()->count(), 1);
    DatabasePage *page = road.page(0);
    QVERIFY(page);
    QCOMPARE(page->objectName(), "DatabaseInfo_" + db);
    QCOMPARE(road.tabs()->tabText(0), db);
    QCOMPARE(page->property("type").toString(), QString("db_info"));
    QTRY_COMPARE_WITH_TIMEOUT(road.childTexts(database),
                              (QStringList{"alpha", "beta", "it's `odd`"}), serverWait);
    QTRY_COMPARE_WITH_TIMEOUT(page->tableList()->rowCount(), 3, serverWait);
    // The engine column is filled after the rows appear, so it gets its own wait.
    QTRY_VERIFY_WITH_TIMEOUT(page->tableList()->item(0, 3), serverWait);
    QCOMPARE(page->tableList()->item(0, 3)->text(), QString("InnoDB"));
    QVERIFY(road.window->findChild<QStackedWidget *>("centralStack")->currentWidget() ==
            road.tabs());

    // A table: its data tab, once.
    QTreeWidgetItem *alpha = database->child(0);
    road.activate(alpha);
    QCOMPARE(road.tabs()->count(), 2);
    auto *viewer = qobject_cast<DataTableViewer *>(road.tabs()->currentWidget());
    QVERIFY(viewer);
    QCOMPARE(road.tabs()->tabText(1), QString("alpha"));
    QCOMPARE(viewer->property("table").toString(), QString("alpha"));
    QCOMPARE(viewer->property("db").toString(), db);
    // The viewer holds the address of its connection item as an integer property.
    QCOMPARE(viewer->property("connectionPtr").toULongLong(),
             qulonglong(reinterpret_cast<quintptr>(local)));
    QVERIFY(hasIcon(alpha, ":/icons/table_active.svg"));
    // A second activation must reuse the open data tab instead of adding another.
    road.activate(alpha);
    QCOMPARE(road.tabs()->count(), 2);

    // Activating the database again toggles it and refreshes its page instead of adding one.
    const bool expanded = database->isExpanded();
    road.tabs()->setCurrentIndex(1);
    road.activate(database);
    QCOMPARE(database->isExpanded(), !expanded);
    QCOMPARE(road.tabs()->count(), 2);
    // Index 0 is the database page, which activation makes current again.
    QCOMPARE(road.tabs()->currentIndex(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(road.status(), QString("Tables refreshed."), serverWait);

    // A listed connection only folds.
    road.window->statusBar()->showMessage("unchanged");
    road.activate(local);
    QVERIFY(!local->isExpanded());
    settle();
    QCOMPARE(road.status(), QString("unchanged"));
    // No prompt of any kind was shown along the whole road.
    QCOMPARE(road.prompts->log, QStringList());
}

void tst_ConnectionRoad::lastTabClosedResetsItsDatabaseItem()
{
    Road road({profileNamed("local")});
    QTreeWidgetItem *database = road.openDatabase("local", m_db->name());
    QVERIFY(database);
    QTreeWidgetItem *alpha = database->child(0);
    road.activate(alpha);
    QCOMPARE(road.tabs()->count(), 2);

    // Closing a table's data tab resets that table's icon but leaves the database's table list in
    // place.
    emit road.tabs()->tabCloseRequested(1);
    QVERIFY(hasIcon(database->child(0), ":/icons/table.svg"));
    QCOMPARE(database->childCount(), 3);
    // Closing the database's last tab empties and collapses its item, and the central stack goes
    // back to page 0.
    emit road.tabs()->tabCloseRequested(0);
    QCOMPARE(road.tabs()->count(), 0);
    QVERIFY(road.window->findChild<QStackedWidget *>("centralStack")->currentIndex() == 0);
    QCOMPARE(database->childCount(), 0);
    QVERIFY(!database->isExpanded());
    QVERIFY(hasIcon(database, ":/icons/database.svg"));

    // The next activation reads the tables again.
    road.activate(database);
    QTRY_COMPARE_WITH_TIMEOUT(database->childCount(), 3, serverWait);
}

void tst_ConnectionRoad::wrongPasswordShowsTheServersText()
{
    ConnectionInfo wrong = profileNamed("wrong");
    wrong.password = "not-the-password";
    Road road({wrong});
    QTreeWidgetItem *item = road.connection("wrong");

    road.activate(item);
    QTRY_COMPARE_WITH_TIMEOUT(road.status(), QString("Connection failed."), serverWait);
    // Each recorded box is "title|text", as the next check relies on.
    const QStringList boxes = road.prompts->entries("critical");
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith("Connection Error|") &&
                 boxes.first().contains("Access denied"),
             qPrintable(boxes.first()));
    QVERIFY(hasIcon(item, ":/icons/connection.svg"));
    // A failed connection leaves no bridge on the item and no children under it.
    QVERIFY(!road.window->getBridgeForItem(item));
    QCOMPARE(item->childCount(), 0);

    // It can be tried again, on a new bridge.
    road.activate(item);
    // A retry makes its bridge at once, before the server answers. The second failure brings a
    // second critical box.
    QVERIFY(road.window->getBridgeForItem(item));
    QTRY_COMPARE_WITH_TIMEOUT(road.prompts->entries("critical").size(), 2, serverWait);
}

void tst_ConnectionRoad::unsavedPasswordIsAskedMasked()
{
    ConnectionInfo asking = profileNamed("asking");
    const QString password = asking.password;
    // Without a saved password, the window asks for one on each connect.
    asking.savePassword = false;
    Road road({asking});
    QTreeWidgetItem *item = road.connection("asking");

    // Cancelled: nothing happens.
    road.activate(item);
    QCOMPARE(road.prompts->entries("getText"),
             QStringList{"Connect to asking|Password for " + asking.username + "@127.0.0.1:"});
    // The prompt must mask what the user types.
    QCOMPARE(road.prompts->textEchoModes, QList<QLineEdit::EchoMode>{QLineEdit::Password});
    QVERIFY(!road.window->getBridgeForItem(item));
    QCOMPARE(road.status(), QString("Ready"));

    road.prompts->textAnswers = {password};
    road.activate(item);
    QTRY_COMPARE_WITH_TIMEOUT(road.status(), QString("Databases loaded."), serverWait);
    // The password is asked again on the second attempt, and this time the answer is used to
    // connect.
    QCOMPARE(road.prompts->entries("getText").size(), 2);
}

void tst_ConnectionRoad::twoConnectionsToOneServerKeepTheirOwnTabs()
{
    Road road({profileNamed("first"), profileNamed("second")});
    const QString db = m_db->name();
    QTreeWidgetItem *firstDb = road.openDatabase("first", db);
    QTreeWidgetItem *secondDb = road.openDatabase("second", db);
    QVERIFY(firstDb && secondDb);
    // Each connection opens its own page, even though both pages show the same database name.
    QCOMPARE(road.tabs()->count(), 2); // one page per connection

    road.activate(firstDb->child(0));
    road.activate(secondDb->child(0));
    // The database tabs both carry the bare database name. The table tabs, which would otherwise
    // clash, add the database and the connection's name.
    QCOMPARE(road.tabTitles(),
             (QStringList{db, db, "alpha (" + db + " @ first)", "alpha (" + db + " @ second)"}));

    // Clicking a database item finds its own connection's page.
    emit road.tree()->itemClicked(secondDb, 0);
    QCOMPARE(road.tabs()->currentIndex(), 1);

    // A refresh by database name reaches its pages on every connection, in place.
    road.tabs()->setCurrentIndex(3);
    // Each spy counts the pages' finished listings, so each refresh can be seen to arrive.
    QSignalSpy firstListed(road.page(0), &DatabasePage::tablesListed);
    QSignalSpy secondListed(road.page(1), &DatabasePage::tablesListed);
    // The current tab must not change. Both pages refresh where they are.
    road.window->refreshDatabaseTabIfOpen(db);
    QCOMPARE(road.tabs()->currentIndex(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(firstListed.count(), 1, serverWait);
    QTRY_COMPARE_WITH_TIMEOUT(secondListed.count(), 1, serverWait);
    QCOMPARE(road.page(0)->tableList()->rowCount(), 3);
    QCOMPARE(road.page(1)->tableList()->rowCount(), 3);

    // Closing the first connection's tabs resets only its database item.
    QVERIFY(road.window->closeConnectionTabs(road.connection("first")));
    QCOMPARE(road.tabs()->count(), 2);
    QCOMPARE(firstDb->childCount(), 0);
    QCOMPARE(secondDb->childCount(), 3);
    QVERIFY(hasIcon(secondDb->child(0), ":/icons/table_active.svg"));

    QVERIFY(road.window->closeDatabaseTabs(secondDb));
    QCOMPARE(road.tabs()->count(), 0);
    QCOMPARE(road.window->findChild<QStackedWidget *>("centralStack")->currentIndex(), 0);
}

void tst_ConnectionRoad::failedTableListingSaysSo()
{
    // A separate database with two tables, which is dropped later so that a refresh of a listing
    // that once worked fails.
    const QString vanishing = m_db->name() + "_vanishing";
    QVERIFY(m_db->exec(QString("CREATE DATABASE `%1`; CREATE TABLE `%1`.t1 (id INT);"
                               "CREATE TABLE `%1`.t2 (id INT);")
                           .arg(vanishing)));
    Road road({profileNamed("local")});
    QTreeWidgetItem *local = road.connection("local");
    road.activate(local);
    QTRY_COMPARE_WITH_TIMEOUT(road.status(), QString("Databases loaded."), serverWait);

    // A database that went away after the list was read.
    auto *gone = new QTreeWidgetItem(local, QStringList{"vadrel_no_such_database"});
    setTreeItemKind(gone, TreeItemKind::Database);
    road.activate(gone);
    settle();
    // The server's own error text reaches the status bar.
    QVERIFY2(road.status().contains("Unknown database"), qPrintable(road.status()));
    QCOMPARE(gone->childCount(), 0);

    road.window->refreshDatabaseTablesInTree(gone);
    settle();
    QVERIFY2(road.status().startsWith("Failed to load tables of vadrel_no_such_database: "),
             qPrintable(road.status()));
    QCOMPARE(gone->childCount(), 0);

    // Refreshes that fail, the second asked before the first answered, leave the tables that
    // were listed before them.
    QTreeWidgetItem *listed = findDatabaseItem(local, vanishing);
    QVERIFY(listed);
    road.activate(listed);
    QTRY_COMPARE_WITH_TIMEOUT(road.childTexts(listed), (QStringList{"t1", "t2"}), serverWait);
    settle();
    QVERIFY(m_db->exec(QString("DROP DATABASE `%1`").arg(vanishing)));
    // Two refreshes are sent back to back, so the second is asked before the first answers. The
    // placeholder shows at once, and after both fail the earlier tables come back.
    road.window->refreshDatabaseTablesInTree(listed);
    road.window->refreshDatabaseTablesInTree(listed);
    QCOMPARE(road.childTexts(listed), QStringList{"Loading tables..."});
    settle();
    QVERIFY2(road.status().startsWith("Failed to load tables of " + vanishing + ": ") &&
                 road.status().contains("Unknown database"),
             qPrintable(road.status()));
    QCOMPARE(road.childTexts(listed), (QStringList{"t1", "t2"}));
}

void tst_ConnectionRoad::refreshTablesInTree()
{
    Road road({profileNamed("local")});
    QTreeWidgetItem *database = road.openDatabase("local", m_db->name());
    QVERIFY(database);
    settle();

    road.window->refreshDatabaseTablesInTree(database);
    // The placeholder replaces the children synchronously, before the answer comes.
    QCOMPARE(road.childTexts(database), QStringList{"Loading tables..."});
    // The status reports the count, here 3 tables in the scratch database.
    QTRY_COMPARE_WITH_TIMEOUT(road.status(), QString("Refreshed 3 tables in %1").arg(m_db->name()),
                              serverWait);
    QCOMPARE(road.childTexts(database), (QStringList{"alpha", "beta", "it's `odd`"}));
    QVERIFY(database->isExpanded());
}

void tst_ConnectionRoad::tableLineRefresh()
{
    Road road({profileNamed("local")});
    QTreeWidgetItem *database = road.openDatabase("local", m_db->name());
    QVERIFY(database);
    QTableWidget *list = road.page(0)->tableList();
    QTRY_COMPARE_WITH_TIMEOUT(list->rowCount(), 3, serverWait);
    settle();
    const QString odd = "it's `odd`";
    // Four rows are put into the odd table, so a refresh of its line must show 4 in the list's row
    // column.
    QVERIFY(m_db->exec("INSERT INTO `it's ``odd``` VALUES (1), (2), (3), (4);"));

    // invokeMethod calls refreshTableMetadata by name, and it returns false if no invokable method
    // of that name and signature exists.
    QVERIFY(QMetaObject::invokeMethod(road.window.get(), "refreshTableMetadata",
                                      Q_ARG(QString, m_db->name()), Q_ARG(QString, odd)));
    const auto rowsOf = [&] {
        // A row that is not found gives a null item, read here as an empty string.
        const QTableWidgetItem *rows = list->item(findTableListRow(list, odd), 1);
        return rows ? rows->text() : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(rowsOf(), QString("4"), serverWait);

    // A table the page does not list, or a database without an open page: nothing is sent.
    DatabaseBridge *bridge = road.window->getBridgeForItem(database);
    QStringList sent;
    // Records every statement the bridge reports, to prove that nothing is sent for the next two
    // calls.
    connect(bridge, &DatabaseBridge::queryExecuted, this,
            [&](const QString &sql) { sent.append(sql); });
    QVERIFY(QMetaObject::invokeMethod(road.window.get(), "refreshTableMetadata",
                                      Q_ARG(QString, m_db->name()), Q_ARG(QString, "missing")));
    QVERIFY(QMetaObject::invokeMethod(road.window.get(), "refreshTableMetadata",
                                      Q_ARG(QString, "mysql"), Q_ARG(QString, "user")));
    settle();
    QCOMPARE(sent, QStringList());

    // The page closed while the statements run: the result is dropped.
    QVERIFY(QMetaObject::invokeMethod(road.window.get(), "refreshTableMetadata",
                                      Q_ARG(QString, m_db->name()), Q_ARG(QString, "alpha")));
    // The tab is closed straight after the request, while its statements may still be running.
    emit road.tabs()->tabCloseRequested(0);
    settle();
    QCOMPARE(road.tabs()->count(), 0);
}

void tst_ConnectionRoad::disconnectWhileConnecting()
{
    // A server that accepts the connection and never greets: the connect waits.
    QTcpServer silent;
    // Listens on a free local port. It accepts connections but never sends a greeting.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ConnectionInfo info = profileNamed("silent");
    info.port = silent.serverPort();
    Road road({info});
    QTreeWidgetItem *item = road.connection("silent");

    road.activate(item);
    QVERIFY(silent.waitForNewConnection(serverWait));
    QTcpSocket *accepted = silent.nextPendingConnection();
    DatabaseBridge *bridge = road.window->getBridgeForItem(item);
    QVERIFY(bridge);
    // The flag is atomic and its connection direct, so the write happens in whichever thread
    // destroys the bridge.
    std::atomic<bool> destroyed{false};
    connect(
        bridge, &QObject::destroyed, bridge, [&] { destroyed = true; }, Qt::DirectConnection);

    // The bridge is removed from the item at once, even though its connect has not finished.
    road.window->tearDownConnectionBridge(item);
    QVERIFY(!road.window->getBridgeForItem(item));
    QCOMPARE(road.status(), QString("Connecting to 127.0.0.1..."));
    // The connect still runs on the bridge, so the bridge lives on.
    QCoreApplication::processEvents();
    QVERIFY(!destroyed);

    // Aborting the socket makes the waiting connect fail, which lets the bridge finish and be
    // destroyed.
    accepted->abort();
    QTRY_VERIFY_WITH_TIMEOUT(destroyed.load(), serverWait);
    settle();
    // The late result reports nothing and leaves the item alone.
    QCOMPARE(road.prompts->log, QStringList());
    // The status keeps the progress text, because the dropped result changes nothing.
    QCOMPARE(road.status(), QString("Connecting to 127.0.0.1..."));
    QCOMPARE(item->childCount(), 0);
}

void tst_ConnectionRoad::deleteProfileWhileDatabasesList()
{
    Road road({profileNamed("doomed"), profileNamed("other")});
    QTreeWidgetItem *doomed = road.connection("doomed");
    bool deleted = false;
    // Deleted as soon as the database list is asked for (the placeholder shows), as a user's
    // Delete Connection would: the event comes after the request and before its answer.
    connect(
        road.tree()->model(), &QAbstractItemModel::rowsInserted, road.window.get(),
        [&] {
            // Deletes only once, and only when the loading placeholder is the item's sole child.
            if (deleted || doomed->childCount() != 1 ||
                doomed->child(0)->text(0) != "Loading databases...")
                return;
            deleted = true;
            road.window->deleteConnectionItem(doomed);
        },
        Qt::QueuedConnection);
    road.activate(doomed);
    QTRY_VERIFY_WITH_TIMEOUT(deleted, serverWait);
    settle();
    // Only the other connection remains, and no error was reported for the abandoned request.
    QCOMPARE(road.tree()->topLevelItemCount(), 1);
    QCOMPARE(road.prompts->log, QStringList());
}

void tst_ConnectionRoad::closeTabWhileItsLoadRuns()
{
    Road road({profileNamed("local")});
    QTreeWidgetItem *local = road.connection("local");
    road.activate(local);
    QTRY_VERIFY_WITH_TIMEOUT(findDatabaseItem(local, m_db->name()), serverWait);
    QTreeWidgetItem *database = findDatabaseItem(local, m_db->name());
    road.activate(database);
    // The tab is closed right after the database's activation, while its listings are still
    // running.
    emit road.tabs()->tabCloseRequested(0);
    settle();
    QCOMPARE(road.tabs()->count(), 0);
    // Closing the database's last tab put its item back unread: the listings that were
    // running (the tree's and the page's) are dropped.
    QCOMPARE(database->childCount(), 0);
}

void tst_ConnectionRoad::quitDuringPageRefresh()
{
    Road road({profileNamed("local")});
    QTreeWidgetItem *database = road.openDatabase("local", m_db->name());
    QVERIFY(database);
    // The page is refreshed and the window destroyed at once. The test passes if the running work
    // then ends without a crash.
    road.page(0)->findChild<QToolButton *>("refreshButton")->click();
    road.window.reset();
    settle();
}

QTEST_MAIN(tst_ConnectionRoad)
#include "tst_ConnectionRoad.moc"
