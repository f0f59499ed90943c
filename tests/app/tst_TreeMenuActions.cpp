#include "BackupDialog.h"
#include "BridgeSession.h"
#include "ConnectionSessions.h"
#include "ConnectionTreeItems.h"
#include "DataTableViewer.h"
#include "DatabaseBridge.h"
#include "DatabasePage.h"
#include "DropDatabaseDialog.h"
#include "DropTableDialog.h"
#include "DumpSqlDialog.h"
#include "ExecuteSqlDialog.h"
#include "FieldsPage.h"
#include "MainWindow.h"
#include "QueryWidget.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "TabArea.h"
#include "TableDesigner.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"
#include "TreeItemPath.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

// The connection tree's menus in the main window, against the test server: what each action
// does to the tree, the tabs, the profile file and the server, and that nothing is lost
// without asking.
namespace {

QString serverValue(const QString &sql)
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge))
        return u"no connection"_s;
    return bridge.executeScalar(sql).toString();
}

bool databaseExists(const QString &name)
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge))
        return false;
    return bridge.getDatabasesResult().result().values.contains(name);
}

// The main window over stored profiles, its own questions answered by a script too.
struct Window : TestWindow
{
    explicit Window(const QList<ConnectionInfo> &profiles, const QStringList &groups = {})
        : TestWindow(profiles, groups, Shown::Yes, std::make_unique<ScriptedAppPrompts>())
    {}

    ScriptedAppPrompts *scriptedAppPrompts() const
    {
        return static_cast<ScriptedAppPrompts *>(appPrompts);
    }

    // A query tab of the connection on `db`, its text typed but not saved.
    QueryWidget *addUnsavedQuery(QTreeWidgetItem *connection, const QString &db) const
    {
        DatabaseBridge *bridge = window->getBridgeForItem(connection);
        auto *query = new QueryWidget(bridge, connection->text(0), {{connection->text(0), bridge}},
                                      db, {db}, window.get());
        window->focusOrAddTab(query, u"Query"_s, TabTarget{u"query_editor"_s, db, {}, connection},
                              nullptr);
        QTest::keyClicks(query->findChild<QPlainTextEdit *>(), u"SELECT 1"_s);
        return query;
    }
};

enum class DropRoad { Tree, List };

// Answers the drop dialog: with `checks` picked and Delete pressed, or Cancel when empty.
std::function<int(QDialog *)> answerDropDialog(const QString &checks)
{
    return [checks](QDialog *dialog) {
        if (auto *drop = qobject_cast<DropTableDialog *>(dialog)) {
            drop->foreignKeyBox()->setCurrentText(checks.isEmpty() ? u"Default"_s : checks);
            drop->confirmBox()->setChecked(true);
            (checks.isEmpty() ? drop->cancelButton() : drop->deleteButton())->click();
        }
        return dialog->result();
    };
}

// Drop Table (or Tables) from the tree's table menu, or from the database page's table list,
// with `tables` selected.
void dropFrom(const TestWindow &w, DropRoad road, QTreeWidgetItem *database,
              const QStringList &tables)
{
    const QString entry = tables.size() > 1 ? u"Drop Tables"_s : u"Drop Table"_s;
    if (road == DropRoad::Tree) {
        w.tree()->clearSelection();
        for (const QString &table : tables)
            findTableItem(database, table)->setSelected(true);
        QVERIFY(w.menu(findTableItem(database, tables.first()), entry));
        return;
    }
    auto *page = w.tabs()->findChild<DatabasePage *>();
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    QTRY_VERIFY_WITH_TIMEOUT(list->rowCount() > 0, serverWait);
    list->clearSelection();
    int clicked = -1;
    for (int row = 0; row < list->rowCount(); ++row) {
        if (!tables.contains(list->item(row, 0)->text()))
            continue;
        list->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, list->columnCount() - 1),
                               true);
        clicked = row;
    }
    QVERIFY(clicked >= 0);
    w.prompts->menuChoices = {entry};
    emit list->customContextMenuRequested(list->visualItemRect(list->item(clicked, 0)).center());
}

} // namespace

class tst_TreeMenuActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closingActionsAskAboutUnsavedWorkFirst_data();
    void closingActionsAskAboutUnsavedWorkFirst();
    void dropDatabaseDropsExactlyThatDatabase();
    void closeDatabaseAsksPerTab();
    void refreshListsTheDatabasesAgain();
    void editFromTheTreeKeepsTheKeyAndStoresEachProfileOnce();
    void loadingRowsGetNoMenu();
    void tableMenuActsOnTheSelectedTables();
    void renameFromTheTreeRetargetsOpenTabs();
    void dropTableTakesItsTabsAlong_data();
    void dropTableTakesItsTabsAlong();
    void dropTableIsRefusedWhileASaveRuns_data();
    void dropTableIsRefusedWhileASaveRuns();
    void designSaveKeepsTheUserWhereTheyWere();
    void disconnectWhileAPageRefreshesAndATableLoads();
    void disconnectWhileAnActionWaits_data();
    void disconnectWhileAnActionWaits();
    void transferCommandsOpenTheirWindows();
    void scriptEndRefreshesInPlace_data();
    void scriptEndRefreshesInPlace();
    void openDatabaseExpandsWhicheverListingLandsFirst();

private:
    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_TreeMenuActions::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
    m_db = std::make_unique<ScratchDatabase>("menus");
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec("CREATE TABLE alpha (id INT PRIMARY KEY, note TEXT);"
                       "INSERT INTO alpha VALUES (1, 'a'), (2, 'b');"
                       "CREATE TABLE beta (id INT PRIMARY KEY);"));
}

enum class ClosingAction { Disconnect, DeleteConnection, DeleteGroup, RefreshAll, DropDatabase };

void tst_TreeMenuActions::closingActionsAskAboutUnsavedWorkFirst_data()
{
    QTest::addColumn<ClosingAction>("action");
    QTest::newRow("disconnect") << ClosingAction::Disconnect;
    QTest::newRow("delete_connection") << ClosingAction::DeleteConnection;
    QTest::newRow("delete_group") << ClosingAction::DeleteGroup;
    QTest::newRow("refresh_all") << ClosingAction::RefreshAll;
    QTest::newRow("drop_database") << ClosingAction::DropDatabase;
}

