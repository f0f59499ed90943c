#include "ConnectionTreeItems.h"
#include "DataTableViewer.h"
#include "DatabaseBridge.h"
#include "DatabasePage.h"
#include "FieldsPage.h"
#include "MainWindow.h"
#include "PrivateServer.h"
#include "QueryWidget.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "SqlCodeEditor.h"
#include "TableDesigner.h"
#include "TableLoadRunner.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"
#include "TreeItemPath.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// The program's session on the server ends while the user is away: the server kills it, ends it
// after its idle timeout, or goes down and starts again. The pages that read with it work again
// at the first press once the server is there, against a server of the test's own that it can
// take down.
namespace {

enum class Road { DataRefresh, TreeRefresh, DesignerSave };
enum class Loss { Killed, TimedOut, ServerRestarted };
// A page of the connection other than the query tab.
enum class Page { None, DataTab, DatabasePage };

QToolButton *toolButton(const QWidget *parent, const QString &text)
{
    for (QToolButton *button : parent->findChildren<QToolButton *>()) {
        if (button->text() == text || button->toolTip() == text)
            return button;
    }
    return nullptr;
}

// The last box of that kind, or an empty text when there was none.
QString lastBox(const ScriptedPrompts &prompts, const QString &kind)
{
    return prompts.entries(kind).value(prompts.entries(kind).size() - 1);
}

int gridRows(const DataTableViewer *viewer)
{
    return viewer->findChild<QTableView *>(u"dataTableGrid"_s)->model()->rowCount();
}

// The statements the server logged for the sessions `ids` that `accept` takes.
int countLogged(const ServerQueryLog &log, const QList<qulonglong> &ids,
                const std::function<bool(const QString &)> &accept)
{
    int count = 0;
    for (const qulonglong id : ids) {
        for (const QString &statement : log.statementsOf(id))
            count += accept(statement) ? 1 : 0;
    }
    return count;
}

// The main window connected to the test's database, with its database page open. Shown: a data
// tab reads its table once it is shown.
struct Window : TestWindow
{
    explicit Window(const QString &db)
        : TestWindow({TestProfiles::server(u"local"_s)})
        , page(openPage(u"local"_s, db))
        , connectionItem(connection(u"local"_s))
        , databaseItem(connectionItem ? findDatabaseItem(connectionItem, db) : nullptr)
    {}

    DatabaseBridge *bridge() const { return window->getBridgeForItem(connectionItem); }

    DatabasePage *page;
    QTreeWidgetItem *connectionItem;
    QTreeWidgetItem *databaseItem;
};

} // namespace

Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Loss)
Q_DECLARE_METATYPE(Page)

class tst_LostConnectionRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstPressAfterTheLossWorks_data();
    void firstPressAfterTheLossWorks();
    void applyCutInItsTransactionIsNeverSentAgain();
    void queryTabTellsOfTheNewSessionAfterARestart();
    void endedSessionTellsOfTheUsersTransaction_data();
    void endedSessionTellsOfTheUsersTransaction();

private:
    // Presses the road's button once and waits for the outcome: empty when it worked, else the
    // message the user was shown.
    using Press = std::function<QString()>;
    Press openRoad(Road road, Window &w);
    // A general log of the server, from now on, that holds nothing before.
    std::unique_ptr<ServerQueryLog> freshLog();
    void resetItems();

    std::unique_ptr<PrivateServer> m_server;
    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_LostConnectionRoads::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(u"VadrelTeam"_s);
    QCoreApplication::setApplicationName(u"Vadrel"_s);
    // Taken down and started again here, so of its own: other programs use the shared ones.
    m_server = std::make_unique<PrivateServer>();
    QVERIFY(m_server->isValid());
    m_server->useForTests();
    m_db = std::make_unique<ScratchDatabase>(u"lost"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(
        m_db->exec(u"CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"_s));
}

void tst_LostConnectionRoads::cleanupTestCase()
{
    m_db.reset();
    m_server.reset();
}

void tst_LostConnectionRoads::resetItems()
{
    QVERIFY(m_db->exec(u"DELETE FROM items; INSERT INTO items VALUES (1, 'a'), (2, 'b'), (3, 'c');"
                       "ALTER TABLE items COMMENT = ''"_s));
}

