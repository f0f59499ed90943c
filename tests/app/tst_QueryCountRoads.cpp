#include "ConnectionTreeItems.h"
#include "DatabaseBridge.h"
#include "DropDatabaseDialog.h"
#include "HoldingProxy.h"
#include "MainWindow.h"
#include "QueryExecution.h"
#include "QueryWidget.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// The row count a query tab runs after a full first page is the program's own read: every road
// that closes the tab ends it on the server first, without a question, so that nothing the program
// started outlives the tab, its connection or the window. A statement of the user's that a tab
// runs, or that waits for the connection, is named first, and Yes ends it with the tab. The
// server's process list and its general log are the judges.
namespace {

using Road = TestWindow::CloseRoad;

// When the connection comes free for what waits behind a count, in a road's questions.
enum class Moment { RunningJobsOpen, UnsavedQueryOpen, AfterTheAnswers };

const QString deleteQuestion =
    u"Delete Connection|Are you sure you want to delete connection 'A'?"_s;

// The first page (100 of 250 rows) comes at once; the count sleeps on row 201, far longer than the
// test waits. The view's name tells the count apart on a server that other tests share.
const QString slowlyCounted = u"SELECT id FROM slowly_counted"_s;
const QString countMarker = u"FROM slowly_counted) AS _cnt_alias"_s;

const QString kUpdate = u"UPDATE small SET v = v + 1 WHERE id = 3"_s;

struct Window : TestWindow
{
    explicit Window(const QList<ConnectionInfo> &profiles = {TestProfiles::server("A")},
                    const QStringList &groups = {})
        : TestWindow(profiles, groups, Shown::Yes, std::make_unique<ScriptedAppPrompts>())
    {}

    QTreeWidgetItem *connection = nullptr;
    QTreeWidgetItem *database = nullptr;
    QPointer<QueryWidget> query;

    enum class Text { Saved, Typed };

    // A new query tab on the database, its text saved (or typed, so unsaved), run; null when the
    // window gave none.
    QueryWidget *runInNewTab(const QString &text, Text kept = Text::Saved)
    {
        tree()->setCurrentItem(database);
        if (!QMetaObject::invokeMethod(window.get(), "handleNewQuery"))
            return nullptr;
        auto *tab = qobject_cast<QueryWidget *>(tabs()->currentWidget());
        if (tab) {
            if (kept == Text::Saved)
                tab->setQueryText(text);
            else
                tab->findChild<QPlainTextEdit *>()->setPlainText(text);
            QMetaObject::invokeMethod(tab, "runQuery");
        }
        return tab;
    }

    // The bridge of the connection item.
    DatabaseBridge *bridge(QTreeWidgetItem *item = nullptr) const
    {
        return window->getBridgeForItem(item ? item : connection);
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
        // The tab's lists are read first: none of them waits behind the count, to reach the
        // session after it.
        query = runInNewTab(u"SELECT 1"_s);
        QVERIFY(query);
        QTRY_VERIFY_WITH_TIMEOUT(listsTable(query, u"slowly_counted"_s), serverWait);
        QTRY_VERIFY_WITH_TIMEOUT(!query->isStatementRunning(), serverWait);
        QSignalSpy finished(query->findChild<QueryExecution *>(),
                            &QueryExecution::statementFinished);
        query->setQueryText(slowlyCounted);
        QMetaObject::invokeMethod(query, "runQuery");
        QVERIFY(finished.wait(serverWait));
        session = window->getBridgeForItem(connection)->serverConnectionId();
        QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, countMarker), session,
                                  serverWait);
    }

    qulonglong session = 0;

    // The database open, and a new query tab on it that runs SELECT and `marker`, once the
    // server runs it for the connection's `session`, seen from `observer`.
    void runUntilSeen(const QString &db, const QString &marker, DatabaseBridge &observer)
    {
        open(db);
        if (QTest::currentTestFailed())
            return;
        query = runInNewTab(u"SELECT "_s + marker);
        QVERIFY(query);
        session = bridge()->serverConnectionId();
        QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, marker), session,
                                  serverWait);
    }

    // Whether the tab's completion offers the table, once its lists have been read.
    static bool listsTable(const QueryWidget *tab, const QString &table)
    {
        const auto *completer = tab->findChild<QCompleter *>();
        const auto *words =
            completer ? qobject_cast<const QStandardItemModel *>(completer->model()) : nullptr;
        return words && !words->findItems(table).isEmpty();
    }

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
// connections before it goes. Each kill names the statement (its query id), not the session: for
// a moment after a kill the process list still shows the statement, and a second kill of the
// session would reach whatever the connection took up next, such as the write a No let go.
void endRunning(DatabaseBridge &observer, const QString &marker)
{
    for (;;) {
        const QVariant query = observer.executeScalar(
            u"SELECT QUERY_ID FROM information_schema.PROCESSLIST WHERE INFO LIKE '%%1%' AND "
            "ID <> CONNECTION_ID() LIMIT 1"_s.arg(marker));
        if (!query.isValid())
            return;
        static_cast<void>(
            observer.executeNativeQuerySync(u"KILL QUERY ID %1"_s.arg(query.toULongLong())));
    }
}