// A modified query tab of connection A: the action asks about it, Cancel keeps everything, and
// Discard lets the action go on, which then touches A and leaves B alone.
void tst_TreeMenuActions::closingActionsAskAboutUnsavedWorkFirst()
{
    QFETCH(ClosingAction, action);
    ScratchDatabase target("menus_drop");
    QVERIFY(target.isValid());
    QVERIFY(target.exec("CREATE TABLE t (id INT)"));
    Window w({TestProfiles::server("A", "Team"), TestProfiles::server("B")}, {"Team"});
    QTreeWidgetItem *a = w.connect("A", target.name());
    QTreeWidgetItem *b = w.connect("B", target.name());
    QVERIFY(a && b);
    w.addUnsavedQuery(a, target.name());
    QTreeWidgetItem *database = w.openDatabase(a, target.name());
    QVERIFY(database);
    w.addUnsavedQuery(b, target.name())->setQueryText(u"SELECT 2"_s); // saved text: no question
    QCOMPARE(w.tabs()->count(), 3);

    auto choose = [&] {
        switch (action) {
        case ClosingAction::Disconnect:
            return w.menu(a, u"Disconnect"_s);
        case ClosingAction::DeleteConnection:
            w.prompts->questionAnswers.prepend(QMessageBox::Yes);
            return w.menu(a, u"Delete Connection"_s);
        case ClosingAction::DeleteGroup:
            w.prompts->questionAnswers.prepend(QMessageBox::Yes);
            return w.menu(w.item(u"Team"_s), u"Delete Group"_s);
        case ClosingAction::RefreshAll:
            w.prompts->questionAnswers.prepend(QMessageBox::Yes);
            return w.menu(nullptr, u"Refresh"_s);
        case ClosingAction::DropDatabase:
            w.prompts->dialogHandler = [&](QDialog *dialog) {
                auto *drop = qobject_cast<DropDatabaseDialog *>(dialog);
                if (!drop)
                    return int(QDialog::Rejected);
                drop->nameEdit()->setText(target.name());
                drop->deleteButton()->click();
                return drop->result();
            };
            return w.menu(findDatabaseItem(a, target.name()), u"Drop Database..."_s);
        }
        return false;
    };

    w.prompts->questionAnswers = {QMessageBox::Cancel};
    QVERIFY(choose());
    QVERIFY(w.prompts->entries(u"question"_s)
                .contains(u"Unsaved Query|You have unsaved changes in your query.\nDo you want "
                          "to save them?"_s));
    settle();
    QTest::qWait(300); // longer than a disconnect's spinner
    QCOMPARE(w.tabs()->count(), 3);
    QVERIFY(w.window->getBridgeForItem(a));
    QCOMPARE(w.item(u"A"_s), a);
    QCOMPARE(TestProfiles::storedNamesAndGroups(), (QStringList{"A @Team", "B @"}));
    QVERIFY(databaseExists(target.name()));

    // A's session, to ask after it without touching A's item, which may be gone.
    const SessionTicket sessionOfA = w.window->connectionSession(a);
    w.prompts->questionAnswers = {QMessageBox::Discard};
    QVERIFY(choose());
    switch (action) {
    case ClosingAction::Disconnect:
        QTRY_COMPARE_WITH_TIMEOUT(w.status(), u"Disconnected."_s, serverWait);
        QVERIFY(!w.window->getBridgeForItem(a));
        QCOMPARE(a->childCount(), 0);
        QCOMPARE(w.tabTitles(), QStringList{"Query"});
        QCOMPARE(w.window->getBridgeForItem(b),
                 w.window->getBridgeForItem(findDatabaseItem(b, target.name())));
        break;
    case ClosingAction::DeleteConnection:
    case ClosingAction::DeleteGroup:
        QCOMPARE(w.status(), action == ClosingAction::DeleteGroup ? u"Group deleted."_s
                                                                  : u"Connection deleted."_s);
        QVERIFY(!w.item(u"A"_s));
        QCOMPARE(w.item(u"Team"_s) == nullptr, action == ClosingAction::DeleteGroup);
        QCOMPARE(TestProfiles::storedNamesAndGroups(), QStringList{"B @"});
        QCOMPARE(w.tabTitles(), QStringList{"Query"});
        QVERIFY(w.window->getBridgeForItem(b));
        // The deleted item is forgotten: no profile and no session is found by its address.
        QVERIFY(!w.window->connectionProfile(a));
        QVERIFY(!w.window->sessionBridge(sessionOfA));
        break;
    case ClosingAction::RefreshAll:
        QCOMPARE(w.status(), u"Connections refreshed."_s);
        QCOMPARE(w.tabs()->count(), 0);
        QVERIFY(!w.window->getBridgeForItem(w.item(u"A"_s)));
        QVERIFY(!w.window->getBridgeForItem(w.item(u"B"_s)));
        QVERIFY(!w.window->sessionBridge(sessionOfA));
        QCOMPARE(w.tree()->topLevelItemCount(), 2);
        QCOMPARE(TestProfiles::storedNamesAndGroups(), (QStringList{"A @Team", "B @"}));
        break;
    case ClosingAction::DropDatabase:
        QTRY_COMPARE_WITH_TIMEOUT(w.status(), u"Database dropped: "_s + target.name(), serverWait);
        QVERIFY(!databaseExists(target.name()));
        QCOMPARE(w.tabTitles(), QStringList{"Query"});
        QTRY_VERIFY_WITH_TIMEOUT(!w.childTexts(a).contains(u"Loading databases..."_s), serverWait);
        QVERIFY(!findDatabaseItem(a, target.name()));
        QVERIFY(findDatabaseItem(a, m_db->name()));
        break;
    }
    QCOMPARE(w.prompts->entries(u"critical"_s), QStringList());
}