std::unique_ptr<ServerQueryLog> tst_LostConnectionRoads::freshLog()
{
    auto log = std::make_unique<ServerQueryLog>();
    // A restarted server numbers its sessions from the start again.
    if (!log->isValid() || !m_db->exec(u"TRUNCATE TABLE mysql.general_log"_s))
        return nullptr;
    return log;
}

tst_LostConnectionRoads::Press tst_LostConnectionRoads::openRoad(Road road, Window &w)
{
    switch (road) {
    case Road::DataRefresh: {
        w.activate(findTableItem(w.databaseItem, u"items"_s));
        auto *viewer = qobject_cast<DataTableViewer *>(w.tabs()->currentWidget());
        if (!viewer || !QTest::qWaitFor([&] { return gridRows(viewer) == 3; }, serverWait))
            return {};
        // Each press adds a row first, while the server is there, so that a page read anew shows
        // one more.
        auto *loads = viewer->findChild<TableLoadRunner *>();
        return [this, &w, viewer, loads] {
            const qsizetype boxes = w.prompts->entries(u"critical"_s).size();
            const bool added =
                m_db->exec(u"INSERT INTO items SELECT MAX(id) + 1, 'new' FROM items"_s);
            const int rows = gridRows(viewer) + (added ? 1 : 0);
            QSignalSpy loaded(loads, &TableLoadRunner::pageLoadFinished);
            toolButton(viewer, u"Refresh Data"_s)->click();
            if (!loaded.wait(serverWait))
                return u"no answer"_s;
            if (w.prompts->entries(u"critical"_s).size() > boxes)
                return lastBox(*w.prompts, u"critical"_s);
            return gridRows(viewer) == rows ? QString() : u"%1 rows"_s.arg(gridRows(viewer));
        };
    }
    case Road::TreeRefresh:
        return [&w] {
            w.window->statusBar()->clearMessage();
            if (!w.menu(w.connectionItem, u"Refresh"_s))
                return u"no menu"_s;
            const bool answered = QTest::qWaitFor(
                [&] {
                    return w.status().startsWith(u"Refreshed "_s) ||
                           w.status().startsWith(u"Failed"_s);
                },
                serverWait);
            if (!answered)
                return u"no answer"_s;
            return w.status().startsWith(u"Refreshed "_s) ? QString() : w.status();
        };
    case Road::DesignerSave: {
        if (!w.menu(findTableItem(w.databaseItem, u"items"_s), u"Design Table"_s))
            return {};
        auto *designer = qobject_cast<TableDesigner *>(w.tabs()->currentWidget());
        if (!designer ||
            !QTest::qWaitFor(
                [&] { return designer->findChild<FieldsPage *>()->grid()->rowCount() == 2; },
                serverWait))
            return {};
        settle();
        // Each press saves a comment of its own.
        return [&w, designer, presses = 0]() mutable {
            designer->findChild<QPlainTextEdit *>(u"tableCommentEditor"_s)
                ->setPlainText(u"press %1"_s.arg(++presses));
            QSignalSpy saved(designer, &TableDesigner::saveFinished);
            designer->saveChanges();
            if (!saved.wait(serverWait))
                return u"no answer"_s;
            return saved.first().first().toBool() ? QString() : lastBox(*w.prompts, u"critical"_s);
        };
    }
    }
    return {};
}

void tst_LostConnectionRoads::firstPressAfterTheLossWorks_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<Loss>("loss");
    // The statement of the press that must reach the server once.
    QTest::addColumn<QString>("sentOnce");
    const struct
    {
        const char *tag;
        Road road;
        QString sentOnce;
    } roads[] = {{"data_refresh", Road::DataRefresh, u"SELECT COUNT(*)"_s},
                 {"tree_refresh", Road::TreeRefresh, u"SHOW DATABASES"_s},
                 {"designer_save", Road::DesignerSave, u"ALTER TABLE"_s}};
    const struct
    {
        const char *tag;
        Loss loss;
    } losses[] = {{"killed", Loss::Killed},
                  {"idle_timeout", Loss::TimedOut},
                  {"server_restarted", Loss::ServerRestarted}};
    for (const auto &road : roads) {
        for (const auto &loss : losses)
            QTest::addRow("%s_%s", road.tag, loss.tag) << road.road << loss.loss << road.sentOnce;
    }
}