// The connection's session has gone on to what waited behind the count, which the observer ends
// while a question is open: that work has come back, or it waits at the connection for the
// answer.
void endCountWhileAsked(const Window &w, DatabaseBridge &observer, const QueryWidget *waiting)
{
    endRunning(observer, countMarker);
    const QueryExecution *counting = w.query ? w.query->findChild<QueryExecution *>() : nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(!counting || !counting->isCounting(), serverWait);
    DatabaseBridge *bridge = w.bridge();
    QTRY_VERIFY_WITH_TIMEOUT(!waiting || !waiting->isStatementRunning() ||
                                 (bridge && bridge->runningStatementKiller()),
                             serverWait);
}

// Runs `action` inside the question titled `title` when it opens, before it is answered.
void whileAsked(ScriptedPrompts &prompts, const QString &title, std::function<void()> action)
{
    prompts.whileAsking = [&prompts, title, action] {
        if (prompts.log.last().section(u'|', 1, 1) == title)
            action();
        else
            whileAsked(prompts, title, action);
    };
}

// The statements of the session after the count's, the last one it received.
QStringList sentAfterTheCount(const ServerQueryLog &log, qulonglong session)
{
    const QStringList sent = log.statementsOf(session);
    qsizetype count = sent.size();
    while (count > 0 && !sent.at(count - 1).contains(u"_cnt_alias"_s))
        --count;
    return count > 0 ? sent.mid(count) : QStringList{u"<no count>"_s};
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

// Drop Database's dialog, as a user confirms the drop of `name`: its result.
int confirmDrop(QDialog *dialog, const QString &name)
{
    auto *drop = qobject_cast<DropDatabaseDialog *>(dialog);
    if (!drop)
        return QDialog::Rejected;
    drop->nameEdit()->setText(name);
    drop->deleteButton()->click();
    return drop->result();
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
    void aStatementThatEndsWhileAskedIsNamedNoMore_data();
    void aStatementThatEndsWhileAskedIsNamedNoMore();
    void closingWithdrawsATextNotSentYet_data();
    void closingWithdrawsATextNotSentYet();
    void endOfAConnectionEndsEveryTabsWorkThere_data();
    void endOfAConnectionEndsEveryTabsWorkThere();
    void otherActionsAskInTheirOwnWords_data();
    void otherActionsAskInTheirOwnWords();
    void dropDatabaseHoldsFromItsFirstQuestion_data();
    void dropDatabaseHoldsFromItsFirstQuestion();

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
    QTest::addColumn<Moment>("moment"); // when the count ends and frees the connection
    QTest::addColumn<bool>("yes");      // the questions let the road go on

    const QList<std::pair<const char *, Road>> roads = {
        {"close_button", Road::CloseButton},
        {"close_all", Road::CloseAll},
        {"disconnect", Road::Disconnect},
        {"delete_connection", Road::DeleteConnection},
        {"quit", Road::Quit}};
    const QList<std::pair<const char *, Moment>> moments = {
        {"while_running_jobs_is_open", Moment::RunningJobsOpen},
        {"while_unsaved_query_is_open", Moment::UnsavedQueryOpen},
        {"after_the_answers", Moment::AfterTheAnswers}};
    for (const auto &[roadName, road] : roads) {
        for (const auto &[momentName, moment] : moments) {
            QTest::addRow("%s_%s_yes", roadName, momentName) << road << moment << true;
            QTest::addRow("%s_%s_no", roadName, momentName) << road << moment << false;
        }
    }
}

// A tab's write and its picker's list of databases wait for the connection behind another tab's
// count when the tab is to close. From the first question on they stay unsent, also when the
// count ends while a question is open: Yes withdraws them, and the general log never shows them;
// No (to "Running Jobs") or Cancel (to "Unsaved Query") keeps the tab, and the write runs once
// the connection is free.
void tst_QueryCountRoads::closedTabSendsNothingMore()
{
    QFETCH(Road, road);
    QFETCH(Moment, moment);
    QFETCH(bool, yes);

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
    const QPointer<QueryWidget> waiting = w.runInNewTab(kUpdate, Window::Text::Typed);
    QVERIFY(waiting);
    QVERIFY(waiting->isStatementRunning());
    w.prompts->log.clear();
    // "Unsaved Query" comes once "Running Jobs" has been answered Yes.
    const bool goesOn = yes || moment == Moment::UnsavedQueryOpen;
    if (road == Road::DeleteConnection)
        w.prompts->questionAnswers.append(QMessageBox::Yes);
    w.prompts->questionAnswers.append(goesOn ? QMessageBox::Yes : QMessageBox::No);
    if (goesOn)
        w.prompts->questionAnswers.append(yes ? QMessageBox::Discard : QMessageBox::Cancel);
    if (moment != Moment::AfterTheAnswers) {
        whileAsked(*w.prompts,
                   moment == Moment::RunningJobsOpen ? u"Running Jobs"_s : u"Unsaved Query"_s,
                   [&] { endCountWhileAsked(w, observer, waiting); });
    }

    w.close(road, waiting);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(asked(*w.prompts).contains(runningQuestion(road, u"Query 2"_s)));
    if (yes)
        QTRY_VERIFY_WITH_TIMEOUT(w.closed(road, waiting), serverWait);
    else
        QVERIFY(!w.closed(road, waiting));
    // The count's tab stays open after its neighbour's close button, and after a road that was
    // not taken: the observer frees the connection.
    endRunning(observer, countMarker);
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, countMarker), 0ULL,
                              serverWait);
    const QString value = u"SELECT v FROM `%1`.small WHERE id = 3"_s.arg(m_db->name());
    if (!yes) {
        QTRY_COMPARE_WITH_TIMEOUT(observer.executeScalar(value).toInt(), 32, serverWait);
        QCOMPARE(queryLog.statementsOf(w.session).count(kUpdate), 1);
        QVERIFY(w.tabs()->indexOf(waiting) >= 0);
        return;
    }
    settle();
    QCOMPARE(observer.executeScalar(value).toInt(), 31);
    // Nothing reached the session after the count: neither the write nor the list of databases
    // that the closed tab's picker asked for.
    const QStringList after = sentAfterTheCount(queryLog, w.session);
    QVERIFY2(after.isEmpty(), qPrintable(after.join(u'\n')));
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