// A name with a backtick is dropped as itself; its neighbour without it stays. A database that
// is gone already says why, and the tree stays as it was.
void tst_TreeMenuActions::dropDatabaseDropsExactlyThatDatabase()
{
    const QString odd = m_db->name() + u"`x"_s;
    const QString plain = m_db->name() + u"x"_s;
    DatabaseBridge admin;
    QVERIFY(TestDatabase::connect(admin));
    QVERIFY(admin
                .executeUpdateResultSync(
                    u"CREATE DATABASE `%1`"_s.arg(QString(odd).replace(u"`"_s, u"``"_s)), {})
                .ok());
    QVERIFY(admin.executeUpdateResultSync(u"CREATE DATABASE `%1`"_s.arg(plain), {}).ok());

    Window w({TestProfiles::server("A")});
    QTreeWidgetItem *a = w.connect("A", odd);
    QVERIFY(a);
    QStringList typed;
    w.prompts->dialogHandler = [&](QDialog *dialog) {
        auto *drop = qobject_cast<DropDatabaseDialog *>(dialog);
        for (const QString &text : QStringList{plain, odd + u' ', odd}) {
            drop->nameEdit()->setText(text);
            typed << (drop->deleteButton()->isEnabled() ? u"on"_s : u"off"_s);
        }
        drop->deleteButton()->click();
        return drop->result();
    };
    QVERIFY(w.menu(findDatabaseItem(a, odd), u"Drop Database..."_s));
    QCOMPARE(typed, (QStringList{"off", "off", "on"}));
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), u"Database dropped: "_s + odd, serverWait);
    QVERIFY(!databaseExists(odd));
    QVERIFY(databaseExists(plain));
    QTRY_VERIFY_WITH_TIMEOUT(findDatabaseItem(a, plain) && !findDatabaseItem(a, odd), serverWait);

    // Someone else dropped it first.
    QVERIFY(admin.executeUpdateResultSync(u"DROP DATABASE `%1`"_s.arg(plain), {}).ok());
    w.prompts->dialogHandler = [&](QDialog *dialog) {
        auto *drop = qobject_cast<DropDatabaseDialog *>(dialog);
        drop->nameEdit()->setText(plain);
        drop->deleteButton()->click();
        return drop->result();
    };
    const QStringList before = w.childTexts(a);
    QVERIFY(w.menu(findDatabaseItem(a, plain), u"Drop Database..."_s));
    QTRY_COMPARE_WITH_TIMEOUT(w.prompts->entries(u"critical"_s).size(), 1, serverWait);
    const QStringList errors = w.prompts->entries(u"critical"_s);
    QVERIFY2(errors[0].startsWith(u"Error|Failed to drop database: "_s) &&
                 errors[0].contains(u"database doesn't exist"_s),
             qPrintable(errors[0]));
    QCOMPARE(w.childTexts(a), before);

    // Cancelled: nothing happens.
    w.prompts->dialogHandler = {};
    QVERIFY(w.menu(findDatabaseItem(a, m_db->name()), u"Drop Database..."_s));
    QVERIFY(databaseExists(m_db->name()));
}

// Each tab of the database is closed as its close button would; a kept one stays, and the
// database item is emptied all the same.
void tst_TreeMenuActions::closeDatabaseAsksPerTab()
{
    Window w({TestProfiles::server("A"), TestProfiles::server("B")});
    QTreeWidgetItem *a = w.connect("A", m_db->name());
    QTreeWidgetItem *b = w.connect("B", m_db->name());
    QVERIFY(a && b);
    QVERIFY(w.openDatabase(a, m_db->name()));
    QVERIFY(w.openDatabase(b, m_db->name()));
    w.addUnsavedQuery(a, m_db->name());
    QCOMPARE(w.tabs()->count(), 3);

    // The page of B's database of the same name does not make A's read as open.
    QVERIFY(w.menu(findDatabaseItem(a, m_db->name()), QString()));
    QCOMPARE(w.prompts->lastMenuEntries.value(0), u"Close Database"_s);
    w.prompts->questionAnswers = {QMessageBox::Cancel};
    QVERIFY(w.menu(findDatabaseItem(a, m_db->name()), u"Close Database"_s));
    QCOMPARE(w.status(), u"Database %1 closed."_s.arg(m_db->name()));
    QCOMPARE(w.tabs()->count(), 2);
    QVERIFY(qobject_cast<QueryWidget *>(w.tabs()->widget(1)));
    QCOMPARE(w.tabs()->widget(0)->property("connectionPtr").toULongLong(),
             qulonglong(reinterpret_cast<quintptr>(b)));
    QCOMPARE(findDatabaseItem(a, m_db->name())->childCount(), 0);
    QVERIFY(findDatabaseItem(b, m_db->name())->childCount() > 0);
    QVERIFY(w.menu(findDatabaseItem(a, m_db->name()), QString()));
    QCOMPARE(w.prompts->lastMenuEntries.value(0), u"Open Database"_s);

    // Open Database brings the page back.
    QVERIFY(w.menu(findDatabaseItem(a, m_db->name()), u"Open Database"_s));
    QCOMPARE(w.tabs()->count(), 3);
    QCOMPARE(w.tabs()->currentWidget()->property("connectionPtr").toULongLong(),
             qulonglong(reinterpret_cast<quintptr>(a)));
}

void tst_TreeMenuActions::refreshListsTheDatabasesAgain()
{
    Window w({TestProfiles::server("A")});
    QTreeWidgetItem *a = w.item(u"A"_s);

    // Not connected: nothing.
    QVERIFY(w.menu(a, u"Refresh"_s));
    QCOMPARE(a->childCount(), 0);

    QVERIFY(w.connect("A", m_db->name()));
    ScratchDatabase later("menus_later");
    QVERIFY(!findDatabaseItem(a, later.name()));
    QVERIFY(w.menu(a, u"Refresh"_s));
    QTRY_VERIFY_WITH_TIMEOUT(findDatabaseItem(a, later.name()), serverWait);
    QCOMPARE(w.status(), u"Refreshed %1 databases"_s.arg(a->childCount()));
    QVERIFY(a->isExpanded());

    // New Database: the dialog's database is created and listed.
    const QString created = m_db->name() + u"_new"_s;
    w.prompts->dialogHandler = [&](QDialog *dialog) {
        dialog->findChild<QLineEdit *>()->setText(created);
        return int(QDialog::Accepted);
    };
    QVERIFY(w.menu(a, u"New Database"_s));
    QTRY_VERIFY_WITH_TIMEOUT(findDatabaseItem(a, created), serverWait);
    QVERIFY(databaseExists(created));
    DatabaseBridge admin;
    QVERIFY(TestDatabase::connect(admin));
    QVERIFY(admin.executeUpdateResultSync(u"DROP DATABASE `%1`"_s.arg(created), {}).ok());

    // A database's Refresh lists its tables again.
    QTreeWidgetItem *database = w.openDatabase(a, m_db->name());
    QVERIFY(database);
    QVERIFY(m_db->exec("CREATE TABLE gamma (id INT)"));
    QVERIFY(w.menu(database, u"Refresh"_s));
    QTRY_COMPARE_WITH_TIMEOUT(w.childTexts(findDatabaseItem(a, m_db->name())),
                              (QStringList{"alpha", "beta", "gamma"}), serverWait);
    QVERIFY(m_db->exec("DROP TABLE gamma"));
}

