#include "DatabaseBridge.h"
#include "MainWindow.h"
#include "QueryExecution.h"
#include "QueryWidget.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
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
// started outlives the tab, its connection or the window. The server's process list is the judge.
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
    QPointer<QueryWidget> query;

    // A query tab on the database whose count of its first page runs.
    void startCount(const QString &db)
    {
        connection = connect(u"A"_s, db);
        QTreeWidgetItem *database = connection ? openDatabase(connection, db) : nullptr;
        QVERIFY(database);
        tree()->setCurrentItem(database);
        QVERIFY(QMetaObject::invokeMethod(window.get(), "handleNewQuery"));
        query = qobject_cast<QueryWidget *>(tabs()->currentWidget());
        QVERIFY(query);
        query->setQueryText(slowlyCounted);
        QSignalSpy finished(query->findChild<QueryExecution *>(),
                            &QueryExecution::statementFinished);
        QVERIFY(QMetaObject::invokeMethod(query, "runQuery"));
        QVERIFY(finished.wait(serverWait));
    }

    void close(Road road) { QVERIFY(TestWindow::close(road, query, connection)); }

    // Whether the road has closed what it closes: the tab, the connection or the window.
    bool closed(Road road) const { return hasClosed(road, query, u"A"_s); }
};

} // namespace

class tst_QueryCountRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closingEndsTheCount_data();
    void closingEndsTheCount();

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
                       "WHERE SLEEP(IF(id = 201, 60, 0)) = 0"));
}

void tst_QueryCountRoads::closingEndsTheCount_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QStringList>("asked");

    QTest::newRow("close_button") << Road::CloseButton << QStringList();
    QTest::newRow("close_all") << Road::CloseAll << QStringList();
    QTest::newRow("disconnect") << Road::Disconnect << QStringList();
    QTest::newRow("delete_connection") << Road::DeleteConnection << QStringList{deleteQuestion};
    // The count is no statement of the user's: quitting names no running work.
    QTest::newRow("quit") << Road::Quit << QStringList();
}

void tst_QueryCountRoads::closingEndsTheCount()
{
    QFETCH(Road, road);
    QFETCH(QStringList, asked);

    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    Window w;
    // Before the window goes, which waits for the work on its connections.
    const auto endLeftovers = qScopeGuard([&observer] {
        while (const qulonglong session = TestDatabase::sessionRunning(observer, countMarker))
            static_cast<void>(observer.executeNativeQuerySync(u"KILL QUERY %1"_s.arg(session)));
    });
    w.startCount(m_db->name());
    if (QTest::currentTestFailed())
        return;
    const qulonglong session = w.window->getBridgeForItem(w.connection)->serverConnectionId();
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, countMarker), session,
                              serverWait);
    w.prompts->log.clear();
    if (road == Road::DeleteConnection)
        w.prompts->questionAnswers = {QMessageBox::Yes};

    w.close(road);
    QTRY_VERIFY_WITH_TIMEOUT(w.closed(road), serverWait);
    QStringList logged = w.prompts->entries(u"warningQuestion"_s);
    logged += w.prompts->entries(u"question"_s);
    QCOMPARE(logged, asked);
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, countMarker), 0ULL, 10000);
}

QTEST_MAIN(tst_QueryCountRoads)
#include "tst_QueryCountRoads.moc"