// Before, the read that found the session gone failed, and every press after it said "Server
// has gone away", or "Not connected" once a reconnect had failed while the server was down,
// until some other page happened to open the connection again.
void tst_LostConnectionRoads::firstPressAfterTheLossWorks()
{
    QFETCH(Road, road);
    QFETCH(Loss, loss);
    QFETCH(QString, sentOnce);
    resetItems();
    Window w(m_db->name());
    QVERIFY(w.page);
    const Press press = openRoad(road, w);
    QVERIFY(press);
    const qulonglong lost = w.bridge()->serverConnectionId();
    std::unique_ptr<ServerQueryLog> log = freshLog();
    QVERIFY(log);

    switch (loss) {
    case Loss::Killed:
        QVERIFY(TestDatabase::endSession(lost));
        break;
    case Loss::TimedOut: {
        QVERIFY(w.bridge()->executeScriptSync(u"SET SESSION wait_timeout = 1"_s, false));
        DatabaseBridge observer;
        QVERIFY(TestDatabase::connect(observer));
        QVERIFY(TestDatabase::waitUntilSessionEnded(observer, lost));
        break;
    }
    case Loss::ServerRestarted: {
        log.reset();
        QVERIFY(m_server->halt());
        // While it is down each press says why, and tries again.
        const QString first = press();
        const QString second = press();
        QVERIFY(m_server->resume());
        QVERIFY2(first.contains(u"Connection lost and reconnect failed."_s), qPrintable(first));
        QVERIFY2(second.contains(u"Lỗi kết nối MySQL: "_s), qPrintable(second));
        log = freshLog();
        QVERIFY(log);
        break;
    }
    }

    QCOMPARE(press(), QString());
    const qulonglong now = w.bridge()->serverConnectionId();
    QList<qulonglong> sessions{now};
    // A restarted server may give the new session the number the old one had.
    if (loss != Loss::ServerRestarted) {
        QVERIFY(now != lost);
        sessions.append(lost);
    }
    QCOMPARE(countLogged(*log, sessions,
                         [&](const QString &statement) { return statement.startsWith(sentOnce); }),
             1);
    // The tree says it in the status bar, the other pages in a box.
    const bool boxes = loss == Loss::ServerRestarted && road != Road::TreeRefresh;
    QCOMPARE(w.prompts->entries(u"critical"_s).size(), boxes ? 2 : 0);
}

// The server ends the data tab's session while Apply waits inside its transaction: nothing is
// committed and nothing is sent again in a new session; the next Apply, pressed by the user,
// saves the edits.
void tst_LostConnectionRoads::applyCutInItsTransactionIsNeverSentAgain()
{
    resetItems();
    Window w(m_db->name());
    QVERIFY(w.page);
    w.activate(findTableItem(w.databaseItem, u"items"_s));
    auto *viewer = qobject_cast<DataTableViewer *>(w.tabs()->currentWidget());
    QVERIFY(viewer);
    QTRY_COMPARE_WITH_TIMEOUT(gridRows(viewer), 3, serverWait);
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, m_db->name()));
    const auto names = [&observer] {
        return observer.executeScalar(u"SELECT GROUP_CONCAT(name ORDER BY id) FROM items"_s)
            .toString();
    };
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.executeScriptSync(
        u"START TRANSACTION; SELECT * FROM items WHERE id = 2 FOR UPDATE"_s, false));
    const std::unique_ptr<ServerQueryLog> log = freshLog();
    QVERIFY(log);
    const qulonglong cut = w.bridge()->serverConnectionId();

    QAbstractItemModel *model = viewer->findChild<QTableView *>(u"dataTableGrid"_s)->model();
    QVERIFY(model->setData(model->index(0, 1), u"uno"_s));
    QVERIFY(model->setData(model->index(1, 1), u"dos"_s));
    toolButton(viewer, u"Apply Changes"_s)->click();
    // The second UPDATE waits for the locked row; the first has run in the transaction.
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, u"UPDATE"_s), cut, serverWait);
    QVERIFY(TestDatabase::endSession(observer, cut));
    QTRY_COMPARE_WITH_TIMEOUT(w.prompts->entries(u"critical"_s).size(), 1, serverWait);
    QVERIFY2(lastBox(*w.prompts, u"critical"_s).contains(u"rolled back"_s),
             qPrintable(lastBox(*w.prompts, u"critical"_s)));
    QVERIFY(locker.rollback());
    QCOMPARE(names(), u"a,b,c"_s);
    const auto isUpdate = [](const QString &statement) {
        return statement.startsWith(u"UPDATE"_s);
    };
    QCOMPARE(countLogged(*log, {cut}, isUpdate), 2);
    // The session is gone with the transaction; none has taken its place yet.
    QCOMPARE(w.bridge()->serverConnectionId(), cut);

    toolButton(viewer, u"Apply Changes"_s)->click();
    QTRY_COMPARE_WITH_TIMEOUT(names(), u"uno,dos,c"_s, serverWait);
    QCOMPARE(w.prompts->entries(u"critical"_s).size(), 1);
    const qulonglong reopened = w.bridge()->serverConnectionId();
    QVERIFY(reopened != cut);
    QCOMPARE(countLogged(*log, {cut}, isUpdate), 2);
    QCOMPARE(countLogged(*log, {reopened}, isUpdate), 2);
}