// "Edit Connection..." edits the stored profile: what the editor does not show survives, and a
// new group moves the item, whose profile the file then lists once.
void tst_TreeMenuActions::editFromTheTreeKeepsTheKeyAndStoresEachProfileOnce()
{
    ConnectionInfo keyed = TestProfiles::server("keyed");
    keyed.useSsh = true;
    keyed.sshHost = u"bastion.example"_s;
    keyed.sshUser = u"tunnel"_s;
    keyed.sshAuthMethod = u"Public Key"_s;
    keyed.sshKeyPath = u"/keys/id_ed25519"_s;
    Window w({keyed, TestProfiles::server("other")});
    w.scriptedAppPrompts()->editorHandler = [](ConnectionDialog *editor) {
        ConnectionInfo entered = editor->getConnectionInfo();
        entered.group = u"Moved"_s;
        editor->setConnectionInfo(entered);
        return int(QDialog::Accepted);
    };
    QVERIFY(w.menu(w.item(u"keyed"_s), u"Edit Connection..."_s));
    QCOMPARE(w.scriptedAppPrompts()->editorRuns, 1);
    QCOMPARE(w.status(), u"Connection 'keyed' updated."_s);
    QCOMPARE(TestProfiles::storedNamesAndGroups(), (QStringList{"other @", "keyed @Moved"}));
    const QList<ConnectionInfo> stored = TestProfiles::stored();
    QCOMPARE(stored[1].sshKeyPath, u"/keys/id_ed25519"_s);
    QCOMPARE(stored[1].sshAuthMethod, u"Public Key"_s);
    QCOMPARE(w.item(u"keyed"_s)->parent(), w.item(u"Moved"_s));

    // Connected connections offer no editing.
    QVERIFY(w.connect("other", m_db->name()));
    QVERIFY(w.menu(w.item(u"other"_s), QString()));
    QVERIFY(!w.prompts->lastMenuEntries.contains(u"Edit Connection..."_s));
}

// Rows that only say a list is loading have no menu: their connection actions would act on a
// profile that does not exist.
void tst_TreeMenuActions::loadingRowsGetNoMenu()
{
    Window w({TestProfiles::server("A")});
    auto *loading = new QTreeWidgetItem(w.item(u"A"_s), {u"Loading databases..."_s});
    w.item(u"A"_s)->setExpanded(true);
    QVERIFY(!w.menu(loading, u"Edit Connection..."_s));
    QCOMPARE(w.scriptedAppPrompts()->editorRuns, 0);
    QVERIFY(w.menu(w.item(u"A"_s), QString()));
}

// Under the sanitizers: the connection goes while its page reads its tables and a data tab
// loads its rows, and while it is deleted with work running.
void tst_TreeMenuActions::disconnectWhileAPageRefreshesAndATableLoads()
{
    Window w({TestProfiles::server("A"), TestProfiles::server("B")});
    for (const QString &name : {u"A"_s, u"B"_s}) {
        QTreeWidgetItem *connection = w.connect(name, m_db->name());
        QVERIFY(connection);
        QTreeWidgetItem *database = w.openDatabase(connection, m_db->name());
        QVERIFY(database);
        QWidget *page = w.tabs()->currentWidget();
        emit w.tree()->itemDoubleClicked(database->child(0), 0);
        page->findChild<QToolButton *>(u"refreshButton"_s)->click();
        w.prompts->questionAnswers = {QMessageBox::Yes};
        const bool disconnecting = name == u"A"_s;
        QVERIFY(w.menu(connection, disconnecting ? u"Disconnect"_s : u"Delete Connection"_s));
        // A disconnect finishes a moment later; a delete at once.
        QTRY_COMPARE_WITH_TIMEOUT(
            w.status(), disconnecting ? u"Disconnected."_s : u"Connection deleted."_s, serverWait);
    }
    QCOMPARE(w.item(u"A"_s)->childCount(), 0);
    QVERIFY(!w.item(u"B"_s));
    QCOMPARE(w.tabs()->count(), 0);
    settle();
}

// Opening and closing several tables by their items, and a rename that the open tabs follow.
void tst_TreeMenuActions::tableMenuActsOnTheSelectedTables()
{
    Window w({TestProfiles::server("A")});
    QTreeWidgetItem *a = w.connect("A", m_db->name());
    QVERIFY(a);
    QTreeWidgetItem *database = w.openDatabase(a, m_db->name());
    QVERIFY(database);
    QCOMPARE(w.childTexts(database), (QStringList{"alpha", "beta"}));
    QTreeWidgetItem *alpha = database->child(0);
    QTreeWidgetItem *beta = database->child(1);

    // One table not open: Open Table opens it, then the menu offers Close Table.
    QVERIFY(w.menu(alpha, u"Open Table"_s));
    QCOMPARE(w.tabTitles(), (QStringList{m_db->name(), "alpha"}));
    QVERIFY(w.menu(alpha, QString()));
    QCOMPARE(w.prompts->lastMenuEntries.value(0), u"Close Table"_s);

    // Both selected: both open, both close, the database page stays.
    alpha->setSelected(true);
    beta->setSelected(true);
    QVERIFY(w.menu(beta, u"Open Tables"_s));
    QCOMPARE(w.tabTitles(), (QStringList{m_db->name(), "alpha", "beta"}));
    QVERIFY(w.menu(alpha, u"Close Tables"_s));
    QCOMPARE(w.tabTitles(), QStringList{m_db->name()});

    // A table outside the selection acts alone. The tables' loads and the page's refresh, still
    // on their way, show their own messages too: the refresh's is one of those shown.
    alpha->setSelected(false);
    QSignalSpy shown(w.window->statusBar(), &QStatusBar::messageChanged);
    QVERIFY(w.menu(findTableItem(database, u"alpha"_s), u"Refresh"_s));
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(shown.cbegin(), shown.cend(),
                                         [](const QList<QVariant> &message) {
                                             return message.value(0).toString() ==
                                                    u"Refreshed 2 tables"_s;
                                         }),
                             serverWait);
}

