#include "BridgeResults.h"
#include "BridgeSession.h"
#include "ChecksPage.h"
#include "ConnectionTreeItems.h"
#include "DataTableViewer.h"
#include "DatabaseBridge.h"
#include "FieldsPage.h"
#include "JobRunner.h"
#include "MainWindow.h"
#include "QueryWidget.h"
#include "SaveBlockade.h"
#include "ScreenshotFolder.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TableDesigner.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"
#include "TreeItemPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

// Closing the main window against the test server, as the window manager closes it: the
// running jobs and each tab's unsaved work are asked about first, and an answer that keeps
// them keeps the window, the tabs, their work and the jobs as they were.
namespace {

enum class Work { Design, Query, GridEdits, Job };
enum class SavedPage { Grid, Design };
enum class Close { Window, Tab, Disconnect };

// The design is named by its tab's title, as when its tab is closed.
const QString designQuestion = u"Unsaved Changes|Table 'Design: orders' has unsaved changes.\nDo "
                               "you want to save them before closing?"_s;
const QString queryQuestion =
    u"Unsaved Query|You have unsaved changes in your query.\nDo you want to save them?"_s;
const QString gridQuestion = u"Discard Changes|Discard all unsaved changes?"_s;

// The question about the running work, named in its order: the jobs, then the query tabs.
QString runningQuestion(const QStringList &names)
{
    const QString lead =
        names.size() == 1 ? u"A job is still running; quitting stops it:"_s
                          : u"%1 jobs are still running; quitting stops them:"_s.arg(names.size());
    return u"Running Jobs|"_s + lead + u"\n\n"_s + names.join(u'\n') + u"\n\nQuit anyway?"_s;
}

const QString jobQuestion = runningQuestion({u"Execute SQL File"_s});

// Another session's lock on the row that the tests' saves of table customers write.
const QString lockFirstCustomer = u"SELECT * FROM customers WHERE id = 1 FOR UPDATE"_s;

QString serverValue(const QString &sql)
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge))
        return u"no connection"_s;
    return bridge.executeScalar(sql).toString();
}

// Whether the server runs a statement for the session that matches `condition` (on the columns
// of the process list), seen from a connection of the test's own.
bool serverRuns(qulonglong session, const QString &condition)
{
    return serverValue(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND "
                       "%2"_s.arg(session)
                           .arg(condition)) == u"1"_s;
}

// A statement of a query tab, and of no job: the tab's alone can be told apart on the server.
const QString tabStatement = u"DO SLEEP(599)"_s;
const QString tabStatementRuns = u"INFO = 'DO SLEEP(599)'"_s;

struct Window : TestWindow
{
    explicit Window(const QList<ConnectionInfo> &profiles = {TestProfiles::server("A")})
        : TestWindow(profiles, {}, Shown::Yes, std::make_unique<ScriptedAppPrompts>())
    {}

    QTreeWidgetItem *connection = nullptr;
    QTreeWidgetItem *database = nullptr;
    QPointer<TableDesigner> designer;
    QPointer<QueryWidget> query;
    QPointer<DataTableViewer> viewer;
    QTemporaryDir folder;

    bool open(const QString &db)
    {
        connection = connect(u"A"_s, db);
        database = connection ? openDatabase(connection, db) : nullptr;
        return database != nullptr;
    }

    QTreeWidgetItem *orders() const { return findTableItem(database, u"orders"_s); }

    // The table's design tab, once its `fields` have loaded.
    void openDesign(QTreeWidgetItem *table, int fields)
    {
        QVERIFY(menu(table, u"Design Table"_s));
        designer = qobject_cast<TableDesigner *>(tabs()->currentWidget());
        QVERIFY(designer);
        QTRY_COMPARE_WITH_TIMEOUT(designer->findChild<FieldsPage *>()->grid()->rowCount(), fields,
                                  serverWait);
    }

    // The table's data tab, once its `rows` have loaded.
    void openGrid(QTreeWidgetItem *table, int rows)
    {
        activate(table);
        viewer = qobject_cast<DataTableViewer *>(tabs()->currentWidget());
        QVERIFY(viewer);
        QTRY_COMPARE_WITH_TIMEOUT(gridModel()->rowCount(), rows, serverWait);
    }

    // Its check is one the rows break, so that a save fails.
    void addDesign(bool dirty)
    {
        openDesign(orders(), 2);
        if (QTest::currentTestFailed())
            return;
        QTableWidget *checks = designer->findChild<ChecksPage *>()->grid();
        QTRY_COMPARE_WITH_TIMEOUT(checks->rowCount(), 1, serverWait);
        settle();
        if (!dirty)
            return;
        designer->addCheck();
        checks->item(checks->rowCount() - 1, 1)->setText(u"id > 100"_s);
        QVERIFY(designer->isDirty());
    }

    void addQuery(bool dirty)
    {
        tree()->setCurrentItem(database);
        QVERIFY(QMetaObject::invokeMethod(window.get(), "handleNewQuery"));
        query = qobject_cast<QueryWidget *>(tabs()->currentWidget());
        QVERIFY(query);
        if (dirty)
            QTest::keyClicks(query->findChild<QPlainTextEdit *>(), u"SELECT 1"_s);
    }

    void addGridEdits(bool dirty)
    {
        openGrid(orders(), 2);
        if (QTest::currentTestFailed())
            return;
        settle();
        if (dirty)
            QVERIFY(gridModel()->setData(gridModel()->index(0, 1), u"edited"_s));
    }

    QAbstractItemModel *gridModel() const { return viewer->findChild<QTableView *>()->model(); }
    QPlainTextEdit *tableComment() const
    {
        return designer->findChild<QPlainTextEdit *>(u"tableCommentEditor"_s);
    }

    // The connection's statements wait for another session's locks (rows, a table) no longer
    // than `seconds` before they fail.
    void waitForLocksNoLongerThan(int seconds)
    {
        const StatusResult set =
            bridgeOf(connection)->runExclusiveSync([seconds](BridgeSession &session) {
                return session.update(
                    u"SET SESSION innodb_lock_wait_timeout = %1, lock_wait_timeout = %1"_s.arg(
                        seconds));
            });
        QVERIFY2(set.ok(), qPrintable(set.error));
    }