// A query tab whose session a restart ended keeps its rule when the connection is opened again
// after a failed reconnect: the text is not run in the new session before the tab has said so.
// Before, the tab said "Not connected" until some other page opened the connection.
void tst_LostConnectionRoads::queryTabTellsOfTheNewSessionAfterARestart()
{
    Window w(m_db->name());
    QVERIFY(w.page);
    w.tree()->setCurrentItem(w.databaseItem);
    QVERIFY(QMetaObject::invokeMethod(w.window.get(), "handleNewQuery"));
    auto *query = w.window->findChild<QueryWidget *>();
    QVERIFY(query);
    const auto run = [query](const QString &text) {
        query->findChild<SqlCodeEditor *>()->setPlainText(text);
        toolButton(query, u" Run"_s)->click();
        return QTest::qWaitFor([&] { return !query->isStatementRunning(); }, serverWait);
    };
    QVERIFY(run(u"SET @v = 5"_s));
    QCOMPARE(w.prompts->entries(u"critical"_s), QStringList());

    const QString text = u"SELECT @v AS after_restart"_s;
    QVERIFY(m_server->halt());
    const bool ranWhileDown = run(text);
    QVERIFY(m_server->resume());
    QVERIFY(ranWhileDown);
    // While it is down the tab says that the server cannot be reached, with the connect's error.
    const QStringList down = w.prompts->entries(u"critical"_s);
    QCOMPARE(down.size(), 1);
    QVERIFY2(down.first().startsWith(u"Query Error|The server cannot be reached, so nothing of "
                                     "the text was run: Lỗi kết nối MySQL: "_s),
             qPrintable(down.first()));
    const std::unique_ptr<ServerQueryLog> log = freshLog();
    QVERIFY(log);

    QVERIFY(run(text));
    QCOMPARE(lastBox(*w.prompts, u"critical"_s),
             u"Query Error|The connection was opened again since this tab last ran, so this is a "
             "new session: the temporary tables, user variables and settings (sql_mode, time "
             "zone, …) of the old session are gone. Nothing of the text was run; Run it again to "
             "run it in the new session."_s);
    const qulonglong session = w.bridge()->serverConnectionId();
    // The tab sends its text as it pages it.
    const auto sentText = [&] {
        const QStringList sent = log->statementsOf(session);
        return std::count_if(sent.cbegin(), sent.cend(),
                             [&](const QString &statement) { return statement.startsWith(text); });
    };
    QCOMPARE(sentText(), 0);

    QVERIFY(run(text));
    QCOMPARE(w.prompts->entries(u"critical"_s).size(), 2);
    QCOMPARE(sentText(), 1);
}