// A saved design leaves the user where they were: the designer stays in front, and the tree
// goes on showing what its search box says while the database's tables are listed again.
void tst_TreeMenuActions::designSaveKeepsTheUserWhereTheyWere()
{
    Window w({TestProfiles::server("A")});
    QTreeWidgetItem *a = w.connect("A", m_db->name());
    QVERIFY(a);
    QTreeWidgetItem *database = w.openDatabase(a, m_db->name());
    QVERIFY(database);
    auto *page = qobject_cast<DatabasePage *>(w.tabs()->currentWidget());
    QVERIFY(page);
    auto *search = w.window->findChild<QLineEdit *>(u"searchEdit"_s);
    search->setText(u"bet"_s);
    QVERIFY(findTableItem(database, u"alpha"_s)->isHidden());
    QVERIFY(findDatabaseItem(a, u"mysql"_s)->isHidden());

    QVERIFY(w.menu(findTableItem(database, u"beta"_s), u"Design Table"_s));
    auto *designer = qobject_cast<TableDesigner *>(w.tabs()->currentWidget());
    QVERIFY(designer);
    QSignalSpy listed(page, &DatabasePage::tablesListed);
    emit designer->schemaUpdated(u"beta"_s);
    QVERIFY(listed.wait(serverWait));
    settle();
    QCOMPARE(w.tabs()->currentWidget(), designer);
    QCOMPARE(search->text(), u"bet"_s);
    QVERIFY(findTableItem(database, u"alpha"_s)->isHidden());
    QVERIFY(!findTableItem(database, u"beta"_s)->isHidden());
    QVERIFY(findDatabaseItem(a, u"mysql"_s)->isHidden());
}

void tst_TreeMenuActions::renameFromTheTreeRetargetsOpenTabs()
{
    ScratchDatabase db("menus_rename");
    QVERIFY(db.isValid());
    QVERIFY(db.exec("CREATE TABLE first (id INT PRIMARY KEY); CREATE TABLE second (id INT);"
                    "INSERT INTO first VALUES (7)"));
    Window w({TestProfiles::server("A")});
    QTreeWidgetItem *a = w.connect("A", db.name());
    QVERIFY(a);
    QTreeWidgetItem *database = w.openDatabase(a, db.name());
    QVERIFY(database);
    emit w.tree()->itemDoubleClicked(findTableItem(database, u"first"_s), 0);
    emit w.tree()->itemDoubleClicked(findTableItem(database, u"second"_s), 0);
    QCOMPARE(w.tabTitles(), (QStringList{db.name(), "first", "second"}));

    // Cancelled, or the same name: nothing.
    w.prompts->textAnswers = {std::nullopt, u"first"_s, u"renamed"_s};
    QVERIFY(w.menu(findTableItem(database, u"first"_s), u"Rename Table"_s));
    QVERIFY(w.menu(findTableItem(database, u"first"_s), u"Rename Table"_s));
    QCOMPARE(w.prompts->entries(u"information"_s), QStringList());

    QVERIFY(w.menu(findTableItem(database, u"first"_s), u"Rename Table"_s));
    QTRY_COMPARE_WITH_TIMEOUT(w.prompts->entries(u"information"_s),
                              QStringList{"Success|Table renamed from 'first' to 'renamed'"},
                              serverWait);
    QCOMPARE(w.tabTitles(), (QStringList{db.name(), "renamed", "second"}));
    QWidget *tab = w.tabs()->widget(1);
    QVERIFY(qobject_cast<DataTableViewer *>(tab));
    QCOMPARE(tab->property("table").toString(), u"renamed"_s);
    QTRY_VERIFY_WITH_TIMEOUT(findTableItem(findDatabaseItem(a, db.name()), u"renamed"_s),
                             serverWait);
    QVERIFY(!findTableItem(findDatabaseItem(a, db.name()), u"first"_s));
}

void tst_TreeMenuActions::dropTableTakesItsTabsAlong_data()
{
    QTest::addColumn<DropRoad>("road");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QString>("checks");                      // empty: the drop dialog is cancelled
    QTest::addColumn<QMessageBox::StandardButton>("discard"); // the grid edits' question
    QTest::addColumn<QStringList>("dropped");

    const QStringList parent{u"parent"_s};
    const QStringList both{u"other"_s, u"parent"_s};
    QTest::newRow("tree_discarded")
        << DropRoad::Tree << parent << u"Off"_s << QMessageBox::Yes << parent;
    QTest::newRow("tree_kept") << DropRoad::Tree << parent << u"Off"_s << QMessageBox::No
                               << QStringList();
    QTest::newRow("tree_dialog_cancelled")
        << DropRoad::Tree << parent << QString() << QMessageBox::Yes << QStringList();
    QTest::newRow("tree_drop_failed")
        << DropRoad::Tree << parent << u"On"_s << QMessageBox::Yes << QStringList();
    QTest::newRow("list_several") << DropRoad::List << both << u"Off"_s << QMessageBox::Yes << both;
    QTest::newRow("list_several_one_failed")
        << DropRoad::List << both << u"On"_s << QMessageBox::Yes << QStringList{u"other"_s};
}

