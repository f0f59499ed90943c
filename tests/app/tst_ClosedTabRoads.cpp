#include "DatabaseBridge.h"
#include "HoldingProxy.h"
#include "MainWindow.h"
#include "PrivateServer.h"
#include "QueryWidget.h"
#include "ScreenshotFolder.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"
#include "TestWindow.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

// A query tab's text runs on the server when a road closes the tab: its close button, the tab
// menu's Close All, the connection's Disconnect or Delete Connection, each answered Yes to stopping
// it. The stop goes on until the server has answered the statement, also while the server does
// not answer for a while; when the text ran anyway, in full or in part, a notice names the closed
// tab and what ran, and when nothing of it ran, nothing is said. The server's process list, its
// general log and the rows are the judges, on a server of the test's own that it holds still
// (PrivateServer), reached directly or through a proxy that can hold back the stop's own
// connection (HoldingProxy).
namespace {

using Road = TestWindow::CloseRoad;

// What the server does with the closed tab's text.
enum class Case {
    Stopped,       // its first statement waits for a row another session holds: the stop ends it
    StoppedInPart, // its first statement ran, its second waits for the row: the stop ends that
    ServerPaused,  // as Stopped, while the server answers nothing for longer than a try of the stop
    RanInFull,     // the stop cannot reach the server (its connection is held) until the text ends
    Withheld,      // it waits for the connection behind another tab's statement, and is never sent
};

const QString kText =
    u"UPDATE small SET v = v + 1 WHERE id = 3; UPDATE small SET v = v + 1 WHERE id = 4"_s;
const QString kSlowText = kText + u" AND SLEEP(2) = 0"_s;
// Seen in the process list while the text runs.
const QString kRunning = u"small SET v"_s;
// Another tab's statement, which waits for row 3 and holds the connection meanwhile.
const QString kHolder = u"SELECT v AS holds_the_connection FROM small WHERE id = 3 FOR UPDATE"_s;

const QString kNoticeTitle = u"Closed Query Tab"_s;

struct Window : TestWindow
{
    explicit Window(ConnectionInfo profile)
        : TestWindow({named(std::move(profile))}, {}, Shown::Yes,
                     std::make_unique<ScriptedAppPrompts>())
    {}

    static ConnectionInfo named(ConnectionInfo profile)
    {
        profile.displayName = u"A"_s;
        return profile;
    }

    QTreeWidgetItem *connectionItem = nullptr;
    QTreeWidgetItem *database = nullptr;

    void open(const QString &db)
    {
        connectionItem = connect(u"A"_s, db);
        database = connectionItem ? openDatabase(connectionItem, db) : nullptr;
        QVERIFY(database);
    }

    // A new query tab on the database that runs `text`, saved (so that closing it asks nothing
    // about its text).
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

    DatabaseBridge *bridge() const { return window->getBridgeForItem(connectionItem); }
};

// A row's value, read by the test's own connection.
int valueOf(DatabaseBridge &observer, const QString &db, int id)
{
    return observer.executeScalar(u"SELECT v FROM `%1`.small WHERE id = %2"_s.arg(db).arg(id))
        .toInt();
}

QString notice(const QString &tab, const QString &lead, const QString &text, const QString &ran)
{
    return u"%1|The tab '%2' was closed, but %3:\n\n%4\n\n%5"_s.arg(kNoticeTitle, tab, lead, text,
                                                                    ran);
}

// Prompts that show the notice as the program's own box and take a picture of the window with
// it, for review by eye.
class PictureOfTheNotice final : public ScriptedPrompts
{
public:
    QString path;
    bool saved = false;

    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        ScriptedPrompts::warning(parent, title, text);
        QWidget *window = parent->window();
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, window);
        box.setTextFormat(Qt::PlainText);
        box.show();
        if (!QTest::qWaitForWindowExposed(&box))
            return;
        QPixmap shot = window->grab();
        QPainter painter(&shot);
        painter.drawPixmap(box.geometry().topLeft() - window->geometry().topLeft(), box.grab());
        painter.end();
        saved = shot.save(path);
    }
};

} // namespace

