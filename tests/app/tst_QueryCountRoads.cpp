#include "DatabaseBridge.h"
#include "MainWindow.h"
#include "QueryExecution.h"
#include "QueryWidget.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

// The row count a query tab runs after a full first page is the program's own read: every road
// that closes the tab ends it on the server first, without a question, so that nothing the program
// started outlives the tab, its connection or the window. A statement of the user's that a tab
// runs, or that waits for the connection, is named first, and Yes ends it with the tab. The
// server's process list and its general log are the judges.
namespace {

using Road = TestWindow::CloseRoad;

const QString deleteQuestion =
    u"Delete Connection|Are you sure you want to delete connection 'A'?"_s;

// The first page (100 of 250 rows) comes at once; the count sleeps on row 201, far longer than the
// test waits. The view's name tells the count apart on a server that other tests share.
const QString slowlyCounted = u"SELECT id FROM slowly_counted"_s;
const QString countMarker = u"FROM slowly_counted) AS _cnt_alias"_s;

struct Window : TestWindow
{
    Window()
        : TestWindow({TestProfiles::server("A")}, {}, Shown::Yes,
                     std::make_unique<ScriptedAppPrompts>())
    {}

    QTreeWidgetItem *connection = nullptr;
    QTreeWidgetItem *database = nullptr;
    QPointer<QueryWidget> query;

    // A new query tab on the database, its text saved, run; null when the window gave none.
    QueryWidget *runInNewTab(const QString &text)
    {
        tree()->setCurrentItem(database);
        if (!QMetaObject::invokeMethod(window.get(), "handleNewQuery"))
            return nullptr;
        auto *tab = qobject_cast<QueryWidget *>(tabs()->currentWidget());
        if (tab) {
            tab->setQueryText(text);
            QMetaObject::invokeMethod(tab, "runQuery");
        }
        return tab;
    }

    void open(const QString &db)
    {
        connection = connect(u"A"_s, db);
        database = connection ? openDatabase(connection, db) : nullptr;
        QVERIFY(database);
    }

    // A query tab on the database whose count of its first page runs on the server, seen from
    // `observer`; `session` is the connection's.
    void startCount(const QString &db, DatabaseBridge &observer)
    {
        open(db);
        if (QTest::currentTestFailed())
            return;
        query = runInNewTab(slowlyCounted);
        QVERIFY(query);
        QSignalSpy finished(query->findChild<QueryExecution *>(),
                            &QueryExecution::statementFinished);
        QVERIFY(finished.wait(serverWait));
        session = window->getBridgeForItem(connection)->serverConnectionId();
        QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, countMarker), session,
                                  serverWait);
    }

    qulonglong session = 0;

    void close(Road road, QWidget *tab) { QVERIFY(TestWindow::close(road, tab, connection)); }
    void close(Road road) { close(road, query); }

    // Whether the road has closed what it closes: the tab, the connection or the window.
    bool closed(Road road, const QWidget *tab) const { return hasClosed(road, tab, u"A"_s); }
    bool closed(Road road) const { return closed(road, query); }
};

// The question before a road stops a tab's statement, naming the tab.
QString runningQuestion(Road road, const QString &tab)
{
    struct Words
    {
        QString stops;
        QString goOn;
    };
    const Words words = road == Road::Quit         ? Words{u"quitting"_s, u"Quit"_s}
                        : road == Road::Disconnect ? Words{u"disconnecting"_s, u"Disconnect"_s}
                        : road == Road::DeleteConnection
                            ? Words{u"deleting the connection"_s, u"Delete"_s}
                            : Words{u"closing its tab"_s, u"Close"_s};
    return u"Running Jobs|A job is still running; %1 stops it:\n\n%2\n\n%3 anyway?"_s.arg(
        words.stops, tab, words.goOn);
}

// Ends what a failed check left running on the server: the window waits for the work on its
// connections before it goes.
void endRunning(DatabaseBridge &observer, const QString &marker)
{
    while (const qulonglong session = TestDatabase::sessionRunning(observer, marker))
        static_cast<void>(observer.executeNativeQuerySync(u"KILL QUERY %1"_s.arg(session)));
}

// What the road asked, in order.
QStringList asked(const ScriptedPrompts &prompts)
{
    QStringList asked;
    for (const QString &entry : prompts.log) {
        if (entry.startsWith(u"question|"_s) || entry.startsWith(u"warningQuestion|"_s))
            asked.append(entry.section(u'|', 1));
    }
    return asked;
}

void addRoads()
{
    QTest::newRow("close_button") << Road::CloseButton;
    QTest::newRow("close_all") << Road::CloseAll;
    QTest::newRow("disconnect") << Road::Disconnect;
    QTest::newRow("delete_connection") << Road::DeleteConnection;
    QTest::newRow("quit") << Road::Quit;
}

} // namespace

class tst_QueryCountRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closingEndsTheCount_data();
    void closingEndsTheCount();
    void closedTabSendsNothingMore_data();
    void closedTabSendsNothingMore();
    void closingAsksBeforeAStatementIsStopped_data();
    void closingAsksBeforeAStatementIsStopped();

private:
    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_QueryCountRoads::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
    m_db = std::make_unique<ScratchDatabase>("countroads");
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec("CREATE TABLE big (id INT PRIMARY KEY); "
                       "INSERT INTO big SELECT seq FROM seq_1_to_250; "
                       "CREATE VIEW slowly_counted AS SELECT id FROM big "
                       "WHERE SLEEP(IF(id = 201, 60, 0)) = 0; "
                       "CREATE TABLE small (id INT PRIMARY KEY, v INT)"));
}