void tst_LostConnectionRoads::endedSessionTellsOfTheUsersTransaction_data()
{
    QTest::addColumn<QString>("text"); // what Query 1 ran before its session ended
    QTest::addColumn<Page>("reader");  // the page that reads before the query tab runs again
    QTest::addColumn<bool>("transaction");

    const QString update = u"START TRANSACTION; UPDATE items SET name = 'x' WHERE id = 2"_s;
    QTest::newRow("query_tab_opens_the_connection") << update << Page::None << true;
    QTest::newRow("data_tab_opens_the_connection") << update << Page::DataTab << true;
    QTest::newRow("database_page_opens_the_connection") << update << Page::DatabasePage << true;
    QTest::newRow("no_transaction") << u"SET @v = 1"_s << Page::DataTab << false;
}

// The session ends while Query 1's transaction is open in it: the server rolls the transaction
// back. Before, the page that opened the connection again said nothing of it, and the query tab
// named the temporary tables, user variables and settings of the old session, not the
// transaction.
void tst_LostConnectionRoads::endedSessionTellsOfTheUsersTransaction()
{
    QFETCH(QString, text);
    QFETCH(Page, reader);
    QFETCH(bool, transaction);
    resetItems();
    Window w(m_db->name());
    QVERIFY(w.page);
    w.activate(findTableItem(w.databaseItem, u"items"_s));
    auto *viewer = qobject_cast<DataTableViewer *>(w.tabs()->currentWidget());
    QVERIFY(viewer);
    QTRY_COMPARE_WITH_TIMEOUT(gridRows(viewer), 3, serverWait);
    w.tree()->setCurrentItem(w.databaseItem);
    QVERIFY(QMetaObject::invokeMethod(w.window.get(), "handleNewQuery"));
    auto *query = w.window->findChild<QueryWidget *>();
    QVERIFY(query);
    const auto run = [query](const QString &sql) {
        query->findChild<SqlCodeEditor *>()->setPlainText(sql);
        toolButton(query, u" Run"_s)->click();
        return QTest::qWaitFor([&] { return !query->isStatementRunning(); }, serverWait);
    };
    QVERIFY(run(text));
    QCOMPARE(w.prompts->entries(u"critical"_s), QStringList());
    QVERIFY(TestDatabase::endSession(w.bridge()->serverConnectionId()));

    const QString rolledBack = u"the server rolled back the transaction that the query tab "
                               "\"Query 1\" had open there: its uncommitted changes are undone"_s;
    const QString notice =
        u"The connection was opened again, as its session had ended; "_s + rolledBack + u'.';
    if (reader == Page::DataTab) {
        QSignalSpy status(viewer, &DataTableViewer::statusMessage);
        QSignalSpy loaded(viewer->findChild<TableLoadRunner *>(),
                          &TableLoadRunner::pageLoadFinished);
        toolButton(viewer, u"Refresh Data"_s)->click();
        QVERIFY(loaded.wait(serverWait));
        QStringList said;
        for (const QList<QVariant> &shown : std::as_const(status))
            said.append(shown.first().toString());
        QCOMPARE(said, transaction ? QStringList{notice} : QStringList());
        QCOMPARE(gridRows(viewer), 3);
    } else if (reader == Page::DatabasePage) {
        w.window->statusBar()->clearMessage();
        w.page->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(w.status(), notice + u" Tables refreshed."_s, serverWait);
    }
    QVERIFY(run(u"SELECT name FROM items WHERE id = 2"_s));
    const QString gone = u"the temporary tables, user variables and settings (sql_mode, time "
                         "zone, …) of the old session are gone"_s;
    QCOMPARE(lastBox(*w.prompts, u"critical"_s),
             u"Query Error|The connection was opened again since this tab last ran, so this is a "
             "new session: "_s +
                 (transaction ? gone + u", and "_s + rolledBack : gone) +
                 u". Nothing of the text was run; Run it again to run it in the new session."_s);
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, m_db->name()));
    QCOMPARE(observer.executeScalar(u"SELECT name FROM items WHERE id = 2"_s).toString(), u"b"_s);
}

QTEST_MAIN(tst_LostConnectionRoads)
#include "tst_LostConnectionRoads.moc"