// Dropping tables asks about the unsaved work in their tabs once the drop dialog is confirmed,
// not before: a cancelled dialog asks nothing. Keeping the work calls the drop off. The tabs of
// the tables dropped close; those of a table the server kept stay, with their work.
void tst_TreeMenuActions::dropTableTakesItsTabsAlong()
{
    QFETCH(DropRoad, road);
    QFETCH(QStringList, tables);
    QFETCH(QString, checks);
    QFETCH(QMessageBox::StandardButton, discard);
    QFETCH(QStringList, dropped);

    ScratchDatabase db("menus_drop");
    QVERIFY(db.exec("CREATE TABLE parent (id INT PRIMARY KEY, note VARCHAR(10)) ENGINE=InnoDB; "
                    "INSERT INTO parent VALUES (1, 'a'); CREATE TABLE child (p INT, FOREIGN KEY "
                    "(p) REFERENCES parent (id)) ENGINE=InnoDB; CREATE TABLE other (id INT);"));
    Window w({TestProfiles::server("A")});
    QTreeWidgetItem *a = w.connect("A", db.name());
    QVERIFY(a);
    QTreeWidgetItem *database = w.openDatabase(a, db.name());
    QVERIFY(database);
    emit w.tree()->itemDoubleClicked(findTableItem(database, u"parent"_s), 0);
    const QPointer<DataTableViewer> edited =
        qobject_cast<DataTableViewer *>(w.tabs()->currentWidget());
    QVERIFY(edited);
    QAbstractItemModel *grid = edited->findChild<QTableView *>()->model();
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 1, serverWait);
    QVERIFY(w.menu(findTableItem(database, u"parent"_s), u"Design Table"_s));
    emit w.tree()->itemDoubleClicked(findTableItem(database, u"other"_s), 0);
    emit w.tree()->itemDoubleClicked(findTableItem(database, u"child"_s), 0);
    settle();
    QVERIFY(grid->setData(grid->index(0, 1), u"edited"_s));
    const QStringList titles = w.tabTitles();
    QCOMPARE(titles, (QStringList{db.name(), "parent", "Design: parent", "other", "child"}));

    w.prompts->log.clear();
    w.prompts->dialogHandler = answerDropDialog(checks);
    w.prompts->questionAnswers = {discard};
    QSignalSpy shown(w.window->statusBar(), &QStatusBar::messageChanged);
    dropFrom(w, road, database, tables);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(w.prompts->entries(u"execDialog"_s).size(), 1);
    const QString question = u"Discard Changes|Discard all unsaved changes?"_s;
    QCOMPARE(w.prompts->entries(u"question"_s),
             checks.isEmpty() ? QStringList() : QStringList{question});
    const bool sent = !checks.isEmpty() && discard == QMessageBox::Yes;
    if (sent) {
        const QString failure = tables.size() > 1 ? u"warning"_s : u"critical"_s;
        // The reload's own messages follow the drop's.
        const auto doneShown = [&shown] {
            return std::any_of(shown.cbegin(), shown.cend(), [](const QList<QVariant> &message) {
                return message.value(0).toString() == u"Table(s) dropped."_s;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            dropped == tables ? doneShown() : !w.prompts->entries(failure).isEmpty(), serverWait);
    }
    settle();

    QStringList left = titles;
    for (const QString &table : dropped) {
        left.removeOne(table);
        left.removeOne(u"Design: "_s + table);
    }
    QCOMPARE(w.tabTitles(), left);
    for (const QString &table : tables) {
        QCOMPARE(serverValue(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                             "TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2'"_s.arg(db.name(), table)),
                 dropped.contains(table) ? u"0"_s : u"1"_s);
    }
    if (!dropped.contains(u"parent"_s)) {
        QVERIFY(edited);
        QVERIFY(edited->hasUnsavedChanges());
    }
}

void tst_TreeMenuActions::dropTableIsRefusedWhileASaveRuns_data()
{
    QTest::addColumn<DropRoad>("road");
    QTest::newRow("tree") << DropRoad::Tree;
    QTest::newRow("table_list") << DropRoad::List;
}

// A drop cannot wait for a save of its table's grid, held by another session's row lock: it is
// refused before its dialog, with a line that stays no longer than the save runs. Once the save
// has succeeded the table can be dropped.
void tst_TreeMenuActions::dropTableIsRefusedWhileASaveRuns()
{
    QFETCH(DropRoad, road);
    ScratchDatabase db("menus_drop_saving");
    QVERIFY(db.exec("CREATE TABLE held (id INT PRIMARY KEY, note VARCHAR(10)); INSERT INTO held "
                    "VALUES (1, 'a'); CREATE TABLE other (id INT);"));
    Window w({TestProfiles::server("A")});
    QTreeWidgetItem *a = w.connect("A", db.name());
    QVERIFY(a);
    QTreeWidgetItem *database = w.openDatabase(a, db.name());
    QVERIFY(database);
    emit w.tree()->itemDoubleClicked(findTableItem(database, u"held"_s), 0);
    const QPointer<DataTableViewer> viewer =
        qobject_cast<DataTableViewer *>(w.tabs()->currentWidget());
    QVERIFY(viewer);
    QAbstractItemModel *grid = viewer->findChild<QTableView *>()->model();
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 1, serverWait);
    settle();
    QVERIFY(grid->setData(grid->index(0, 1), u"saved"_s));

    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, db.name()));
    QVERIFY(locker.startTransaction());
    QVERIFY(locker.executeScriptSync(u"SELECT * FROM held WHERE id = 1 FOR UPDATE"_s, false));
    const auto unlock = qScopeGuard([&locker] { (void)locker.rollback(); });
    viewer->submitChanges();
    QVERIFY(viewer->isSaving());

    w.prompts->log.clear();
    w.prompts->dialogHandler = answerDropDialog(u"Default"_s);
    w.prompts->questionAnswers = {};
    const QString refusal = u"The save of 'held' is still running; try again when it is done."_s;
    dropFrom(w, road, database, {u"held"_s, u"other"_s});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(w.status(), refusal);
    QCOMPARE(w.prompts->entries(u"execDialog"_s), QStringList());
    QCOMPARE(w.prompts->entries(u"question"_s), QStringList());
    QCOMPARE(w.tabs()->currentWidget(), viewer.data());

    QVERIFY(locker.commit());
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isSaving(), serverWait);
    QVERIFY(w.status() != refusal);
    QCOMPARE(serverValue(u"SELECT note FROM %1.held"_s.arg(db.quotedName())), u"saved"_s);

    dropFrom(w, road, database, {u"held"_s, u"other"_s});
    QTRY_COMPARE_WITH_TIMEOUT(
        serverValue(
            u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1'"_s.arg(
                db.name())),
        u"0"_s, serverWait);
    QCOMPARE(w.prompts->entries(u"question"_s), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(!viewer, serverWait);
}