void tst_QueryCountRoads::aStatementThatEndsWhileAskedIsNamedNoMore_data()
{
    QTest::addColumn<Road>("road");
    addRoads();
}

// The tab's statement ends on the server while "Running Jobs" asks about it (a DBA's KILL QUERY
// here): the question no longer stands and closes unanswered, and the road goes on as it does
// when nothing runs.
void tst_QueryCountRoads::aStatementThatEndsWhileAskedIsNamedNoMore()
{
    QFETCH(Road, road);

    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    const QString marker = u"SLEEP(60) AS ends_while_asked"_s;
    const auto endLeftovers = qScopeGuard([&observer, &marker] { endRunning(observer, marker); });
    Window w;
    w.open(m_db->name());
    if (QTest::currentTestFailed())
        return;
    w.query = w.runInNewTab(u"SELECT "_s + marker);
    QVERIFY(w.query);
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, marker) != 0, serverWait);
    w.prompts->log.clear();
    // Delete Connection's own question; "Running Jobs" would take the next answer.
    w.prompts->questionAnswers = {QMessageBox::Yes, QMessageBox::No};
    if (road != Road::DeleteConnection)
        w.prompts->questionAnswers.removeFirst();
    whileAsked(*w.prompts, u"Running Jobs"_s, [&] {
        endRunning(observer, marker);
        QTRY_VERIFY_WITH_TIMEOUT(!w.query || !w.query->isStatementRunning(), serverWait);
    });

    w.close(road);
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(road), serverWait);
    QVERIFY(w.prompts->log.contains(u"withdrawnQuestion|Running Jobs|"_s));
    QCOMPARE(w.prompts->questionAnswers, QList<QMessageBox::StandardButton>{QMessageBox::No});
}