    // Closes the window, the page's tab or the connection while the page's save runs: the close
    // waits for it.
    void closeSaved(Close close, QWidget *page)
    {
        switch (close) {
        case Close::Window:
            QVERIFY(!closeAsTheWindowManagerDoes(window.get()));
            break;
        case Close::Tab:
            emit tabs()->tabCloseRequested(tabs()->indexOf(page));
            break;
        case Close::Disconnect:
            QVERIFY(menu(connection, u"Disconnect"_s));
            break;
        }
    }

    // The page of table customers whose save a test runs, with an edit to save: its data tab
    // with a note edited, or its design with the table's comment edited. Null when it did not
    // come.
    QWidget *editCustomers(SavedPage page)
    {
        QTreeWidgetItem *table = findTableItem(database, u"customers"_s);
        if (page == SavedPage::Grid) {
            openGrid(table, 2);
            if (QTest::currentTestFailed())
                return nullptr;
            settle();
            const bool edited = gridModel()->setData(gridModel()->index(0, 1), u"saved once"_s);
            return edited ? viewer.data() : nullptr;
        }
        openDesign(table, 2);
        if (QTest::currentTestFailed() || !tableComment())
            return nullptr;
        settle();
        tableComment()->setPlainText(u"after"_s);
        return designer->isDirty() ? designer.data() : nullptr;
    }

    // A query tab whose saved text runs until it is stopped; with `dirty` its text is then
    // edited, which marks its tab's title.
    void startQuery(bool dirty)
    {
        addQuery(false);
        if (QTest::currentTestFailed())
            return;
        query->setQueryText(tabStatement);
        QVERIFY(QMetaObject::invokeMethod(query, "runQuery"));
        QVERIFY(query->isStatementRunning());
        QTRY_VERIFY_WITH_TIMEOUT(
            serverRuns(bridgeOf(connection)->serverConnectionId(), tabStatementRuns), serverWait);
        if (dirty)
            QTest::keyClicks(query->findChild<QPlainTextEdit *>(), u" "_s);
        QCOMPARE(query->hasUnsavedChanges(), dirty);
    }

    DatabaseBridge *bridgeOf(QTreeWidgetItem *connectionItem) const
    {
        return window->getBridgeForItem(connectionItem);
    }

    // Execute SQL File on the database, with a script that runs until it is stopped.
    void startJob()
    {
        const QString script = folder.filePath(u"sleep.sql"_s);
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("DO SLEEP(600);\n");
        file.close();
        prompts->fileAnswers = {script};
        QVERIFY(menu(database, u"Execute SQL File..."_s));
        QCOMPARE(JobRunner::instance()->runningWorkTitles(), QStringList{u"Execute SQL File"_s});
    }

    QWidget *pageOf(Work work) const
    {
        switch (work) {
        case Work::Design:
            return designer;
        case Work::Query:
            return query;
        case Work::GridEdits:
            return viewer;
        case Work::Job:
            break;
        }
        return nullptr;
    }

    void add(Work work, bool dirty)
    {
        switch (work) {
        case Work::Design:
            return addDesign(dirty);
        case Work::Query:
            return addQuery(dirty);
        case Work::GridEdits:
            return addGridEdits(dirty);
        case Work::Job:
            return startJob();
        }
    }
};

QString questionOf(Work work)
{
    switch (work) {
    case Work::Design:
        return designQuestion;
    case Work::Query:
        return queryQuestion;
    case Work::GridEdits:
        return gridQuestion;
    case Work::Job:
        return jobQuestion;
    }
    return {};
}

} // namespace

class tst_WindowClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void closeAsksFirst_data();
    void closeAsksFirst();
    void quitGoesOnOnceTheDesignIsSaved();
    void closeAsksBeforeAStatementIsStopped_data();
    void closeAsksBeforeAStatementIsStopped();
    void closeStopsReadsButNotWrites_data();
    void closeStopsReadsButNotWrites();
    void closeCancelsARunningConnect();
    void closeWaitsForASaveUnderWay_data();
    void closeWaitsForASaveUnderWay();
    void closesWaitingForOneSaveEachGoOn_data();
    void closesWaitingForOneSaveEachGoOn();
    void aCloseWaitingForASaveMayStopIt_data();
    void aCloseWaitingForASaveMayStopIt();
    void aYesHoldsWhileTheCloseWaitsForASave_data();
    void aYesHoldsWhileTheCloseWaitsForASave();

private:
    bool createCountedCustomers();

    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_WindowClose::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
    m_db = std::make_unique<ScratchDatabase>("quit");
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec("CREATE TABLE orders (id INT PRIMARY KEY, note VARCHAR(20), CONSTRAINT "
                       "positive CHECK (id > 0)); INSERT INTO orders VALUES (1, 'a'), (2, 'b');"));
    QVERIFY(m_db->exec("CREATE TABLE held (id INT PRIMARY KEY, note VARCHAR(20)); INSERT INTO "
                       "held VALUES (1, 'a');"));
}

void tst_WindowClose::cleanup()
{
    // A job a row left running ends with its window.
    QTRY_COMPARE_WITH_TIMEOUT(JobRunner::instance()->runningJobCount(), 0, serverWait);
}

void tst_WindowClose::closeAsksFirst_data()
{
    QTest::addColumn<QList<Work>>("work"); // the job first, then the tabs in tab order
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<bool>("closes");

    using B = QMessageBox::StandardButton;
    const auto row = [](const char *name, QList<Work> work, QList<B> answers, bool closes) {
        QTest::newRow(name) << work << true << answers << closes;
    };
    row("design_cancel", {Work::Design}, {B::Cancel}, false);
    row("design_save_fails", {Work::Design}, {B::Save}, false);
    row("design_discard", {Work::Design}, {B::Discard}, true);
    row("query_cancel", {Work::Query}, {B::Cancel}, false);
    row("query_save_cancelled_in_file_chooser", {Work::Query}, {B::Save}, false);
    row("query_discard", {Work::Query}, {B::Discard}, true);
    row("grid_keep", {Work::GridEdits}, {B::No}, false);
    row("grid_discard", {Work::GridEdits}, {B::Yes}, true);
    row("job_keep_running", {Work::Job}, {B::No}, false);
    row("job_stop", {Work::Job}, {B::Yes}, true);
    const QList<Work> all{Work::Job, Work::Design, Work::Query, Work::GridEdits};
    row("all_kept_at_the_first_tab", all, {B::Yes, B::Cancel}, false);
    row("all_kept_at_the_last", all, {B::Yes, B::Discard, B::Discard, B::No}, false);
    row("all_discarded", all, {B::Yes, B::Discard, B::Discard, B::Yes}, true);
    QTest::newRow("clean_tabs_ask_nothing")
        << QList<Work>{Work::Design, Work::Query, Work::GridEdits} << false << QList<B>{} << true;
}