void tst_TreeMenuActions::disconnectWhileAnActionWaits_data()
{
    QTest::addColumn<QString>("action");
    for (const char *action :
         {"New Table...", "Truncate Table", "Duplicate Table > Structure Only", "Rename Table",
          "Drop Table", "Drop Database...", "design save", "comment update"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

// The connection is busy elsewhere when an action sends its statement, and the user
// disconnects before it has run. The statement runs to its end on the closing connection,
// nothing uses what the disconnect took away (the sanitizer build checks), and the window goes
// on: the connection opens again. A design's save is no such statement: the disconnect waits
// for it, and goes on once it has run.
void tst_TreeMenuActions::disconnectWhileAnActionWaits()
{
    QFETCH(QString, action);
    ScratchDatabase db("menus_wait");
    QVERIFY(db.exec("CREATE TABLE t (id INT PRIMARY KEY); INSERT INTO t VALUES (1)"));
    Window w({TestProfiles::server("A")});
    QTreeWidgetItem *a = w.connect("A", db.name());
    QVERIFY(a);
    QTreeWidgetItem *database = w.openDatabase(a, db.name());
    QVERIFY(database);
    QPointer<TableDesigner> designer;
    if (action == u"design save"_s || action == u"comment update"_s) {
        QVERIFY(w.menu(findTableItem(database, u"t"_s), u"Design Table"_s));
        designer = qobject_cast<TableDesigner *>(w.tabs()->currentWidget());
        QVERIFY(designer);
        QTRY_COMPARE_WITH_TIMEOUT(designer->findChild<FieldsPage *>()->grid()->rowCount(), 1,
                                  serverWait);
        designer->findChild<QPlainTextEdit *>(u"tableCommentEditor"_s)->setPlainText(u"new"_s);
    }
    settle();

    QSemaphore held;
    QSemaphore release;
    QFuture<void> busy = w.window->getBridgeForItem(a)->runExclusive([&](BridgeSession &) {
        held.release();
        release.acquire();
    });
    held.acquire();
    bool released = false;
    const auto letGo = qScopeGuard([&] {
        if (!std::exchange(released, true))
            release.release();
        busy.waitForFinished();
    });
    w.prompts->textAnswers = {u"renamed"_s};
    w.prompts->questionAnswers = {QMessageBox::Yes};
    w.prompts->dialogHandler = [&db](QDialog *dialog) {
        if (auto *dropTable = qobject_cast<DropTableDialog *>(dialog)) {
            dropTable->confirmBox()->setChecked(true);
            dropTable->deleteButton()->click();
        } else if (auto *dropDatabase = qobject_cast<DropDatabaseDialog *>(dialog)) {
            dropDatabase->nameEdit()->setText(db.name());
            dropDatabase->deleteButton()->click();
        }
        return dialog->result();
    };
    if (designer && action == u"design save"_s)
        designer->saveChanges();
    else if (designer)
        QVERIFY(QMetaObject::invokeMethod(designer, "updateTableComment"));
    else
        QVERIFY(w.menu(action == u"New Table..."_s || action == u"Drop Database..."_s
                           ? database
                           : findTableItem(database, u"t"_s),
                       action));

    // The designer's unsaved work is let go.
    w.prompts->questionAnswers = {QMessageBox::Discard};
    const bool saving = designer && designer->isSaving();
    QVERIFY(w.menu(a, u"Disconnect"_s));
    if (saving) {
        QCOMPARE(w.waitStatus(), u"Waiting for the save of 't' to finish\u2026"_s);
        QVERIFY(w.window->getBridgeForItem(a));
        released = true;
        release.release();
    }
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), u"Disconnected."_s, serverWait);
    QCOMPARE(w.tabs()->count(), 0);
    if (saving)
        QCOMPARE(w.prompts->entries(u"question"_s), QStringList());
    if (!std::exchange(released, true))
        release.release();
    busy.waitForFinished();
    settle();
    QVERIFY(!designer);
    QVERIFY(!w.window->getBridgeForItem(a));
    QVERIFY(w.connect("A", db.name()) || action == u"Drop Database..."_s);
}

// The tree's dump, script and backup commands open their windows, which run to their end; the
// script's end refreshes the database's tables in the tree.
void tst_TreeMenuActions::transferCommandsOpenTheirWindows()
{
    ScratchDatabase db("menus_transfer");
    QVERIFY(db.isValid());
    QVERIFY(db.exec("CREATE TABLE one (id INT); INSERT INTO one VALUES (1); CREATE TABLE two (id "
                    "INT);"));
    QTemporaryDir folder;
    Window w({TestProfiles::server("A")});
    QTreeWidgetItem *a = w.connect("A", db.name());
    QVERIFY(a);
    QTreeWidgetItem *database = w.openDatabase(a, db.name());
    QVERIFY(database);
    const auto windowsOf = [](const char *className) {
        QList<QWidget *> found;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->inherits(className) && widget->isVisible())
                found.append(widget);
        }
        return found;
    };
    const auto closeWhenDone = [](QWidget *window) {
        const auto *close = window->findChild<QPushButton *>(u"closeButton"_s);
        if (!QTest::qWaitFor([&] { return close->text() == u"Close"_s; }, serverWait))
            return false;
        return window->close();
    };

    // The whole database into the file chosen.
    const QString databaseFile = folder.filePath(u"whole.sql"_s);
    w.prompts->fileAnswers = {databaseFile};
    QVERIFY(w.menu(database, u"Dump SQL File..."_s));
    QCOMPARE(w.prompts->entries(u"getSaveFileName"_s).last(), u"Dump Database|SQL Files (*.sql)"_s);
    QCOMPARE(w.status(), u"Started background dump for database: "_s + db.name());
    QCOMPARE(windowsOf("DumpSqlDialog").size(), 1);
    QVERIFY(closeWhenDone(windowsOf("DumpSqlDialog").first()));
    QFile whole(databaseFile);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QVERIFY(whole.readAll().contains("INSERT INTO `one` (`id`) VALUES (1);"));

    // Two tables, a window and a file each.
    findTableItem(database, u"one"_s)->setSelected(true);
    findTableItem(database, u"two"_s)->setSelected(true);
    w.prompts->fileAnswers = {folder.path()};
    QVERIFY(w.menu(findTableItem(database, u"two"_s), u"Dump SQL Files"_s));
    const QList<QWidget *> dumps = windowsOf("DumpSqlDialog");
    QCOMPARE(dumps.size(), 2);
    for (QWidget *dump : dumps)
        QVERIFY(closeWhenDone(dump));
    QVERIFY(QFile::exists(folder.filePath(u"one.sql"_s)));
    QVERIFY(QFile::exists(folder.filePath(u"two.sql"_s)));

    // A script that makes a table: at its end the tree lists it.
    const QString script = folder.filePath(u"script.sql"_s);
    QFile scriptFile(script);
    QVERIFY(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write("CREATE TABLE three (id INT);\n");
    scriptFile.close();
    w.prompts->fileAnswers = {script};
    QSignalSpy messages(w.window->statusBar(), &QStatusBar::messageChanged);
    QVERIFY(w.menu(findDatabaseItem(a, db.name()), u"Execute SQL File..."_s));
    QCOMPARE(windowsOf("ExecuteSqlDialog").size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(messages.cbegin(), messages.cend(),
                                         [](const QList<QVariant> &message) {
                                             return message.value(0).toString() ==
                                                    u"SQL file executed; table list refreshed."_s;
                                         }),
                             serverWait);
    QTRY_VERIFY_WITH_TIMEOUT(findTableItem(findDatabaseItem(a, db.name()), u"three"_s), serverWait);
    QVERIFY(windowsOf("ExecuteSqlDialog").first()->close());

    // The toolbar's Backup on the database: its window, which makes a backup.
    w.tree()->setCurrentItem(findDatabaseItem(a, db.name()));
    QString title;
    w.prompts->dialogHandler = [&](QDialog *dialog) {
        auto *backup = qobject_cast<BackupDialog *>(dialog);
        if (!backup)
            return int(QDialog::Rejected);
        title = backup->windowTitle();
        for (QPushButton *button : backup->findChildren<QPushButton *>()) {
            if (button->text() == u"New Backup"_s)
                button->click();
        }
        const bool ended = QTest::qWaitFor(
            [&] { return !w.prompts->entries(u"information"_s).isEmpty(); }, serverWait);
        return int(ended ? QDialog::Accepted : QDialog::Rejected);
    };
    QMetaObject::invokeMethod(w.window.get(), "handleBackupClicked");
    QCOMPARE(title, u"Database Backup - "_s + db.name());
    QCOMPARE(w.prompts->entries(u"information"_s),
             QStringList{u"Success|Backup completed successfully."_s});
}