void tst_QueryCountRoads::closingWithdrawsATextNotSentYet_data()
{
    QTest::addColumn<Road>("road");
    addRoads();
}

// The tab's run has begun, but the server is slow to take the program's own choice of the tab's
// database (a proxy holds its USE): the road's KILL QUERY finds nothing running and the server
// drops it. Yes still keeps the write from ever reaching the server.
void tst_QueryCountRoads::closingWithdrawsATextNotSentYet()
{
    QFETCH(Road, road);

    QVERIFY(m_db->exec("REPLACE INTO small VALUES (3, 31)"));
    ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    HoldingProxy proxy;
    QVERIFY(proxy.isValid());
    const auto releaseHeld = qScopeGuard([&proxy] { proxy.release(); });
    ConnectionInfo profile = proxy.connectionInfo();
    profile.displayName = u"A"_s;
    Window w({profile});
    w.connection = w.connect(u"A"_s, m_db->name());
    QVERIFY(w.connection);
    // The tab is opened on the database without its page, which would choose it for the session.
    w.database = findDatabaseItem(w.connection, m_db->name());
    const qulonglong session = w.bridge()->serverConnectionId();
    proxy.holdStatement("USE `");
    w.query = w.runInNewTab(kUpdate);
    QVERIFY(w.query);
    QTRY_VERIFY_WITH_TIMEOUT(proxy.isHolding(), serverWait);
    w.prompts->log.clear();
    w.prompts->questionAnswers = {QMessageBox::Yes};
    if (road == Road::DeleteConnection)
        w.prompts->questionAnswers.append(QMessageBox::Yes);

    w.close(road);
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(road), serverWait);
    QVERIFY(asked(*w.prompts).contains(runningQuestion(road, u"Query 1"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(queryLog.timesSent(u"KILL QUERY %1"_s.arg(session)) > 0, serverWait);
    proxy.release();
    settle();
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    QCOMPARE(observer.executeScalar(u"SELECT v FROM `%1`.small WHERE id = 3"_s.arg(m_db->name()))
                 .toInt(),
             31);
    const QStringList sent = queryLog.statementsOf(session);
    QVERIFY2(!sent.contains(kUpdate), qPrintable(sent.join(u'\n')));
}

void tst_QueryCountRoads::endOfAConnectionEndsEveryTabsWorkThere_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<bool>("runs"); // the moved tab's statement runs on B; else it waits there

    QTest::newRow("disconnect_running") << Road::Disconnect << true;
    QTest::newRow("disconnect_waiting") << Road::Disconnect << false;
    QTest::newRow("delete_connection_running") << Road::DeleteConnection << true;
    QTest::newRow("delete_connection_waiting") << Road::DeleteConnection << false;
}

// A tab of connection A whose picker has moved to B runs there, or waits there (its write and its
// list of databases) behind a statement of B's own tab. Ending B names the moved tab too; Yes
// ends its work on B as its Stop would, and the tab stays open and says so. Once the window says
// B is gone, nothing more reaches B's session and nothing runs there.
void tst_QueryCountRoads::endOfAConnectionEndsEveryTabsWorkThere()
{
    QFETCH(Road, road);
    QFETCH(bool, runs);

    QVERIFY(m_db->exec("REPLACE INTO small VALUES (3, 31)"));
    ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    const QString movedSleep = u"SLEEP(60) AS moved_tab_sleeps"_s;
    const QString ownSleep = u"SLEEP(60) AS own_tab_sleeps"_s;
    const auto endLeftovers = qScopeGuard([&] {
        endRunning(observer, movedSleep);
        endRunning(observer, ownSleep);
    });
    Window w(TestProfiles::servers({u"A"_s, u"B"_s}));
    QTreeWidgetItem *a = w.connect(u"A"_s, m_db->name());
    QTreeWidgetItem *b = w.connect(u"B"_s, m_db->name());
    QVERIFY(a && b);
    w.connection = b;
    w.database = findDatabaseItem(a, m_db->name());
    const QPointer<QueryWidget> moved = w.runInNewTab(u"SELECT 1"_s);
    QVERIFY(moved);
    QTRY_VERIFY_WITH_TIMEOUT(!moved->isStatementRunning(), serverWait);
    const qulonglong bSession = w.bridge(b)->serverConnectionId();
    auto *connectionPicker = [&]() -> QComboBox * {
        for (auto *combo : moved->findChildren<QComboBox *>()) {
            if (combo->findText(u"B"_s) >= 0)
                return combo;
        }
        return nullptr;
    }();
    QVERIFY(connectionPicker);
    const auto moveToB = [&] {
        connectionPicker->setCurrentIndex(connectionPicker->findText(u"B"_s));
        emit connectionPicker->activated(connectionPicker->currentIndex());
    };
    QPointer<QueryWidget> own;
    const auto databaseChosen = [&] {
        const auto combos = moved->findChildren<QComboBox *>();
        return std::any_of(combos.cbegin(), combos.cend(), [&](const QComboBox *combo) {
            return combo != connectionPicker && combo->currentText() == m_db->name();
        });
    };
    if (runs) {
        moveToB();
        QTRY_VERIFY_WITH_TIMEOUT(databaseChosen(), serverWait);
        moved->setQueryText(u"SELECT "_s + movedSleep);
        QMetaObject::invokeMethod(moved, "runQuery");
        QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, movedSleep), bSession,
                                  serverWait);
    } else {
        w.database = findDatabaseItem(b, m_db->name());
        own = w.runInNewTab(u"SELECT "_s + ownSleep);
        QVERIFY(own);
        QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, ownSleep), bSession,
                                  serverWait);
        w.tabs()->setCurrentWidget(moved);
        moveToB(); // its list of databases waits behind the sleep
        moved->setQueryText(u"UPDATE `%1`.small SET v = v + 1 WHERE id = 3"_s.arg(m_db->name()));
        QMetaObject::invokeMethod(moved, "runQuery");
        QVERIFY(moved->isStatementRunning());
    }
    w.prompts->log.clear();
    w.prompts->questionAnswers = {QMessageBox::Yes};
    if (road == Road::DeleteConnection)
        w.prompts->questionAnswers.append(QMessageBox::Yes);

    QVERIFY(w.TestWindow::close(road, moved, b));
    QTRY_VERIFY_WITH_TIMEOUT(w.hasClosed(road, nullptr, u"B"_s), serverWait);
    const QString words =
        road == Road::Disconnect ? u"disconnecting"_s : u"deleting the connection"_s;
    const QString goOn = road == Road::Disconnect ? u"Disconnect"_s : u"Delete"_s;
    const QString question =
        runs ? u"Running Jobs|A job is still running; %1 stops it:\n\nQuery 1\n\n%2 anyway?"_s.arg(
                   words, goOn)
             : u"Running Jobs|2 jobs are still running; %1 stops them:\n\nQuery 2\nQuery "
               "1\n\n%2 anyway?"_s.arg(words, goOn);
    QVERIFY2(asked(*w.prompts).contains(question), qPrintable(asked(*w.prompts).join(u'\n')));
    // Nothing runs on B any more; the moved tab stays, without B, and says its work ended.
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, movedSleep), 0ULL, serverWait);
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, ownSleep), 0ULL, serverWait);
    QVERIFY(w.tabs()->indexOf(moved) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(!moved->isStatementRunning(), serverWait);
    QCOMPARE(connectionPicker->findText(u"B"_s), -1);
    QVERIFY(connectionPicker->findText(u"A"_s) >= 0);
    auto *messages = moved->findChild<QTreeWidget *>(u"messageTree"_s);
    QVERIFY(messages && messages->topLevelItemCount() > 0);
    const QString said = messages->topLevelItem(messages->topLevelItemCount() - 1)->text(1);
    QVERIFY2(runs ? said.contains(u"interrupted"_s)
                  : said == u"Stopped while it waited for the connection: it was not sent, and "
                            "nothing of it ran."_s,
             qPrintable(said));
    settle();
    QCOMPARE(observer.executeScalar(u"SELECT v FROM `%1`.small WHERE id = 3"_s.arg(m_db->name()))
                 .toInt(),
             31);
    // What B's session received last is the sleep that was stopped there.
    const QStringList sent = queryLog.statementsOf(bSession);
    QVERIFY2(!sent.isEmpty() && sent.last().contains(runs ? movedSleep : ownSleep),
             qPrintable(sent.join(u'\n')));
}