void tst_WindowClose::closeAsksFirst()
{
    QFETCH(QList<Work>, work);
    QFETCH(bool, dirty);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(bool, closes);

    Window w;
    QVERIFY(w.open(m_db->name()));
    for (const Work kind : work) {
        w.add(kind, dirty);
        if (QTest::currentTestFailed())
            return;
    }
    const QStringList titles = w.tabTitles();
    w.prompts->log.clear();
    w.prompts->questionAnswers = answers;
    w.prompts->fileAnswers = {QString()}; // a Save of the query is cancelled in its chooser

    QCOMPARE(closeAsTheWindowManagerDoes(w.window.get()), closes);
    if (w.designer && w.designer->isSaving())
        QTRY_VERIFY_WITH_TIMEOUT(!w.designer->isSaving(), serverWait);
    settle();

    QStringList asked;
    for (const Work kind : work)
        asked.append(questionOf(kind));
    asked = asked.mid(0, answers.size());
    QStringList logged = w.prompts->entries(u"warningQuestion"_s);
    logged += w.prompts->entries(u"question"_s);
    QCOMPARE(logged, asked);
    QCOMPARE(w.window->isVisible(), !closes);
    if (answers.contains(QMessageBox::Save)) {
        const QString failure = w.designer ? u"critical|Save Failed|"_s : u"getSaveFileName|"_s;
        QVERIFY2(w.prompts->log.last().startsWith(failure), qPrintable(w.prompts->log.last()));
    }
    // Nothing was saved or sent to the server.
    QCOMPARE(serverValue(u"SELECT note FROM %1.orders WHERE id = 1"_s.arg(m_db->quotedName())),
             u"a"_s);
    QCOMPARE(serverValue(u"SELECT COUNT(*) FROM information_schema.CHECK_CONSTRAINTS WHERE "
                         "CONSTRAINT_SCHEMA = '%1'"_s.arg(m_db->name())),
             u"1"_s);

    if (closes) {
        // The jobs were stopped as their Cancel stops them, long before their script ends.
        QTRY_COMPARE_WITH_TIMEOUT(JobRunner::instance()->runningJobCount(), 0, serverWait);
        return;
    }
    // Kept: every tab with its work as it was, the one asked about last on show, and the job
    // still running.
    QCOMPARE(w.tabTitles(), titles);
    if (QWidget *kept = w.pageOf(work.at(answers.size() - 1)))
        QCOMPARE(w.tabs()->currentWidget(), kept);
    if (w.designer)
        QVERIFY(w.designer->isDirty());
    if (w.query) {
        QVERIFY(w.query->hasUnsavedChanges());
        QCOMPARE(w.query->getQueryText(), u"SELECT 1"_s);
    }
    if (w.viewer) {
        QVERIFY(w.viewer->hasUnsavedChanges());
        QCOMPARE(w.gridModel()->index(0, 1).data().toString(), u"edited"_s);
    }
    if (work.contains(Work::Job)) {
        QCOMPARE(JobRunner::instance()->runningWorkTitles(), QStringList{u"Execute SQL File"_s});
    }
}

// A design saved on the way is saved before the program goes on: the next question, for a tab
// opened while the save ran too, comes once the save has succeeded, and then the window closes.
void tst_WindowClose::quitGoesOnOnceTheDesignIsSaved()
{
    Window w;
    QVERIFY(w.open(m_db->name()));
    w.addDesign(false);
    auto *comment = w.designer->findChild<QPlainTextEdit *>(u"tableCommentEditor"_s);
    QVERIFY(comment);
    comment->setPlainText(u"saved on the way out"_s);
    QVERIFY(w.designer->isDirty());

    // The save waits for the connection until the test lets it go.
    QSemaphore hold;
    QSemaphore held;
    DatabaseBridge *bridge = w.window->getBridgeForItem(w.connection);
    QFuture<void> busy = bridge->runExclusive([&](BridgeSession &) {
        held.release();
        hold.acquire();
    });
    bool letGo = false;
    const auto release = qScopeGuard([&] {
        if (!letGo)
            hold.release();
        busy.waitForFinished();
    });
    held.acquire();
    w.prompts->questionAnswers = {QMessageBox::Save, QMessageBox::Discard};
    QVERIFY(!closeAsTheWindowManagerDoes(w.window.get()));
    QVERIFY(w.designer->isSaving());
    QCOMPARE(w.prompts->entries(u"question"_s), QStringList{designQuestion});
    w.addQuery(true);

    letGo = true;
    hold.release();
    busy.waitForFinished();
    QTRY_VERIFY_WITH_TIMEOUT(!w.window->isVisible(), serverWait);
    QCOMPARE(w.prompts->entries(u"question"_s), (QStringList{designQuestion, queryQuestion}));
    QCOMPARE(serverValue(u"SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE "
                         "TABLE_SCHEMA = '%1' AND TABLE_NAME = 'orders'"_s.arg(m_db->name())),
             u"saved on the way out"_s);
}

// A query tab's statement still running is work the close asks about, named by its tab: No
// keeps it running on the server, Yes stops it there as the tab's Stop does, and only once the
// questions after it have passed.
void tst_WindowClose::closeAsksBeforeAStatementIsStopped_data()
{
    QTest::addColumn<bool>("job");
    QTest::addColumn<bool>("dirty"); // the tab's text
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<bool>("closes");

    using B = QMessageBox::StandardButton;
    QTest::newRow("keep_running") << false << false << QList<B>{B::No} << false;
    QTest::newRow("stop") << false << false << QList<B>{B::Yes} << true;
    QTest::newRow("stop_with_the_job") << true << false << QList<B>{B::Yes} << true;
    QTest::newRow("kept_at_the_unsaved_text")
        << true << true << QList<B>{B::Yes, B::Cancel} << false;
}