void tst_TreeMenuActions::scriptEndRefreshesInPlace_data()
{
    QTest::addColumn<bool>("pageOpen");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("endStatus");
    QTest::addColumn<bool>("cancel"); // once the script's last statement runs
    const QByteArray creates = "CREATE TABLE three (id INT);\n";
    const QString executed = u"SQL file executed; table list refreshed."_s;
    QTest::newRow("page_closed") << false << creates << executed << false;
    QTest::newRow("page_open_lists_first") << true << creates << executed << false;
    // CREATE TABLE commits by itself: the table stays after the rollback.
    QTest::newRow("errors_page_open")
        << true << creates + "INSERT INTO nowhere VALUES (1);\n"
        << u"SQL file finished with errors \u2014 check the log."_s << false;
    QTest::newRow("cancelled_page_closed")
        << false << creates + "SELECT SLEEP(300) AS script_end_marker;\n"
        << u"SQL file execution cancelled \u2014 check the log."_s << true;
}

// The end of a script run from the tree reads the database's tables again into its item, and
// into its page when that is open, and leaves the user where they were: no page is opened or
// brought forward; the item ends expanded with the new table, even when the page's listing
// lands before the tree's own; the status bar ends on how the script went: run, failed or
// cancelled.
void tst_TreeMenuActions::scriptEndRefreshesInPlace()
{
    QFETCH(bool, pageOpen);
    QFETCH(QByteArray, script);
    QFETCH(QString, endStatus);
    QFETCH(bool, cancel);
    ScratchDatabase db("menus_script");
    QVERIFY(db.isValid());
    QVERIFY(db.exec("CREATE TABLE one (id INT); CREATE TABLE two (id INT);"));
    QTemporaryDir folder;
    const QString path = folder.filePath(u"script.sql"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(script) == script.size());
    file.close();

    Window w({TestProfiles::server("A")});
    QTreeWidgetItem *a = w.connect("A", db.name());
    QVERIFY(a);
    DatabasePage *page = nullptr;
    if (pageOpen) {
        QVERIFY(w.openDatabase(a, db.name()));
        page = qobject_cast<DatabasePage *>(w.tabs()->currentWidget());
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->tableList()->rowCount(), 2, serverWait);
        settle();
    }
    w.addUnsavedQuery(a, db.name())->setQueryText(u"SELECT 2"_s);
    const QStringList tabsBefore = w.tabTitles();
    const int currentBefore = w.tabs()->currentIndex();

    w.prompts->fileAnswers = {path};
    QVERIFY(w.menu(findDatabaseItem(a, db.name()), u"Execute SQL File..."_s));
    ExecuteSqlDialog *dialog = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<ExecuteSqlDialog *>(widget); found && found->isVisible())
            dialog = found;
    }
    QVERIFY(dialog);
    QSignalSpy ended(dialog, &ExecuteSqlDialog::executionFinished);
    std::unique_ptr<QSignalSpy> pageListed;
    if (page) {
        pageListed = std::make_unique<QSignalSpy>(page, &DatabasePage::tablesListed);
        // Runs right after the window's own end handler: the page's listing lands first.
        connect(dialog, &ExecuteSqlDialog::executionFinished, page, [page] {
            emit page->tablesRead({u"one"_s, u"three"_s, u"two"_s});
        });
    }
    if (cancel) {
        DatabaseBridge observer;
        QVERIFY(TestDatabase::connect(observer));
        QTRY_VERIFY_WITH_TIMEOUT(
            TestDatabase::sessionRunning(observer, u"script_end_marker"_s) != 0, serverWait);
        auto *cancelButton = dialog->findChild<QPushButton *>(u"closeButton"_s);
        QVERIFY(cancelButton);
        cancelButton->click();
    }
    QVERIFY(ended.wait(serverWait));

    QTreeWidgetItem *database = findDatabaseItem(a, db.name());
    QTRY_COMPARE_WITH_TIMEOUT(w.childTexts(database), (QStringList{"one", "three", "two"}),
                              serverWait);
    if (page) {
        QTRY_VERIFY_WITH_TIMEOUT(!pageListed->isEmpty(), serverWait);
        QCOMPARE(page->tableList()->rowCount(), 3);
    }
    settle();
    QVERIFY(database->isExpanded());
    QCOMPARE(w.tabTitles(), tabsBefore);
    QCOMPARE(w.tabs()->currentIndex(), currentBefore);
    QCOMPARE(w.status(), endStatus);
    QVERIFY(dialog->close());
}

// Opening a database lists its tables in the tree and on its page; when the page's listing
// lands first, it takes the place of the tree's, and the item ends expanded all the same.
void tst_TreeMenuActions::openDatabaseExpandsWhicheverListingLandsFirst()
{
    ScratchDatabase db("menus_open");
    QVERIFY(db.isValid());
    QVERIFY(db.exec("CREATE TABLE one (id INT); CREATE TABLE two (id INT);"));
    Window w({TestProfiles::server("A")});
    QTreeWidgetItem *a = w.connect("A", db.name());
    QVERIFY(a);
    QTreeWidgetItem *database = findDatabaseItem(a, db.name());
    w.activate(database);
    auto *page = qobject_cast<DatabasePage *>(w.tabs()->currentWidget());
    QVERIFY(page);
    QSignalSpy listed(page, &DatabasePage::tablesListed);
    emit page->tablesRead({u"one"_s, u"two"_s});
    QVERIFY(listed.wait(serverWait));
    settle();
    QCOMPARE(w.childTexts(database), (QStringList{"one", "two"}));
    QVERIFY(database->isExpanded());
}

QTEST_MAIN(tst_TreeMenuActions)
#include "tst_TreeMenuActions.moc"