void tst_QueryCountRoads::otherActionsAskInTheirOwnWords_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("question");

    const auto ask = [](const QString &stops, const QString &goOn) {
        return u"Running Jobs|A job is still running; %1 stops it:\n\nQuery 1\n\n%2 anyway?"_s.arg(
            stops, goOn);
    };
    QTest::newRow("refresh_all") << u"refresh_all"_s << ask(u"refreshing"_s, u"Refresh"_s);
    QTest::newRow("drop_database")
        << u"drop_database"_s << ask(u"dropping the database"_s, u"Drop"_s);
    QTest::newRow("delete_group") << u"delete_group"_s << ask(u"deleting the group"_s, u"Delete"_s);
}

// Refresh All, Drop Database and Delete Group end a query tab's statement as Disconnect does:
// their question names it in the words of their own action. No keeps everything as it was.
void tst_QueryCountRoads::otherActionsAskInTheirOwnWords()
{
    QFETCH(QString, action);
    QFETCH(QString, question);

    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    const QString marker = u"SLEEP(60) AS asked_in_own_words"_s;
    const auto endLeftovers = qScopeGuard([&observer, &marker] { endRunning(observer, marker); });
    Window w({TestProfiles::server(u"A"_s, u"Team"_s)}, {u"Team"_s});
    w.runUntilSeen(m_db->name(), marker, observer);
    if (QTest::currentTestFailed())
        return;
    const qulonglong session = w.session;
    w.prompts->log.clear();
    w.prompts->questionAnswers = {QMessageBox::No};
    if (action == u"refresh_all"_s) {
        w.prompts->questionAnswers.prepend(QMessageBox::Yes);
        QVERIFY(w.menu(nullptr, u"Refresh"_s));
    } else if (action == u"delete_group"_s) {
        w.prompts->questionAnswers.prepend(QMessageBox::Yes);
        QVERIFY(w.menu(w.item(u"Team"_s), u"Delete Group"_s));
    } else {
        const QString name = m_db->name();
        w.prompts->dialogHandler = [name](QDialog *dialog) {
            return confirmDrop(dialog, name);
        };
        QVERIFY(w.menu(w.database, u"Drop Database..."_s));
    }

    QVERIFY2(asked(*w.prompts).contains(question), qPrintable(asked(*w.prompts).join(u'\n')));
    QVERIFY(w.tabs()->indexOf(w.query) >= 0);
    QVERIFY(w.query->isStatementRunning());
    QCOMPARE(TestDatabase::sessionRunning(observer, marker), session);
    QCOMPARE(TestProfiles::storedNamesAndGroups(), QStringList{u"A @Team"_s});
}