void tst_WindowClose::closeAsksBeforeAStatementIsStopped()
{
    QFETCH(bool, job);
    QFETCH(bool, dirty);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(bool, closes);

    Window w;
    QVERIFY(w.open(m_db->name()));
    if (job)
        w.startJob();
    w.startQuery(dirty);
    if (QTest::currentTestFailed())
        return;
    const qulonglong session = w.bridgeOf(w.connection)->serverConnectionId();
    const auto stopLeftovers = qScopeGuard([&w] {
        if (w.query)
            w.query->stopStatement();
    });
    QStringList running;
    if (job)
        running.append(u"Execute SQL File"_s);
    running.append(w.tabs()->tabText(w.tabs()->indexOf(w.query)));
    QCOMPARE(running.last(), dirty ? u"* Query 1"_s : u"Query 1"_s);
    running.last().remove(u"* "_s);
    w.prompts->log.clear();
    w.prompts->questionAnswers = answers;

    QCOMPARE(closeAsTheWindowManagerDoes(w.window.get()), closes);
    QStringList asked{runningQuestion(running)};
    if (dirty)
        asked.append(queryQuestion);
    QStringList logged = w.prompts->entries(u"warningQuestion"_s);
    logged += w.prompts->entries(u"question"_s);
    QCOMPARE(logged, asked);
    QCOMPARE(w.window->isVisible(), !closes);
    if (closes) {
        QTRY_VERIFY_WITH_TIMEOUT(!serverRuns(session, tabStatementRuns), serverWait);
        QTRY_COMPARE_WITH_TIMEOUT(JobRunner::instance()->runningJobCount(), 0, serverWait);
        return;
    }
    QVERIFY(w.query->isStatementRunning());
    QVERIFY(serverRuns(session, tabStatementRuns));
    QCOMPARE(JobRunner::instance()->runningWorkTitles(),
             job ? QStringList{u"Execute SQL File"_s} : QStringList());
}

// Closing asks nothing about the reads the tabs and the tree still run, and stops them on the
// server: a data tab's page read waiting for a table lock is gone long before the lock is
// released, also once its connection was closed. A grid's deletion waiting for the same lock is
// left to finish, and the row is gone from the server after the lock.
void tst_WindowClose::closeStopsReadsButNotWrites_data()
{
    QTest::addColumn<bool>("connectionClosed"); // that of the read, before the window is

    QTest::newRow("tab_open") << false;
    QTest::newRow("connection_closed") << true;
}