Q_DECLARE_METATYPE(Case)

class tst_ClosedTabRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closedTabsStatementEndsOrIsTold_data();
    void closedTabsStatementEndsOrIsTold();
    void pictureOfTheNotice();

private:
    std::unique_ptr<PrivateServer> m_server;
    std::unique_ptr<ScratchDatabase> m_db;
    unsigned int m_connectTimeout = 0;
};

void tst_ClosedTabRoads::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(u"VadrelTeam"_s);
    QCoreApplication::setApplicationName(u"Vadrel"_s);
    // Held still here, so of its own: other programs use the shared ones.
    m_server = std::make_unique<PrivateServer>();
    QVERIFY(m_server->isValid());
    m_server->useForTests();
    m_db = std::make_unique<ScratchDatabase>(u"closedtab"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec(u"CREATE TABLE small (id INT PRIMARY KEY, v INT) ENGINE=InnoDB"_s));
    m_connectTimeout = DatabaseBridge::connectTimeout();
}

void tst_ClosedTabRoads::closedTabsStatementEndsOrIsTold_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<Case>("what");

    const QList<std::pair<const char *, Road>> roads = {
        {"close_button", Road::CloseButton},
        {"close_all", Road::CloseAll},
        {"disconnect", Road::Disconnect},
        {"delete_connection", Road::DeleteConnection}};
    const QList<std::pair<const char *, Case>> cases = {{"stopped", Case::Stopped},
                                                        {"stopped_in_part", Case::StoppedInPart},
                                                        {"server_paused", Case::ServerPaused},
                                                        {"ran_in_full", Case::RanInFull},
                                                        {"withheld", Case::Withheld}};
    for (const auto &[roadName, road] : roads) {
        for (const auto &[caseName, what] : cases)
            QTest::addRow("%s_%s", roadName, caseName) << road << what;
    }
}