void tst_QueryCountRoads::closingEndsTheCount_data()
{
    QTest::addColumn<Road>("road");
    addRoads();
}

// The count is no statement of the user's: only Delete Connection asks, as it always does.
void tst_QueryCountRoads::closingEndsTheCount()
{
    QFETCH(Road, road);

    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    Window w;
    const auto endLeftovers = qScopeGuard([&observer] { endRunning(observer, countMarker); });
    w.startCount(m_db->name(), observer);
    if (QTest::currentTestFailed())
        return;
    w.prompts->log.clear();
    if (road == Road::DeleteConnection)
        w.prompts->questionAnswers = {QMessageBox::Yes};

    w.close(road);
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(road), serverWait);
    QCOMPARE(asked(*w.prompts),
             road == Road::DeleteConnection ? QStringList{deleteQuestion} : QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, countMarker), 0ULL, 10000);
}

void tst_QueryCountRoads::closedTabSendsNothingMore_data()
{
    QTest::addColumn<Road>("road");
    addRoads();
}

// A tab's write and its picker's list of databases wait for the connection behind another tab's
// count when the tab closes: Yes to the question withdraws them, and the general log shows them
// never sent, also once the count has ended and the connection is free.
void tst_QueryCountRoads::closedTabSendsNothingMore()
{
    QFETCH(Road, road);

    QVERIFY(m_db->exec("REPLACE INTO small VALUES (3, 31)"));
    ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    Window w;
    const auto endLeftovers = qScopeGuard([&observer] { endRunning(observer, countMarker); });
    w.startCount(m_db->name(), observer);
    if (QTest::currentTestFailed())
        return;
    const QPointer<QueryWidget> waiting =
        w.runInNewTab(u"UPDATE small SET v = v + 1 WHERE id = 3"_s);
    QVERIFY(waiting);
    QVERIFY(waiting->isStatementRunning());
    w.prompts->log.clear();
    w.prompts->questionAnswers = {QMessageBox::Yes};
    if (road == Road::DeleteConnection)
        w.prompts->questionAnswers.append(QMessageBox::Yes);

    w.close(road, waiting);
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(road, waiting), serverWait);
    // The count's tab stays open after its neighbour's close button: its Stop frees the
    // connection.
    if (w.query && road == Road::CloseButton)
        w.query->stopStatement();
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, countMarker), 0ULL,
                              serverWait);
    settle();
    QCOMPARE(observer.executeScalar(u"SELECT v FROM `%1`.small WHERE id = 3"_s.arg(m_db->name()))
                 .toInt(),
             31);
    // Nothing reached the session after the count: neither the write nor the list of databases
    // that the closed tab's picker asked for.
    const QStringList sent = queryLog.statementsOf(w.session);
    qsizetype count = sent.size();
    while (count > 0 && !sent.at(count - 1).contains(u"_cnt_alias"_s))
        --count;
    QVERIFY(count > 0);
    QVERIFY2(sent.mid(count).isEmpty(), qPrintable(sent.join(u'\n')));
    QVERIFY(asked(*w.prompts).contains(runningQuestion(road, u"Query 2"_s)));
}

void tst_QueryCountRoads::closingAsksBeforeAStatementIsStopped_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QMessageBox::StandardButton>("answer");

    const QList<std::pair<const char *, Road>> roads = {
        {"close_button", Road::CloseButton},
        {"close_all", Road::CloseAll},
        {"disconnect", Road::Disconnect},
        {"delete_connection", Road::DeleteConnection},
        {"quit", Road::Quit}};
    for (const auto &[name, road] : roads) {
        QTest::addRow("%s_yes", name) << road << QMessageBox::Yes;
        QTest::addRow("%s_no", name) << road << QMessageBox::No;
    }
}

// A tab's own statement runs on the server when its tab is to close: the road names it, Yes ends
// it on the server with the tab, the connection or the window, and No keeps all of them, the
// statement running.
void tst_QueryCountRoads::closingAsksBeforeAStatementIsStopped()
{
    QFETCH(Road, road);
    QFETCH(QMessageBox::StandardButton, answer);

    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    const QString marker = u"SLEEP(60) AS stopped_with_its_tab"_s;
    Window w;
    const auto endLeftovers = qScopeGuard([&observer, &marker] { endRunning(observer, marker); });
    w.open(m_db->name());
    if (QTest::currentTestFailed())
        return;
    w.query = w.runInNewTab(u"SELECT "_s + marker);
    QVERIFY(w.query);
    const qulonglong session = w.window->getBridgeForItem(w.connection)->serverConnectionId();
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, marker), session, serverWait);
    QStringList questions;
    w.prompts->log.clear();
    if (road == Road::DeleteConnection) {
        w.prompts->questionAnswers = {QMessageBox::Yes};
        questions.append(deleteQuestion);
    }
    w.prompts->questionAnswers.append(answer);
    questions.append(runningQuestion(road, u"Query 1"_s));

    w.close(road);
    if (answer == QMessageBox::Yes) {
        QTRY_VERIFY_WITH_TIMEOUT(w.closed(road), serverWait);
        QCOMPARE(asked(*w.prompts), questions);
        QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, marker), 0ULL, serverWait);
        return;
    }
    QCOMPARE(asked(*w.prompts), questions);
    QVERIFY(!w.closed(road));
    QVERIFY(w.tabs()->indexOf(w.query) >= 0);
    QVERIFY(w.window->getBridgeForItem(w.connection));
    QVERIFY(w.query->isStatementRunning());
    QCOMPARE(TestDatabase::sessionRunning(observer, marker), session);
}

QTEST_MAIN(tst_QueryCountRoads)
#include "tst_QueryCountRoads.moc"