void tst_WindowClose::closeStopsReadsButNotWrites()
{
    QFETCH(bool, connectionClosed);

    QVERIFY(m_db->exec("REPLACE INTO held VALUES (1, 'a')"));
    Window w({TestProfiles::server("A"), TestProfiles::server("B")});
    QVERIFY(w.open(m_db->name()));
    w.openGrid(findTableItem(w.database, u"held"_s), 1);
    if (QTest::currentTestFailed())
        return;
    QTreeWidgetItem *readConnection = w.connect(u"B"_s, m_db->name());
    QVERIFY(readConnection);
    QTreeWidgetItem *readDatabase = w.openDatabase(readConnection, m_db->name());
    QVERIFY(readDatabase);

    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.executeScriptSync(u"LOCK TABLES held WRITE"_s, false));
    const auto unlock =
        qScopeGuard([&locker] { (void)locker.executeScriptSync(u"UNLOCK TABLES"_s, false); });
    const auto waitsForTheLock = [](qulonglong session) {
        return serverRuns(session, u"STATE = 'Waiting for table metadata lock'"_s);
    };
    const qulonglong writer = w.bridgeOf(w.connection)->serverConnectionId();
    w.prompts->questionAnswers = {QMessageBox::Yes};
    w.viewer->deleteRows({0});
    QTRY_VERIFY_WITH_TIMEOUT(waitsForTheLock(writer), serverWait);
    const qulonglong reader = w.bridgeOf(readConnection)->serverConnectionId();
    w.activate(findTableItem(readDatabase, u"held"_s));
    QTRY_VERIFY_WITH_TIMEOUT(waitsForTheLock(reader), serverWait);
    if (connectionClosed) {
        QVERIFY(w.window->closeConnectionTabs(readConnection));
        w.window->tearDownConnectionBridge(readConnection);
        // The closed connection's bridge goes on to wait for its read to end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    w.prompts->log.clear();

    QVERIFY(closeAsTheWindowManagerDoes(w.window.get()));
    // Neither the reads nor the deletion are asked about.
    QStringList logged = w.prompts->entries(u"warningQuestion"_s);
    logged += w.prompts->entries(u"question"_s);
    QCOMPARE(logged, QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(!serverRuns(reader, u"INFO IS NOT NULL"_s), serverWait);
    QVERIFY(waitsForTheLock(writer));
    QVERIFY(locker.executeScriptSync(u"UNLOCK TABLES"_s, false));
    QTRY_COMPARE_WITH_TIMEOUT(
        serverValue(u"SELECT COUNT(*) FROM %1.held"_s.arg(m_db->quotedName())), u"0"_s, serverWait);
}

// A connect that waits for a server that never answers ends when the window closes, instead of
// keeping the program for the connect timeout.
void tst_WindowClose::closeCancelsARunningConnect()
{
    DatabaseBridge::setConnectTimeout(600);
    const auto restore = qScopeGuard([] { DatabaseBridge::setConnectTimeout(10); });
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ConnectionInfo info = TestProfiles::server("silent");
    info.port = silent.serverPort();
    Window w({info});
    w.activate(w.item(u"silent"_s));
    QVERIFY(silent.waitForNewConnection(serverWait));
    QTcpSocket *accepted = silent.nextPendingConnection();

    QVERIFY(closeAsTheWindowManagerDoes(w.window.get()));
    QVERIFY(accepted->state() == QAbstractSocket::UnconnectedState ||
            accepted->waitForDisconnected(serverWait));
}

// A grid's Apply Changes or a design's save held by another session's row lock is no unsaved
// work any more: closing the window, the tab or the connection asks nothing about it, but waits
// with the window shown and says so; a second close meanwhile starts nothing new. Once the lock
// goes, the save is written once and the close goes on; when the save times out, the close
// stops there with the save's error shown and the edits kept.
// Each update of a customer counts in `saves`.
bool tst_WindowClose::createCountedCustomers()
{
    return m_db->exec("CREATE OR REPLACE TABLE customers (id INT PRIMARY KEY, note VARCHAR(20)) "
                      "COMMENT 'before'; INSERT INTO customers VALUES (1, 'a'), (2, 'b'); "
                      "CREATE OR REPLACE TABLE saves (n INT); INSERT INTO saves VALUES (0); "
                      "CREATE TRIGGER counted AFTER UPDATE ON customers FOR EACH ROW UPDATE "
                      "saves SET n = n + 1;");
}

void tst_WindowClose::closeWaitsForASaveUnderWay_data()
{
    QTest::addColumn<SavedPage>("page");
    QTest::addColumn<Close>("close");
    QTest::addColumn<bool>("released"); // the lock, else the save times out

    for (const auto &[pageName, page] :
         {std::pair{"grid", SavedPage::Grid}, std::pair{"design", SavedPage::Design}}) {
        for (const auto &[closeName, close] :
             {std::pair{"window", Close::Window}, std::pair{"tab", Close::Tab},
              std::pair{"disconnect", Close::Disconnect}}) {
            QTest::addRow("%s_%s_saved", pageName, closeName) << page << close << true;
            QTest::addRow("%s_%s_timed_out", pageName, closeName) << page << close << false;
        }
    }
}

void tst_WindowClose::closeWaitsForASaveUnderWay()
{
    QFETCH(SavedPage, page);
    QFETCH(Close, close);
    QFETCH(bool, released);

    QVERIFY(createCountedCustomers());
    const QString customers = u"%1.customers"_s.arg(m_db->quotedName());
    const QString tableComment =
        u"SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE "
        "TABLE_SCHEMA = '%1' AND TABLE_NAME = 'customers'"_s.arg(m_db->name());
    Window w;
    QVERIFY(w.open(m_db->name()));
    const QPointer<QWidget> saved = w.editCustomers(page);
    QVERIFY(saved);
    QPlainTextEdit *comment = page == SavedPage::Design ? w.tableComment() : nullptr;

    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.startTransaction());
    QVERIFY(locker.executeScriptSync(u"SELECT * FROM customers WHERE id = 1 FOR UPDATE"_s, false));
    const auto unlock = qScopeGuard([&locker] { (void)locker.rollback(); });
    if (!released)
        w.waitForLocksNoLongerThan(2);
    const auto closeIt = [&] {
        w.closeSaved(close, saved);
    };
    const auto asked = [&w] {
        return w.prompts->entries(u"warningQuestion"_s) + w.prompts->entries(u"question"_s);
    };
    const QString waiting = u"Waiting for the save of 'customers' to finish\u2026"_s;

    // The save runs from here until the lock goes, the close is done at once.
    if (page == SavedPage::Grid)
        w.viewer->submitChanges();
    else
        w.designer->saveChanges();
    QVERIFY(page == SavedPage::Grid ? w.viewer->isSaving() : w.designer->isSaving());
    w.prompts->log.clear();
    closeIt();
    closeIt();
    QCOMPARE(asked(), QStringList());
    QVERIFY(w.window->isVisible());
    QVERIFY(w.tabs()->indexOf(saved) >= 0);
    QCOMPARE(w.waitStatus(), waiting);
    QVERIFY(w.bridgeOf(w.connection));

    if (released) {
        QTRY_VERIFY_WITH_TIMEOUT(serverRuns(w.bridgeOf(w.connection)->serverConnectionId(),
                                            u"(INFO LIKE 'UPDATE%' OR INFO LIKE 'ALTER%')"_s),
                                 serverWait);
        QVERIFY(locker.commit());
        switch (close) {
        case Close::Window:
            QTRY_VERIFY_WITH_TIMEOUT(!w.window->isVisible(), serverWait);
            break;
        case Close::Tab:
            QTRY_VERIFY_WITH_TIMEOUT(!saved, serverWait);
            break;
        case Close::Disconnect:
            QTRY_COMPARE_WITH_TIMEOUT(w.status(), u"Disconnected."_s, serverWait);
            QVERIFY(!w.window->getBridgeForItem(w.connection));
            break;
        }
        QCOMPARE(asked(), QStringList());
        QCOMPARE(w.waitStatus(), QString());
        if (page == SavedPage::Grid) {
            QCOMPARE(serverValue(u"SELECT note FROM %1 WHERE id = 1"_s.arg(customers)),
                     u"saved once"_s);
            QCOMPARE(serverValue(u"SELECT n FROM %1.saves"_s.arg(m_db->quotedName())), u"1"_s);
        } else {
            QCOMPARE(serverValue(tableComment), u"after"_s);
        }
        return;
    }

    const QString failure = page == SavedPage::Grid ? u"Save Error|"_s : u"Save Failed|"_s;
    QTRY_COMPARE_WITH_TIMEOUT(w.prompts->entries(u"critical"_s).size(), 1, serverWait);
    const QString shown = w.prompts->entries(u"critical"_s).first();
    QVERIFY2(shown.startsWith(failure) && shown.contains(u"Lock wait timeout exceeded"_s),
             qPrintable(shown));
    settle();
    QCOMPARE(asked(), QStringList());
    QVERIFY(w.window->isVisible());
    QVERIFY(w.tabs()->indexOf(saved) >= 0);
    QVERIFY(w.bridgeOf(w.connection));
    QCOMPARE(w.waitStatus(), QString());
    if (page == SavedPage::Grid) {
        QVERIFY(w.viewer->hasUnsavedChanges());
        QCOMPARE(w.gridModel()->index(0, 1).data().toString(), u"saved once"_s);
        QCOMPARE(serverValue(u"SELECT note FROM %1 WHERE id = 1"_s.arg(customers)), u"a"_s);
        QCOMPARE(serverValue(u"SELECT n FROM %1.saves"_s.arg(m_db->quotedName())), u"0"_s);
    } else {
        QVERIFY(w.designer->isDirty());
        QCOMPARE(comment->toPlainText(), u"after"_s);
        QCOMPARE(serverValue(tableComment), u"before"_s);
    }
}