void tst_ClosedTabRoads::closedTabsStatementEndsOrIsTold()
{
    QFETCH(Road, road);
    QFETCH(Case, what);

    const QString db = m_db->name();
    QVERIFY(m_db->exec(u"REPLACE INTO small VALUES (3, 31), (4, 41)"_s));
    ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, db));
    HoldingProxy proxy;
    QVERIFY(proxy.isValid());
    Window w(what == Case::RanInFull ? proxy.connectionInfo() : TestDatabase::connectionInfo());
    // Whatever a failed check left: the server answers again, and the window's work can end.
    const auto cleanUp = qScopeGuard([&] {
        m_server->thaw();
        DatabaseBridge::setConnectTimeout(m_connectTimeout);
        proxy.release();
        static_cast<void>(locker.rollback());
    });
    if (what != Case::RanInFull) {
        QVERIFY(locker.startTransaction());
        const int row = what == Case::StoppedInPart ? 4 : 3;
        QCOMPARE(
            locker
                .executeNativeQuerySync(u"SELECT v FROM small WHERE id = %1 FOR UPDATE"_s.arg(row))
                .error,
            QString());
    }
    w.open(db);
    if (QTest::currentTestFailed())
        return;

    QPointer<QueryWidget> holder;
    if (what == Case::Withheld) {
        holder = w.runInNewTab(kHolder);
        QVERIFY(holder);
        QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, u"holds_the_connection"_s),
                                 serverWait);
    }
    const QString text = what == Case::RanInFull ? kSlowText : kText;
    const QPointer<QueryWidget> closed = w.runInNewTab(text);
    QVERIFY(closed);
    const QString title = w.tabs()->tabText(w.tabs()->indexOf(closed));
    const qulonglong session = w.bridge()->serverConnectionId();
    if (what == Case::Withheld) {
        QVERIFY(closed->isStatementRunning());
    } else {
        const QString seen = what == Case::RanInFull ? u"SLEEP(2)"_s : kRunning;
        QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, seen), session,
                                  serverWait);
    }
    if (what == Case::RanInFull)
        proxy.holdNextConnection(); // the stop's own
    if (what == Case::ServerPaused) {
        DatabaseBridge::setConnectTimeout(1);
        QVERIFY(m_server->freeze());
    }

    w.prompts->log.clear();
    if (road == Road::DeleteConnection)
        w.prompts->questionAnswers.append(QMessageBox::Yes);
    w.prompts->questionAnswers.append(QMessageBox::Yes); // stop it
    QVERIFY(w.close(road, closed, w.connectionItem));
    QTRY_VERIFY_WITH_TIMEOUT(!closed, serverWait);
    if (what == Case::ServerPaused) {
        // Past the time a try of the stop may take, and its retry.
        QTest::qWait(2500);
        QVERIFY(m_server->thaw());
    }
    QTRY_VERIFY2_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, kRunning) == 0,
                              "the stop of the closed tab gave up, and its statement still waits "
                              "for the row on the server",
                              serverWait);
    QVERIFY(locker.rollback() || what == Case::RanInFull);
    // Every statement has come back, and its answer has reached the window.
    settle();
    if (holder)
        QTRY_VERIFY_WITH_TIMEOUT(!holder->isStatementRunning(), serverWait);

    struct Rows
    {
        int three;
        int four;
    };
    const Rows rows = what == Case::StoppedInPart ? Rows{32, 41}
                      : what == Case::RanInFull   ? Rows{32, 42}
                                                  : Rows{31, 41};
    QCOMPARE(valueOf(observer, db, 3), rows.three);
    QCOMPARE(valueOf(observer, db, 4), rows.four);
    QStringList told;
    if (what == Case::StoppedInPart)
        told = {notice(title, u"part of its text ran"_s, text,
                       u"Statement 2 of the text failed; statement 1 before it ran, and its "
                       "changes stay. Query execution was interrupted"_s)};
    else if (what == Case::RanInFull)
        told = {notice(title, u"its text ran"_s, text,
                       u"Stop came too late: all 2 statements of the text ran in full."_s)};
    QCOMPARE(w.prompts->entries(u"warning"_s), told);
    QCOMPARE(queryLog.statementsOf(session).count(text), what == Case::Withheld ? 0 : 1);
    // The stop reached the statement on the server.
    if (what != Case::Withheld && what != Case::RanInFull)
        QVERIFY(queryLog.timesSent(u"KILL QUERY %1"_s.arg(session)) > 0);

    proxy.release();
    QVERIFY(closeAsTheWindowManagerDoes(w.window.get()));
}

// The notice as the user sees it over the window: a picture for review by eye.
void tst_ClosedTabRoads::pictureOfTheNotice()
{
    ThemeManager::instance()->applyToApp(qApp);
    QVERIFY(m_db->exec(u"REPLACE INTO small VALUES (3, 31), (4, 41)"_s));
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    HoldingProxy proxy;
    QVERIFY(proxy.isValid());
    Window w(proxy.connectionInfo());
    const auto cleanUp = qScopeGuard([&] { proxy.release(); });
    PictureOfTheNotice prompts;
    prompts.path = screenshotFolder() + u"/closed-query-tab-notice.png"_s;
    w.open(m_db->name());
    if (QTest::currentTestFailed())
        return;
    const QPointer<QueryWidget> closed = w.runInNewTab(kSlowText);
    QVERIFY(closed);
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, u"SLEEP(2)"_s), serverWait);
    proxy.holdNextConnection();
    prompts.questionAnswers = {QMessageBox::Yes};
    QVERIFY(w.close(Road::CloseButton, closed, w.connectionItem));
    QTRY_VERIFY_WITH_TIMEOUT(!prompts.entries(u"warning"_s).isEmpty(), serverWait);
    QVERIFY(prompts.saved);
}

QTEST_MAIN(tst_ClosedTabRoads)
#include "tst_ClosedTabRoads.moc"
