#include "DatabaseBridge.h"
#include "FieldsPage.h"
#include "ForeignKeysPage.h"
#include "MainWindow.h"
#include "SaveBlockade.h"
#include "ScreenshotFolder.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "TableDesigner.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"
#include "TreeItemPath.h"

#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// A design whose save was stopped after it had dropped a foreign key it changes puts the key back,
// and no stop may end that. A close that waits for the save meanwhile says on the status bar what
// the save waits for, with its Stop Save greyed, and once the key is back says that it was not
// done. The server's SHOW CREATE TABLE is the judge of the table.
namespace {

using CloseRoad = TestWindow::CloseRoad;

QString createTable(const QString &db)
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge, db))
        return u"no connection"_s;
    return bridge.executeNativeQuerySync(u"SHOW CREATE TABLE sales"_s)
        .rows.value(0)
        .value(1)
        .toString();
}

// Whether the session runs a statement that holds `marker`, seen from a connection of its own.
bool sessionRuns(qulonglong session, const QString &marker)
{
    DatabaseBridge observer;
    return TestDatabase::connect(observer) &&
           TestDatabase::sessionRunning(observer, marker) == session;
}

} // namespace

class tst_DesignPutBackRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void aCloseWaitingForAPutBackSaysWhatItWaitsFor_data();
    void aCloseWaitingForAPutBackSaysWhatItWaitsFor();

private:
    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_DesignPutBackRoads::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
}

void tst_DesignPutBackRoads::init()
{
    m_db = std::make_unique<ScratchDatabase>(u"put_back"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec(u"CREATE TABLE buyers (id INT PRIMARY KEY); INSERT INTO buyers VALUES (1); "
                       "CREATE TABLE sales (id INT PRIMARY KEY, buyer INT, CONSTRAINT sale_buyer "
                       "FOREIGN KEY (buyer) REFERENCES buyers (id)); INSERT INTO sales VALUES "
                       "(1, 1);"_s));
}

void tst_DesignPutBackRoads::aCloseWaitingForAPutBackSaysWhatItWaitsFor_data()
{
    QTest::addColumn<CloseRoad>("road");
    QTest::addColumn<QString>("notDone"); // what the status bar says of the close

    QTest::newRow("close_button") << CloseRoad::CloseButton << u"Not closed"_s;
    QTest::newRow("disconnect") << CloseRoad::Disconnect << u"Not disconnected"_s;
    QTest::newRow("quit") << CloseRoad::Quit << u"Not quitting"_s;
}

void tst_DesignPutBackRoads::aCloseWaitingForAPutBackSaysWhatItWaitsFor()
{
    QFETCH(CloseRoad, road);
    QFETCH(QString, notDone);

    const QString before = createTable(m_db->name());
    QVERIFY(before.contains(u"CONSTRAINT `sale_buyer`"_s));
    TestWindow w({TestProfiles::server("A")}, {}, TestWindow::Shown::Yes,
                 std::make_unique<ScriptedAppPrompts>());
    QTreeWidgetItem *connection = w.connect(u"A"_s, m_db->name());
    QTreeWidgetItem *database = connection ? w.openDatabase(connection, m_db->name()) : nullptr;
    QVERIFY(database);
    QVERIFY(w.menu(findTableItem(database, u"sales"_s), u"Design Table"_s));
    const QPointer<TableDesigner> designer =
        qobject_cast<TableDesigner *>(w.tabs()->currentWidget());
    QVERIFY(designer);
    QTableWidget *keys = designer->findChild<ForeignKeysPage *>()->grid();
    QTRY_COMPARE_WITH_TIMEOUT(keys->rowCount(), 1, serverWait);
    settle();
    qobject_cast<QComboBox *>(keys->cellWidget(0, 5))->setCurrentText(u"CASCADE"_s);
    QVERIFY(designer->isDirty());

    DatabaseBridge *bridge = w.window->getBridgeForItem(connection);
    const qulonglong session = bridge->serverConnectionId();
    // Another session's lock on the rows of `buyers`: the statement that drops the key passes
    // it, those that add the key wait for it.
    SaveBlockade lock(SaveBlockade::Holds::Lock, *bridge, m_db->name(),
                      u"SELECT * FROM buyers FOR UPDATE"_s);
    QVERIFY(lock.isValid());
    designer->saveChanges();
    QTRY_VERIFY_WITH_TIMEOUT(sessionRuns(session, u"ON DELETE CASCADE"_s), serverWait);
    QVERIFY(w.close(road, designer, connection));
    QCOMPARE(w.prompts->entries(u"question"_s), QStringList());
    w.prompts->log.clear();
    const QString waiting = u"Waiting for the save of 'sales' to finish\u2026"_s;
    QCOMPARE(w.waitStatus(), waiting);
    auto *stop = w.window->statusBar()->findChild<QPushButton *>(u"saveWaitStopButton"_s);
    QVERIFY(stop && stop->isVisible() && stop->isEnabled());

    QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(sessionRuns(session, u"ON DELETE RESTRICT"_s), serverWait);
    const QString key = u"the foreign key `sale_buyer`"_s;
    QTRY_COMPARE_WITH_TIMEOUT(
        w.waitStatus(),
        waiting + u" The stopped save is putting back %1 it had dropped. It waits for a lock that "
                  "another session holds on the table, or on a table linked to it by a foreign "
                  "key. It cannot be stopped: that would leave the table without %1."_s.arg(key),
        serverWait);
    QVERIFY(stop->isVisible() && !stop->isEnabled());
    QVERIFY(w.window->isVisible());
    if (road == CloseRoad::Quit) {
        const QString folder = screenshotFolder();
        QVERIFY(QDir().mkpath(folder));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(w.window->grab().save(folder + u"/put-back-wait-status.png"_s));
    }

    lock.release();
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), notDone + u": the save of 'sales' was stopped."_s,
                              serverWait);
    QCOMPARE(w.prompts->log,
             QStringList{u"information|Save Stopped|The save was stopped after it had dropped %1, "
                         "which it put back: the table is as it was, and the design keeps your "
                         "changes."_s.arg(key)});
    QCOMPARE(w.waitStatus(), QString());
    QVERIFY(!stop->isVisible());
    QVERIFY(w.window->isVisible());
    QVERIFY(w.tabs()->indexOf(designer) >= 0);
    QVERIFY(designer->isDirty());
    QCOMPARE(createTable(m_db->name()), before);
}

QTEST_MAIN(tst_DesignPutBackRoads)
#include "tst_DesignPutBackRoads.moc"