enum class SaveEnd { Saved, TimedOut, ConnectionDeleted };

// Close All and Disconnect both wait for a grid's save held by a row lock, in either order;
// each again meanwhile starts nothing new. The wait stays on the status bar while menus pass
// over it, and an action that cannot wait is refused with a line that goes with the save. Once
// the save has succeeded both go on: the tabs close (the other tab's edits asked about once)
// and the connection closes. A failed save stops both with its error shown once; a connection
// deleted meanwhile stops both (its save still ends on the server), and nothing of it is used
// afterwards.
void tst_WindowClose::closesWaitingForOneSaveEachGoOn_data()
{
    QTest::addColumn<bool>("closeAllFirst");
    QTest::addColumn<SaveEnd>("end");

    QTest::newRow("close_all_then_disconnect") << true << SaveEnd::Saved;
    QTest::newRow("disconnect_then_close_all") << false << SaveEnd::Saved;
    QTest::newRow("save_timed_out") << true << SaveEnd::TimedOut;
    QTest::newRow("connection_deleted") << true << SaveEnd::ConnectionDeleted;
}

void tst_WindowClose::closesWaitingForOneSaveEachGoOn()
{
    QFETCH(bool, closeAllFirst);
    QFETCH(SaveEnd, end);

    QVERIFY(createCountedCustomers());
    const QString customers = u"%1.customers"_s.arg(m_db->quotedName());
    Window w;
    QVERIFY(w.open(m_db->name()));
    w.openGrid(findTableItem(w.database, u"customers"_s), 2);
    if (QTest::currentTestFailed())
        return;
    const QPointer<DataTableViewer> saving = w.viewer;
    w.addGridEdits(true);
    if (QTest::currentTestFailed())
        return;
    const QPointer<DataTableViewer> edited = w.viewer;
    settle();
    w.viewer = saving;
    QVERIFY(w.gridModel()->setData(w.gridModel()->index(0, 1), u"saved once"_s));

    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.startTransaction());
    QVERIFY(locker.executeScriptSync(u"SELECT * FROM customers WHERE id = 1 FOR UPDATE"_s, false));
    const auto unlock = qScopeGuard([&locker] { (void)locker.rollback(); });
    if (end == SaveEnd::TimedOut)
        w.waitForLocksNoLongerThan(2);
    const auto closeAll = [&w] {
        QTabBar *bar = w.tabs()->tabBar();
        w.prompts->menuChoices = {u"Close All"_s};
        emit bar->customContextMenuRequested(bar->tabRect(0).center());
    };
    const auto disconnect = [&w] {
        QVERIFY(w.menu(w.connection, u"Disconnect"_s));
    };
    const auto asked = [&w] {
        return w.prompts->entries(u"question"_s);
    };
    const QString waiting = u"Waiting for the save of 'customers' to finish\u2026"_s;
    const QString refusal =
        u"The save of 'customers' is still running; try again when it is done."_s;
    const QString deleteQuestion =
        u"Delete Connection|Are you sure you want to delete connection 'A'?"_s;

    const int tabCount = w.tabs()->count(); // with the database page
    saving->submitChanges();
    QVERIFY(saving->isSaving());
    w.prompts->log.clear();
    w.prompts->questionAnswers = {QMessageBox::Yes, QMessageBox::Yes};
    for (int round = 0; round < 2; ++round) {
        closeAllFirst ? closeAll() : disconnect();
        closeAllFirst ? disconnect() : closeAll();
    }
    QCOMPARE(asked(), QStringList());
    QCOMPARE(w.tabs()->count(), tabCount);
    QCOMPARE(w.waitStatus(), waiting);

    // The pointer passes over a menu entry.
    QStatusTipEvent tip{QString()};
    QCoreApplication::sendEvent(w.window.get(), &tip);
    QCOMPARE(w.status(), QString());
    QCOMPARE(w.waitStatus(), waiting);
    if (closeAllFirst && end == SaveEnd::Saved) {
        const QString folder = screenshotFolder();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(w.window->grab().save(folder + u"/save-wait-status.png"_s));
    }

    QVERIFY(w.menu(w.connection, u"Delete Connection"_s));
    QCOMPARE(asked(), QStringList{deleteQuestion});
    QCOMPARE(w.status(), refusal);
    QCOMPARE(w.tabs()->count(), tabCount);
    QVERIFY(w.bridgeOf(w.connection));

    if (end == SaveEnd::ConnectionDeleted) {
        QTreeWidgetItem *connection = std::exchange(w.connection, nullptr);
        w.window->deleteConnectionItem(connection);
        QCOMPARE(w.tabs()->count(), 0);
        QCOMPARE(w.waitStatus(), QString());
        (void)locker.rollback();
        QTRY_VERIFY_WITH_TIMEOUT(!saving, serverWait);
        settle();
        QVERIFY(!w.item(u"A"_s));
        QVERIFY(w.status() != u"Disconnected."_s);
        QCOMPARE(asked(), QStringList{deleteQuestion});
        // A write under way finishes on the connection that was let go.
        QTRY_COMPARE_WITH_TIMEOUT(serverValue(u"SELECT n FROM %1.saves"_s.arg(m_db->quotedName())),
                                  u"1"_s, serverWait);
        return;
    }
    if (end == SaveEnd::TimedOut) {
        QTRY_COMPARE_WITH_TIMEOUT(w.prompts->entries(u"critical"_s).size(), 1, serverWait);
        QVERIFY(w.prompts->entries(u"critical"_s).first().startsWith(u"Save Error|"_s));
        settle();
        QCOMPARE(w.prompts->entries(u"critical"_s).size(), 1);
        QCOMPARE(asked(), QStringList{deleteQuestion});
        QCOMPARE(w.tabs()->count(), tabCount);
        QVERIFY(saving->hasUnsavedChanges());
        QVERIFY(edited->hasUnsavedChanges());
        QVERIFY(w.bridgeOf(w.connection));
        QCOMPARE(w.waitStatus(), QString());
        QVERIFY(w.status() != refusal);
        QCOMPARE(serverValue(u"SELECT note FROM %1 WHERE id = 1"_s.arg(customers)), u"a"_s);
        return;
    }

    QTRY_VERIFY_WITH_TIMEOUT(
        serverRuns(w.bridgeOf(w.connection)->serverConnectionId(), u"INFO LIKE 'UPDATE%'"_s),
        serverWait);
    QVERIFY(locker.commit());
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), u"Disconnected."_s, serverWait);
    QVERIFY(!w.bridgeOf(w.connection));
    QCOMPARE(w.tabs()->count(), 0);
    QCOMPARE(asked(), (QStringList{deleteQuestion, gridQuestion}));
    QCOMPARE(w.waitStatus(), QString());
    QCOMPARE(serverValue(u"SELECT note FROM %1 WHERE id = 1"_s.arg(customers)), u"saved once"_s);
    QCOMPARE(serverValue(u"SELECT n FROM %1.saves"_s.arg(m_db->quotedName())), u"1"_s);
}