void tst_QueryCountRoads::dropDatabaseHoldsFromItsFirstQuestion_data()
{
    QTest::addColumn<bool>("drop"); // the database, else its dialog is cancelled

    QTest::newRow("dropped") << true;
    QTest::newRow("kept") << false;
}

// Two query tabs on a database: the first runs a long statement, the second's UPDATE waits
// behind it. Drop Database holds the tabs' work from its first question: another client ends
// the first statement while the drop's dialog is open, and the UPDATE stays unsent. The drop then
// names it ("Running Jobs"), and Yes withdraws it: it never reaches the server. Cancel in the
// dialog lets it go, once.
void tst_QueryCountRoads::dropDatabaseHoldsFromItsFirstQuestion()
{
    QFETCH(bool, drop);

    ScratchDatabase dropped("countdrop");
    QVERIFY(dropped.isValid());
    QVERIFY(dropped.exec("CREATE TABLE small (id INT PRIMARY KEY, v INT); "
                         "INSERT INTO small VALUES (3, 31)"));
    ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    const QString marker = u"SLEEP(60) AS drop_held_behind"_s;
    const auto endLeftovers = qScopeGuard([&observer, &marker] { endRunning(observer, marker); });
    Window w;
    w.runUntilSeen(dropped.name(), marker, observer);
    if (QTest::currentTestFailed())
        return;
    const qulonglong session = w.session;
    const QPointer<QueryWidget> waiting = w.runInNewTab(kUpdate, Window::Text::Typed);
    QVERIFY(waiting);
    QVERIFY(waiting->isStatementRunning());
    w.prompts->log.clear();
    w.prompts->questionAnswers = {QMessageBox::Yes, QMessageBox::Discard};
    const QString name = dropped.name();
    w.prompts->dialogHandler = [&](QDialog *dialog) {
        // Another client ends the first tab's statement: the connection is free.
        endRunning(observer, marker);
        const bool freed = QTest::qWaitFor(
            [&] {
                return !w.query->isStatementRunning() &&
                       (!waiting->isStatementRunning() || w.bridge()->runningStatementKiller());
            },
            serverWait);
        return freed && drop ? confirmDrop(dialog, name) : int(QDialog::Rejected);
    };

    QVERIFY(w.menu(w.database, u"Drop Database..."_s));
    QVERIFY(!w.query->isStatementRunning());
    const QString value = u"SELECT v FROM `%1`.small WHERE id = 3"_s.arg(name);
    if (!drop) {
        QCOMPARE(asked(*w.prompts), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(observer.executeScalar(value).toInt(), 32, serverWait);
        QCOMPARE(queryLog.statementsOf(session).count(kUpdate), 1);
        QVERIFY(w.tabs()->indexOf(waiting) >= 0);
        return;
    }
    QCOMPARE(asked(*w.prompts),
             (QStringList{u"Running Jobs|A job is still running; dropping the database stops "
                          "it:\n\nQuery 2\n\nDrop anyway?"_s,
                          u"Unsaved Query|You have unsaved changes in your query.\nDo you want "
                          "to save them?"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(!waiting, serverWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), u"Database dropped: "_s + name, serverWait);
    settle();
    const QStringList sent = queryLog.statementsOf(session);
    QVERIFY2(!sent.contains(kUpdate), qPrintable(sent.join(u'\n')));
}

QTEST_MAIN(tst_QueryCountRoads)
#include "tst_QueryCountRoads.moc"