void tst_WindowClose::aCloseWaitingForASaveMayStopIt_data()
{
    QTest::addColumn<SavedPage>("page");
    QTest::addColumn<Close>("close");
    QTest::addColumn<QString>("notDone"); // what the status bar says of the close
    // The program's session ended while it was idle, so the save's first read opened a new one.
    QTest::addColumn<bool>("reopened");

    for (const auto &[pageName, page] :
         {std::pair{"grid", SavedPage::Grid}, std::pair{"design", SavedPage::Design}}) {
        QTest::addRow("%s_window", pageName) << page << Close::Window << u"Not quitting"_s << false;
        QTest::addRow("%s_tab", pageName) << page << Close::Tab << u"Not closed"_s << false;
        QTest::addRow("%s_disconnect", pageName)
            << page << Close::Disconnect << u"Not disconnected"_s << false;
        QTest::addRow("%s_tab_in_a_new_session", pageName)
            << page << Close::Tab << u"Not closed"_s << true;
    }
}

// A close that waits for a save held by another session's lock offers to stop it beside what it
// waits for on the status bar. Stop Save stops it on the server as its tab's Stop does: the
// table is as it was, the tab keeps the edits and says the save was stopped, and the close does
// not go on and says why. Nothing of the save reaches the table once the lock goes.
void tst_WindowClose::aCloseWaitingForASaveMayStopIt()
{
    QFETCH(SavedPage, page);
    QFETCH(Close, close);
    QFETCH(QString, notDone);
    QFETCH(bool, reopened);

    QVERIFY(createCountedCustomers());
    const QString customers = u"%1.customers"_s.arg(m_db->quotedName());
    const QString createTable = u"SHOW CREATE TABLE %1"_s.arg(customers);
    const auto tableAsCreated = [&createTable] {
        DatabaseBridge bridge;
        return TestDatabase::connect(bridge)
                   ? bridge.executeNativeQuerySync(createTable).rows.value(0).value(1).toString()
                   : QString();
    };
    const QString before = tableAsCreated();
    QVERIFY(before.contains(u"COMMENT='before'"_s));
    Window w;
    QVERIFY(w.open(m_db->name()));
    const QPointer<QWidget> saved = w.editCustomers(page);
    QVERIFY(saved);
    QPlainTextEdit *comment = page == SavedPage::Design ? w.tableComment() : nullptr;
    const ServerQueryLog log;
    QVERIFY(log.isValid());
    DatabaseBridge *bridge = w.bridgeOf(w.connection);
    qulonglong session = bridge->serverConnectionId();
    SaveBlockade lock(SaveBlockade::Holds::Lock, *bridge, m_db->name(), lockFirstCustomer);
    QVERIFY(lock.isValid());
    if (reopened)
        QVERIFY(TestDatabase::endSession(lock.otherSession(), session));

    if (page == SavedPage::Grid)
        w.viewer->submitChanges();
    else
        w.designer->saveChanges();
    const QString saving = u"(INFO LIKE 'UPDATE%' OR INFO LIKE 'ALTER%')"_s;
    QTRY_VERIFY_WITH_TIMEOUT(serverRuns(bridge->serverConnectionId(), saving), serverWait);
    QCOMPARE(bridge->serverConnectionId() != session, reopened);
    session = bridge->serverConnectionId();
    w.prompts->log.clear();
    w.closeSaved(close, saved);
    QCOMPARE(w.waitStatus(), u"Waiting for the save of 'customers' to finish\u2026"_s);
    QCOMPARE(w.prompts->entries(u"question"_s), QStringList());
    w.prompts->log.clear();
    auto *stop = w.window->statusBar()->findChild<QPushButton *>(u"saveWaitStopButton"_s);
    QVERIFY(stop && stop->isVisible());
    if (close == Close::Window) {
        // The saved tab as it is drawn while it waits, with its own Stop.
        QVERIFY(QTest::qWaitFor([&] {
            return page == SavedPage::Grid || !w.designer->findChild<FieldsPage *>()->isEnabled();
        }));
        const QString folder = screenshotFolder();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(w.window->grab().save(
            folder +
            u"/save-wait-stop-%1.png"_s.arg(page == SavedPage::Grid ? u"grid"_s : u"design"_s)));
    }

    QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(w.prompts->log.size() == 1,
                              "the stop did not reach the save's statement, which still waits: "
                              "only a hang breaks this",
                              serverWait);
    QVERIFY2(w.prompts->log.first().startsWith(u"information|Save Stopped|The save was stopped "
                                               "before"_s),
             qPrintable(w.prompts->log.first()));
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), notDone + u": the save of 'customers' was stopped."_s,
                              serverWait);
    QCOMPARE(w.waitStatus(), QString());
    QVERIFY(!stop->isVisible());
    QVERIFY(w.window->isVisible());
    QVERIFY(w.tabs()->indexOf(saved) >= 0);
    QVERIFY(w.bridgeOf(w.connection));
    if (page == SavedPage::Grid) {
        QVERIFY(!w.viewer->isSaving());
        QVERIFY(w.viewer->hasUnsavedChanges());
        QCOMPARE(w.gridModel()->index(0, 1).data().toString(), u"saved once"_s);
    } else {
        QVERIFY(!w.designer->isSaving());
        QVERIFY(w.designer->isDirty());
        QCOMPARE(comment->toPlainText(), u"after"_s);
    }

    lock.release();
    settle();
    QCOMPARE(tableAsCreated(), before);
    QCOMPARE(serverValue(u"SELECT note FROM %1 WHERE id = 1"_s.arg(customers)), u"a"_s);
    QCOMPARE(serverValue(u"SELECT n FROM %1.saves"_s.arg(m_db->quotedName())), u"0"_s);
    // The statement the stop ended went once, and nothing of the save was committed.
    const QStringList sent = log.statementsOf(session);
    QCOMPARE(sent.filter(QRegularExpression(u"^(UPDATE|ALTER) "_s)).size(), 1);
    QVERIFY2(!sent.contains(u"COMMIT"_s), qPrintable(sent.join(u'\n')));
}

void tst_WindowClose::aYesHoldsWhileTheCloseWaitsForASave_data()
{
    QTest::addColumn<Close>("close");
    QTest::addColumn<bool>("saved"); // the save succeeds, else it times out

    QTest::newRow("disconnect_saved") << Close::Disconnect << true;
    QTest::newRow("disconnect_failed") << Close::Disconnect << false;
    QTest::newRow("quit_saved") << Close::Window << true;
    QTest::newRow("quit_failed") << Close::Window << false;
}

// A grid's save waits for a row lock and holds the connection; a query tab's UPDATE waits behind
// it. The close names the UPDATE, Yes stops it, and the close waits for the save: the UPDATE
// stays withdrawn, and its tab says it was not sent, whether the save then succeeds (the close
// goes on) or fails (the close does not, and says why). The general log never shows it.
void tst_WindowClose::aYesHoldsWhileTheCloseWaitsForASave()
{
    QFETCH(Close, close);
    QFETCH(bool, saved);

    QVERIFY(createCountedCustomers());
    const QString customers = u"%1.customers"_s.arg(m_db->quotedName());
    const QString update = u"UPDATE customers SET note = 'from the query' WHERE id = 2"_s;
    const ServerQueryLog log;
    QVERIFY(log.isValid());
    Window w;
    QVERIFY(w.open(m_db->name()));
    w.openGrid(findTableItem(w.database, u"customers"_s), 2);
    if (QTest::currentTestFailed())
        return;
    settle();
    QVERIFY(w.gridModel()->setData(w.gridModel()->index(0, 1), u"saved once"_s));
    const qulonglong session = w.bridgeOf(w.connection)->serverConnectionId();
    SaveBlockade lock(SaveBlockade::Holds::Lock, *w.bridgeOf(w.connection), m_db->name(),
                      lockFirstCustomer);
    QVERIFY(lock.isValid());
    if (!saved)
        w.waitForLocksNoLongerThan(3);
    w.viewer->submitChanges();
    QTRY_VERIFY_WITH_TIMEOUT(serverRuns(session, u"INFO LIKE 'UPDATE%'"_s), serverWait);
    w.addQuery(false);
    if (QTest::currentTestFailed())
        return;
    QTest::keyClicks(w.query->findChild<QPlainTextEdit *>(), update);
    QVERIFY(QMetaObject::invokeMethod(w.query, "runQuery"));
    QVERIFY(w.query->isStatementRunning());
    w.prompts->log.clear();
    w.prompts->questionAnswers = {QMessageBox::Yes, QMessageBox::Discard};

    if (close == Close::Window)
        QVERIFY(!closeAsTheWindowManagerDoes(w.window.get()));
    else
        QVERIFY(w.menu(w.connection, u"Disconnect"_s));
    const QString stops = close == Close::Window ? u"quitting"_s : u"disconnecting"_s;
    const QString goOn = close == Close::Window ? u"Quit"_s : u"Disconnect"_s;
    QCOMPARE(w.prompts->entries(u"warningQuestion"_s),
             QStringList{u"Running Jobs|A job is still running; %1 stops it:\n\nQuery 1\n\n%2 "
                         "anyway?"_s.arg(stops, goOn)});
    QCOMPARE(w.waitStatus(), u"Waiting for the save of 'customers' to finish\u2026"_s);
    // Stopped at once, though the close waits: the tab says its statement was not sent.
    QVERIFY(!w.query->isStatementRunning());
    const auto said = [&w](const QString &text) {
        for (QTreeWidget *list : w.query->findChildren<QTreeWidget *>()) {
            for (QTreeWidgetItemIterator it(list); *it; ++it) {
                for (int column = 0; column < (*it)->columnCount(); ++column) {
                    if ((*it)->text(column).contains(text))
                        return true;
                }
            }
        }
        return false;
    };
    QVERIFY(said(u"it was not sent"_s));

    if (saved) {
        lock.release();
        if (close == Close::Window) {
            QTRY_VERIFY_WITH_TIMEOUT(!w.window->isVisible(), serverWait);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(w.status(), u"Disconnected."_s, serverWait);
            QVERIFY(!w.bridgeOf(w.connection));
        }
        QCOMPARE(w.prompts->entries(u"question"_s),
                 QStringList{u"Unsaved Query|You have unsaved changes in your query.\nDo you want "
                             "to save them?"_s});
        QCOMPARE(serverValue(u"SELECT note FROM %1 WHERE id = 1"_s.arg(customers)),
                 u"saved once"_s);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(w.prompts->entries(u"critical"_s).size(), 1, serverWait);
        QVERIFY(w.prompts->entries(u"critical"_s).first().startsWith(u"Save Error|"_s));
        QTRY_COMPARE_WITH_TIMEOUT(
            w.status(),
            (close == Close::Window ? u"Not quitting"_s : u"Not disconnected"_s) +
                u": the save of 'customers' failed."_s,
            serverWait);
        QVERIFY(w.window->isVisible());
        QVERIFY(w.bridgeOf(w.connection));
        QVERIFY(w.tabs()->indexOf(w.query) >= 0);
        QVERIFY(!w.query->isStatementRunning());
        QCOMPARE(w.prompts->entries(u"question"_s), QStringList());
    }
    settle();
    QCOMPARE(serverValue(u"SELECT note FROM %1 WHERE id = 2"_s.arg(customers)), u"b"_s);
    const QStringList sent = log.statementsOf(session);
    QVERIFY2(!sent.contains(update), qPrintable(sent.join(u'\n')));
}

QTEST_MAIN(tst_WindowClose)
#include "tst_WindowClose.moc"
