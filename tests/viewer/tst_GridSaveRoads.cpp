// What the data tab does and says while and after it saves its edits or deletes rows, with the
// server and a second session as judges: Discard while a save waits for a row another session
// holds, the Stop of a save or a deletion that the server keeps waiting, a typing the grid
// refuses, ended by the action that saves, and the server's warnings of a save named by the rows
// the user finds afterwards.
#include "DataTableViewer.h"
#include "EditableSqlModel.h"
#include "GridTab.h"
#include "TableChangeWriter.h"

#include "DatabaseBridge.h"
#include "PrivateServer.h"
#include "SaveBlockade.h"
#include "ScreenshotFolder.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QToolButton>

#include <optional>

namespace {

const QString kDiscardQuestion = QStringLiteral("Discard Changes|Discard all unsaved changes?");
const QString kReloadQuestion =
    QStringLiteral("Unsaved Changes|This table has unsaved changes. Save them before the page is "
                   "read again?");

using CellEdits = QList<std::tuple<int, int, QString>>; // row, column, text typed

// How a deletion's Stop meets the server besides what keeps the deletion waiting: the program's
// idle session was ended by another client before the Delete, so that the deletion's first
// statement opens a new one; or the server stops answering (paused) while the Stop is given.
enum class Meeting { Plainly, SessionReopened, ServerPaused };

// The server a test runs on, with a database of its own and the program's connection to it: the
// fixture's, or one of the test's own that it may pause (PrivateServer), which TestDatabase and
// what is built on it (ServerQueryLog, SaveBlockade, serverTableRows) use while this lives.
class TestServer final
{
public:
    explicit TestServer(bool own)
    {
        if (own) {
            m_own.emplace();
            if (!m_own->isValid())
                return;
            m_fixture = qgetenv("VADREL_TEST_DB_DIR");
            m_own->useForTests();
        }
        m_db.emplace(QStringLiteral("griddelete"));
        m_valid = m_db->isValid() && TestDatabase::connect(m_bridge);
    }
    ~TestServer()
    {
        m_db.reset(); // dropped where it was made
        if (m_own && m_own->isValid())
            qputenv("VADREL_TEST_DB_DIR", m_fixture);
    }
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    bool isValid() const { return m_valid; }
    const ScratchDatabase &db() const { return *m_db; }
    DatabaseBridge &bridge() { return m_bridge; }
    PrivateServer *own() { return m_own ? &*m_own : nullptr; }

private:
    std::optional<PrivateServer> m_own;
    QByteArray m_fixture;
    std::optional<ScratchDatabase> m_db;
    DatabaseBridge m_bridge;
    bool m_valid = false;
};

} // namespace

class tst_GridSaveRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void discardWhileASaveRuns();
    void discardAfterASaveAsks();
    void stopEndsASaveThatWaits_data();
    void stopEndsASaveThatWaits();
    void stopEndsADeletionThatWaits_data();
    void stopEndsADeletionThatWaits();
    void aStopAfterTheDeletionWasCommittedSaysSo();
    void refusedTypingEndedByASave_data();
    void refusedTypingEndedByASave();
    void warningsNameTheRowsFoundAfterTheSave_data();
    void warningsNameTheRowsFoundAfterTheSave();

private:
    // A tab over counts, whose rows hold (id, n) = (1, 10), (2, 20), loaded; null when it did not
    // come. In the test's database on its connection, unless others are given.
    std::unique_ptr<GridTab> openCounts() const;
    static std::unique_ptr<GridTab> openCounts(const ScratchDatabase &db, DatabaseBridge &bridge);
    // Selects the whole of the grid's row and presses the Delete button.
    static void deleteRow(GridTab &tab, int row);

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<DatabaseBridge> m_bridge;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

void tst_GridSaveRoads::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("gridsave"));
    QVERIFY(m_db->isValid());
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
}

void tst_GridSaveRoads::init()
{
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void tst_GridSaveRoads::cleanup()
{
    m_prompts.reset();
}

std::unique_ptr<GridTab> tst_GridSaveRoads::openCounts() const
{
    return openCounts(*m_db, *m_bridge);
}

std::unique_ptr<GridTab> tst_GridSaveRoads::openCounts(const ScratchDatabase &db,
                                                       DatabaseBridge &bridge)
{
    if (!db.exec(QStringLiteral("CREATE OR REPLACE TABLE counts (id INT PRIMARY KEY, n INT NULL);"
                                "INSERT INTO counts VALUES (1, 10), (2, 20)")))
        return nullptr;
    auto tab = std::make_unique<GridTab>(db.name(), QStringLiteral("counts"), &bridge);
    if (!QTest::qWaitForWindowActive(&tab->viewer()) || !tab->waitIdle())
        return nullptr;
    return tab;
}

void tst_GridSaveRoads::deleteRow(GridTab &tab, int row)
{
    QList<QPoint> cells;
    for (int column = 0; column < tab.model()->columnCount(); ++column)
        cells.append(QPoint(column, row));
    tab.select(cells);
    tab.button(QStringLiteral("Delete Selected Row"))->click();
}

// The save waits for a row another session holds. Discard meanwhile asks nothing and drops
// nothing, edited cell and new row alike, and says why; the save then commits what the grid
// shows.
void tst_GridSaveRoads::discardWhileASaveRuns()
{
    const std::unique_ptr<GridTab> opened = openCounts();
    QVERIFY(opened);
    GridTab &tab = *opened;
    QSignalSpy messages(&tab.viewer(), &DataTableViewer::statusMessage);
    QVERIFY(tab.type(0, 1, QStringLiteral("11")));
    tab.addRow();
    QVERIFY(tab.type(2, 0, QStringLiteral("3")));
    QVERIFY(tab.type(2, 1, QStringLiteral("30")));
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.executeScriptSync(
        QStringLiteral("START TRANSACTION; SELECT * FROM counts WHERE id = 1 FOR UPDATE"), false));

    tab.button(QStringLiteral("Apply Changes"))->click();
    QVERIFY(tab.viewer().isSaving());
    m_prompts->questionAnswers = {QMessageBox::Yes}; // the answer a question would get
    tab.button(QStringLiteral("Discard Changes"))->click();
    QCOMPARE(m_prompts->entries(QStringLiteral("question")), QStringList());
    QCOMPARE(lastMessage(messages), TableChangeWriter::busyText());
    QCOMPARE(QStringList({tab.shown(0, 1), tab.shown(2, 0), tab.shown(2, 1)}),
             QStringList({"11", "3", "30"}));
    QVERIFY(tab.viewer().isSaving());

    QVERIFY(locker.executeScriptSync(QStringLiteral("ROLLBACK"), false));
    QTRY_VERIFY_WITH_TIMEOUT(!tab.viewer().isSaving(), 20000);
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->entries(QStringLiteral("critical")), QStringList());
    QVERIFY(messages.contains({QStringLiteral("Changes saved successfully."), 3000}));
    QCOMPARE(serverTableRows(m_db->name(), QStringLiteral("counts"), QStringLiteral("id, n")),
             QStringList({"1|11", "2|20", "3|30"}));
    QCOMPARE(tab.model()->rowCount(), 3);
    QCOMPARE(QStringList({tab.shown(0, 1), tab.shown(2, 0), tab.shown(2, 1)}),
             QStringList({"11", "3", "30"}));
    QVERIFY(!tab.model()->hasChanges());
}

// Once the save has ended, Discard asks again, and Yes drops the later edit, not the saved one.
void tst_GridSaveRoads::discardAfterASaveAsks()
{
    const std::unique_ptr<GridTab> opened = openCounts();
    QVERIFY(opened);
    GridTab &tab = *opened;
    QVERIFY(tab.type(0, 1, QStringLiteral("11")));
    tab.button(QStringLiteral("Apply Changes"))->click();
    QVERIFY(tab.waitIdle());
    QVERIFY(!tab.viewer().isSaving());
    QVERIFY(tab.type(1, 1, QStringLiteral("21")));

    m_prompts->questionAnswers = {QMessageBox::Yes};
    tab.button(QStringLiteral("Discard Changes"))->click();
    QCOMPARE(m_prompts->entries(QStringLiteral("question")), QStringList({kDiscardQuestion}));
    QCOMPARE(QStringList({tab.shown(0, 1), tab.shown(1, 1)}), QStringList({"11", "20"}));
    QVERIFY(!tab.model()->hasChanges());
    QCOMPARE(serverTableRows(m_db->name(), QStringLiteral("counts"), QStringLiteral("id, n")),
             QStringList({"1|11", "2|20"}));
}

void tst_GridSaveRoads::stopEndsASaveThatWaits_data()
{
    QTest::addColumn<bool>("locked"); // a row, by another session; else the connection
    // The program's session ended while it was idle, so the save's first read opens a new one.
    QTest::addColumn<bool>("reopened");

    QTest::newRow("waiting_for_the_connection") << false << false;
    QTest::newRow("waiting_for_a_row_lock") << true << false;
    QTest::newRow("waiting_for_a_row_lock_in_a_new_session") << true << true;
}

// A save that the server keeps waiting is stopped with the Stop on the grid's cover. One that
// waits for the connection sends nothing; an UPDATE that waits for a row another session holds
// is stopped on the server and the transaction rolled back, also in the session the save opened
// anew. Either way the table is as it was, the grid keeps the edited cell and the new row, and
// the next save writes them once.
void tst_GridSaveRoads::stopEndsASaveThatWaits()
{
    QFETCH(bool, locked);
    QFETCH(bool, reopened);

    const std::unique_ptr<GridTab> opened = openCounts();
    QVERIFY(opened);
    GridTab &tab = *opened;
    const ServerQueryLog log;
    QVERIFY(log.isValid());
    qulonglong session = m_bridge->serverConnectionId();
    qsizetype earlier = log.statementsOf(session).size();
    QVERIFY(tab.type(0, 1, QStringLiteral("11")));
    tab.addRow();
    QVERIFY(tab.type(2, 0, QStringLiteral("3")));
    QVERIFY(tab.type(2, 1, QStringLiteral("30")));

    SaveBlockade blockade(locked ? SaveBlockade::Holds::Lock : SaveBlockade::Holds::Connection,
                          *m_bridge, m_db->name(),
                          QStringLiteral("SELECT * FROM counts WHERE id = 1 FOR UPDATE"));
    QVERIFY(blockade.isValid());
    if (reopened) {
        QVERIFY(TestDatabase::endSession(blockade.otherSession(), session));
        earlier = 0;
    }
    tab.button(QStringLiteral("Apply Changes"))->click();
    QVERIFY(tab.viewer().isSaving());
    if (locked) {
        const QString update = QStringLiteral("UPDATE `%1`.`counts`").arg(m_db->name());
        QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(blockade.otherSession(), update) != 0,
                                 20000);
        QCOMPARE(TestDatabase::sessionRunning(blockade.otherSession(), update),
                 m_bridge->serverConnectionId());
        QCOMPARE(m_bridge->serverConnectionId() != session, reopened);
        session = m_bridge->serverConnectionId();
    }
    auto *stop = tab.viewer().findChild<QPushButton *>(QStringLiteral("loaderStopButton"));
    QVERIFY(stop && stop->isVisible());

    QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(!tab.viewer().isSaving(),
                              "the stop did not reach the save's statement, which still waits: "
                              "only a hang breaks this",
                              20000);
    QCOMPARE(m_prompts->log.size(), 1);
    QVERIFY2(m_prompts->log.first().startsWith(QStringLiteral("information|Save Stopped|The save "
                                                              "was stopped before it")),
             qPrintable(m_prompts->log.first()));
    QVERIFY(m_prompts->log.first().endsWith(QStringLiteral("No change was made: the transaction "
                                                           "was rolled back.\n\nThe edits stay "
                                                           "in the grid.")) == locked);
    QVERIFY(!stop->isVisible());
    QVERIFY(tab.model()->hasChanges());
    QCOMPARE(QStringList({tab.shown(0, 1), tab.shown(2, 0), tab.shown(2, 1)}),
             QStringList({"11", "3", "30"}));

    blockade.release();
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(serverTableRows(m_db->name(), QStringLiteral("counts"), QStringLiteral("id, n")),
             QStringList({"1|10", "2|20"}));
    const QStringList sent = log.statementsOf(session).mid(earlier);
    QCOMPARE(sent.filter(QStringLiteral("UPDATE ")).size(), locked ? 1 : 0);
    QVERIFY2(!sent.contains(QStringLiteral("COMMIT")) &&
                 sent.filter(QStringLiteral("INSERT")).isEmpty(),
             qPrintable(sent.join(u'\n')));

    m_prompts->log.clear();
    tab.button(QStringLiteral("Apply Changes"))->click();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    QCOMPARE(serverTableRows(m_db->name(), QStringLiteral("counts"), QStringLiteral("id, n")),
             QStringList({"1|11", "2|20", "3|30"}));
}

void tst_GridSaveRoads::stopEndsADeletionThatWaits_data()
{
    QTest::addColumn<SaveBlockade::Holds>("holds");
    QTest::addColumn<QString>("locking"); // by another session
    QTest::addColumn<Meeting>("meeting");

    const QString row = QStringLiteral("SELECT * FROM counts WHERE id = 2 FOR UPDATE");
    const QString table = QStringLiteral("LOCK TABLES counts WRITE");
    QTest::newRow("waiting_for_the_connection")
        << SaveBlockade::Holds::Connection << QString() << Meeting::Plainly;
    QTest::newRow("waiting_for_a_row_lock") << SaveBlockade::Holds::Lock << row << Meeting::Plainly;
    QTest::newRow("waiting_for_a_table_lock")
        << SaveBlockade::Holds::TableLock << table << Meeting::Plainly;
    QTest::newRow("in_a_session_opened_anew")
        << SaveBlockade::Holds::Lock << row << Meeting::SessionReopened;
    QTest::newRow("server_paused_while_stopping")
        << SaveBlockade::Holds::TableLock << table << Meeting::ServerPaused;
}

// A deletion of a saved row that the server keeps waiting is stopped with the Stop on the grid's
// cover. One that waits for the connection sends nothing; a DELETE that waits for a lock another
// session holds is stopped on the server in the session it runs in, however the server answers,
// and the transaction is rolled back. Either way the tab says so, the table and the grid keep the
// row, and the tab reads the page and deletes the row once it is asked again.
void tst_GridSaveRoads::stopEndsADeletionThatWaits()
{
    QFETCH(SaveBlockade::Holds, holds);
    QFETCH(QString, locking);
    QFETCH(Meeting, meeting);

    TestServer server(meeting == Meeting::ServerPaused);
    QVERIFY(server.isValid());
    DatabaseBridge &bridge = server.bridge();
    const QString database = server.db().name();
    const std::unique_ptr<GridTab> opened = openCounts(server.db(), bridge);
    QVERIFY(opened);
    GridTab &tab = *opened;
    const ServerQueryLog log;
    QVERIFY(log.isValid());
    const qulonglong idle = bridge.serverConnectionId();
    const qsizetype earlier = log.statementsOf(idle).size();
    SaveBlockade blockade(holds, bridge, database, locking);
    QVERIFY(blockade.isValid());
    if (meeting == Meeting::SessionReopened)
        QVERIFY(TestDatabase::endSession(blockade.otherSession(), idle));

    m_prompts->questionAnswers = {QMessageBox::Yes};
    deleteRow(tab, 1);
    QCOMPARE(m_prompts->log,
             QStringList({"question|Confirm Delete|Are you sure you want to delete 1 record?"}));
    const QString deletion = QStringLiteral("DELETE FROM `%1`.`counts`").arg(database);
    qulonglong session = idle;
    if (holds != SaveBlockade::Holds::Connection) {
        QTRY_VERIFY_WITH_TIMEOUT(
            (session = TestDatabase::sessionRunning(blockade.otherSession(), deletion)) != 0,
            20000);
        QCOMPARE(session != idle, meeting == Meeting::SessionReopened);
    }
    auto *stop = tab.viewer().findChild<QPushButton *>(QStringLiteral("loaderStopButton"));
    QVERIFY2(stop && stop->isVisible(), "the deletion's cover offers no Stop");
    QCOMPARE(stop->toolTip(), QStringLiteral("Stop the deletion: no record of it is deleted"));
    if (QTest::currentDataTag() == QByteArrayLiteral("waiting_for_a_row_lock")) {
        QVERIFY(QDir().mkpath(screenshotFolder()));
        QVERIFY(tab.viewer().grab().save(screenshotFolder() +
                                         QStringLiteral("/grid_delete_waits_with_stop.png")));
    }

    m_prompts->log.clear();
    if (PrivateServer *paused = server.own()) {
        DatabaseBridge::setConnectTimeout(1);
        const auto restore = qScopeGuard([paused] {
            DatabaseBridge::setConnectTimeout(10);
            (void)paused->thaw();
        });
        QVERIFY(paused->freeze());
        QTest::mouseClick(stop, Qt::LeftButton);
        // Past the time a try of the stop may take, and its retry: the deletion still waits.
        QTest::qWait(2500);
        QVERIFY(stop->isVisible() && !stop->isEnabled());
        QCOMPARE(m_prompts->log, QStringList());
        QVERIFY(paused->thaw());
    } else {
        QTest::mouseClick(stop, Qt::LeftButton);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(!m_prompts->log.isEmpty(),
                              "the stop never ended the deletion, which still waits: only a "
                              "hang breaks this",
                              20000);
    const QString said = holds == SaveBlockade::Holds::Connection
                             ? QStringLiteral("The deletion was stopped before it began: nothing "
                                              "was sent, and no record was deleted.")
                             : QStringLiteral("The deletion was stopped before it was done.\n\n"
                                              "No change was made: the transaction was rolled "
                                              "back.");
    QCOMPARE(m_prompts->log, QStringList({"information|Delete Stopped|" + said +
                                          "\n\nThe records stay in the table and in the grid."}));
    QVERIFY(!stop->isVisible());
    QCOMPARE(TestDatabase::sessionRunning(blockade.otherSession(), deletion), 0ULL);
    QCOMPARE(QStringList({tab.shown(0, 0), tab.shown(1, 0)}), QStringList({"1", "2"}));
    if (QTest::currentDataTag() == QByteArrayLiteral("waiting_for_a_row_lock")) {
        ThemeManager::instance()->applyToApp(qApp); // the box as the program styles it
        QMessageBox box(QMessageBox::Information, QStringLiteral("Delete Stopped"),
                        m_prompts->log.first().section(u'|', 2), QMessageBox::Ok, &tab.viewer());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QImage picture = tab.viewer().grab().toImage();
        {
            QPainter painter(&picture);
            const QPixmap boxPicture = box.grab();
            painter.drawPixmap((picture.width() - boxPicture.width()) / 2,
                               (picture.height() - boxPicture.height()) / 2, boxPicture);
        }
        QVERIFY(picture.save(screenshotFolder() + QStringLiteral("/grid_delete_stopped.png")));
    }

    blockade.release();
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(serverTableRows(database, QStringLiteral("counts"), QStringLiteral("id, n")),
             QStringList({"1|10", "2|20"}));
    const QStringList sent = log.statementsOf(session).mid(session == idle ? earlier : 0);
    // The DELETE went once and was rolled back; one stopped before its turn sent nothing at all.
    const bool began = holds != SaveBlockade::Holds::Connection;
    QVERIFY2(began ? sent.filter(QStringLiteral("DELETE ")).size() == 1 &&
                         sent.contains(QStringLiteral("ROLLBACK")) &&
                         !sent.contains(QStringLiteral("COMMIT"))
                   : sent.isEmpty(),
             qPrintable(sent.join(u'\n')));

    // The page read again shows the row, and the next Delete deletes it.
    m_prompts->log.clear();
    tab.button(QStringLiteral("Refresh Data"))->click();
    QVERIFY(tab.waitIdle());
    QCOMPARE(QStringList({tab.shown(0, 1), tab.shown(1, 1)}), QStringList({"10", "20"}));
    m_prompts->questionAnswers = {QMessageBox::Yes};
    deleteRow(tab, 1);
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->entries(QStringLiteral("question")).size(), 1);
    QCOMPARE(m_prompts->log.size(), 1);
    QCOMPARE(serverTableRows(database, QStringLiteral("counts"), QStringLiteral("id, n")),
             QStringList({"1|10"}));
    QCOMPARE(tab.model()->rowCount(), 1);
}

// The Stop of a deletion given once its COMMIT has been sent is too late: the row is deleted,
// and the tab says the stop came after.
void tst_GridSaveRoads::aStopAfterTheDeletionWasCommittedSaysSo()
{
    const std::unique_ptr<GridTab> opened = openCounts();
    QVERIFY(opened);
    GridTab &tab = *opened;
    QSignalSpy messages(&tab.viewer(), &DataTableViewer::statusMessage);
    m_prompts->questionAnswers = {QMessageBox::Yes};
    deleteRow(tab, 1);
    auto *stop = tab.viewer().findChild<QPushButton *>(QStringLiteral("loaderStopButton"));
    QVERIFY2(stop && stop->isVisible(), "the deletion's cover offers no Stop");
    // The tab hears of the deletion's end only from its event loop, which does not run here.
    const QStringList deleted({"1|10"});
    for (int tries = 0; tries < 400; ++tries) {
        if (serverTableRows(m_db->name(), QStringLiteral("counts"), QStringLiteral("id, n")) ==
            deleted)
            break;
        QThread::msleep(50);
    }
    QCOMPARE(serverTableRows(m_db->name(), QStringLiteral("counts"), QStringLiteral("id, n")),
             deleted);
    stop->click();

    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->entries(QStringLiteral("information")), QStringList());
    QVERIFY(messages.contains(
        {QStringLiteral("1 record deleted: the stop came after the deletion was committed."), 0}));
    QCOMPARE(tab.model()->rowCount(), 1);
    QCOMPARE(tab.shown(0, 0), QStringLiteral("1"));
}

void tst_GridSaveRoads::refusedTypingEndedByASave_data()
{
    QTest::addColumn<bool>("reload");         // Refresh Data answered Save, else Apply Changes
    QTest::addColumn<QList<QPoint>>("cells"); // (column, row) typed into, the first one current
    // The column of row 1 edited before the typing: s to 'x', id to 2 (a key that exists, so
    // the save fails), or none.
    QTest::addColumn<QString>("otherEdit");
    QTest::addColumn<QString>("message"); // on the window's message line afterwards

    const QString empty = QStringLiteral("Row %1, column 'k' cannot be empty: the column is NOT "
                                         "NULL, and its type int(11) has no empty value.");
    const QString threeCells =
        empty.arg(1) + QStringLiteral(" The values of 3 such cells were left unchanged.");
    const QString saved = QStringLiteral("Changes saved successfully. ");
    const QList<QPoint> cellsOfK{{1, 0}, {1, 1}, {1, 2}};
    QTest::newRow("apply_three_cells") << false << cellsOfK << "s" << saved + threeCells;
    QTest::newRow("apply_one_cell")
        << false << QList<QPoint>{{1, 1}} << "s"
        << saved + empty.arg(2) + QStringLiteral(" The value was left unchanged.");
    QTest::newRow("refresh_save_three_cells") << true << cellsOfK << "s" << saved + threeCells;
    // Nothing else to save: the page is read again at once, and its statement would replace it.
    QTest::newRow("refresh_save_nothing_else") << true << cellsOfK << "" << threeCells;
    // The save fails with its error in a box: nothing says it saved.
    QTest::newRow("apply_failing_save") << false << cellsOfK << "id" << threeCells;
}

// On an INT NOT NULL column the cells typed into are emptied in the editor, which the grid
// refuses, and the action that ends the editor saves. The refusal stays on the message line,
// after what the save and the page read again say; the other edit is saved (or kept, when the
// save fails), the refused cells keep their values.
void tst_GridSaveRoads::refusedTypingEndedByASave()
{
    QFETCH(bool, reload);
    QFETCH(QList<QPoint>, cells);
    QFETCH(QString, otherEdit);
    QFETCH(QString, message);
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE OR REPLACE TABLE refused (id INT PRIMARY KEY, k INT NOT NULL, s VARCHAR(10) NULL);"
        "INSERT INTO refused VALUES (1, 1, 'a'), (2, 2, 'b'), (3, 3, 'c')")));
    GridTab tab(m_db->name(), QStringLiteral("refused"), m_bridge.get());
    QVERIFY(QTest::qWaitForWindowActive(&tab.viewer()));
    QVERIFY(tab.waitIdle());
    // The window's message line, which also shows every statement of the tab and its connection.
    QStatusBar messageLine;
    connect(&tab.viewer(), &DataTableViewer::statusMessage, &messageLine, &QStatusBar::showMessage);
    connect(&tab.viewer(), &DataTableViewer::queryExecuted, &messageLine,
            [&messageLine](const QString &sql) { messageLine.showMessage("[SQL]: " + sql); });
    connect(
        m_bridge.get(), &DatabaseBridge::queryExecuted, &messageLine,
        [&messageLine](const QString &sql) { messageLine.showMessage("[System SQL]: " + sql); });
    const bool fails = otherEdit == QLatin1String("id");
    if (!otherEdit.isEmpty())
        QVERIFY(tab.type(0, fails ? 0 : 2, fails ? QStringLiteral("2") : QStringLiteral("x")));
    tab.select(cells);
    tab.press(Qt::Key_5);
    QLineEdit *editor = nullptr;
    QTRY_VERIFY((editor = tab.editor()) && editor->hasFocus() && !editor->hasSelectedText());
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(editor->text(), QString());

    m_prompts->questionAnswers = {QMessageBox::Save};
    tab.button(reload ? QStringLiteral("Refresh Data") : QStringLiteral("Apply Changes"))->click();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->entries(QStringLiteral("question")),
             reload ? QStringList({kReloadQuestion}) : QStringList());
    QCOMPARE(m_prompts->entries(QStringLiteral("critical")).size(), fails ? 1 : 0);
    QCOMPARE(messageLine.currentMessage(), message);
    QCOMPARE(QStringList({tab.shown(0, 1), tab.shown(1, 1), tab.shown(2, 1)}),
             QStringList({"1", "2", "3"}));
    QCOMPARE(tab.model()->hasChanges(), fails);
    QCOMPARE(serverTableRows(m_db->name(), QStringLiteral("refused"), QStringLiteral("id, k, s")),
             QStringList({otherEdit == QLatin1String("s") ? "1|1|x" : "1|1|a", "2|2|b", "3|3|c"}));
}

void tst_GridSaveRoads::warningsNameTheRowsFoundAfterTheSave_data()
{
    QTest::addColumn<QString>("table"); // `moved` with its rows
    QTest::addColumn<int>("newRows");   // added before the edits, which fill them
    QTest::addColumn<CellEdits>("edits");
    QTest::addColumn<QString>("message");   // on the window's message line afterwards
    QTest::addColumn<QStringList>("shown"); // the grid's rows afterwards, cells joined by "|"
    // Whether the tab's account may create temporary tables, as the test account may.
    QTest::addColumn<bool>("temporaryTables");

    const QString plain = QStringLiteral("CREATE TABLE moved (id INT PRIMARY KEY, name VARCHAR(5));"
                                         "INSERT INTO moved VALUES (10, 'a'), (20, 'b')");
    const QString cut = QStringLiteral("Changes saved, but the server changed a value (1 warning): "
                                       "%1, column name: Data truncated for column 'name'.");
    // A new row goes in before the rows loaded, and the page is read again.
    QTest::newRow("new_row_sorts_first") << plain << 1 << CellEdits{{2, 0, "5"}, {2, 1, "toolong"}}
                                         << cut.arg(QStringLiteral("row with id = 5"))
                                         << QStringList({"5|toolo", "10|a", "20|b"}) << true;
    QTest::newRow("edited_row_moves")
        << plain << 1 << CellEdits{{1, 1, "toolong"}, {2, 0, "5"}, {2, 1, "c"}}
        << cut.arg(QStringLiteral("row with id = 20")) << QStringList({"5|c", "10|a", "20|toolo"})
        << true;
    // The server numbers the new row, whose key has a column typed too.
    QTest::newRow("numbered_row_sorts_first")
        << QStringLiteral("CREATE TABLE moved (grp INT, id INT AUTO_INCREMENT, name VARCHAR(5), "
                          "PRIMARY KEY (grp, id), KEY (id));"
                          "INSERT INTO moved VALUES (2, 1, 'a'), (2, 2, 'b')")
        << 1 << CellEdits{{2, 0, "1"}, {2, 2, "toolong"}}
        << cut.arg(QStringLiteral("row with grp = 1 and id = 3"))
        << QStringList({"1|3|toolo", "2|1|a", "2|2|b"}) << true;
    // The server cuts a key typed into the grid: the row is named by the key it stored.
    const QString keyed = QStringLiteral("CREATE TABLE moved (k VARCHAR(5) PRIMARY KEY, "
                                         "name VARCHAR(5));"
                                         "INSERT INTO moved VALUES ('aa', 'a'), ('bb', 'b'), "
                                         "('cc', 'c')");
    // Two warnings, the first named: the message line has room for one.
    const QString keyCut = QStringLiteral("Changes saved, but the server changed values (2 "
                                          "warnings): %1, column k: Data truncated for column "
                                          "'k'; and 1 more.");
    QTest::newRow("edited_key_cut")
        << keyed << 0 << CellEdits{{2, 0, "cccccccc"}, {2, 1, "toolongname"}}
        << keyCut.arg(QStringLiteral("row with k = 'ccccc'"))
        << QStringList({"aa|a", "bb|b", "ccccc|toolo"}) << true;
    QTest::newRow("new_row_key_cut")
        << keyed << 1 << CellEdits{{3, 0, "dddddddd"}, {3, 1, "toolongname"}}
        << keyCut.arg(QStringLiteral("row with k = 'ddddd'"))
        << QStringList({"aa|a", "bb|b", "cc|c", "ddddd|toolo"}) << true;
    QTest::newRow("composite_key_cut")
        << QStringLiteral("CREATE TABLE moved (grp INT, k VARCHAR(5), name VARCHAR(5), "
                          "PRIMARY KEY (grp, k));"
                          "INSERT INTO moved VALUES (1, 'aa', 'a'), (1, 'bb', 'b')")
        << 1 << CellEdits{{1, 1, "bbbbbbbb"}, {1, 2, "toolongname"}, {2, 0, "0"}, {2, 1, "z"}}
        << keyCut.arg(QStringLiteral("row with grp = 1 and k = 'bbbbb'"))
        << QStringList({"0|z|(null)", "1|aa|a", "1|bbbbb|toolo"}) << true;
    // Without temporary tables the stored key cannot be read back: the row is named by the key as
    // sent, and says so.
    QTest::newRow("edited_key_cut_unread")
        << keyed << 0 << CellEdits{{2, 0, "cccccccc"}, {2, 1, "toolongname"}}
        << keyCut.arg(QStringLiteral("row sent as k = 'cccccccc'"))
        << QStringList({"aa|a", "bb|b", "ccccc|toolo"}) << false;
    // A key stored as typed: the row keeps its place, and its number names it.
    QTest::newRow("edited_key_kept")
        << keyed << 0 << CellEdits{{2, 0, "dd"}, {2, 1, "toolongname"}}
        << cut.arg(QStringLiteral("row 3")) << QStringList({"aa|a", "bb|b", "dd|toolo"}) << true;
}

// A server in a lax mode stores a value that does not fit as another and warns. Where the page
// is read again after the save and shows the rows in other places, the message names the row by
// its key, not by the number it had before the save (a save that keeps the rows in their places
// names the number, tst_DataTableViewer::applyNamesTheServersWarnings).
void tst_GridSaveRoads::warningsNameTheRowsFoundAfterTheSave()
{
    QFETCH(QString, table);
    QFETCH(int, newRows);
    QFETCH(CellEdits, edits);
    QFETCH(QString, message);
    QFETCH(QStringList, shown);
    QFETCH(bool, temporaryTables);
    QVERIFY(m_db->exec(QStringLiteral("DROP TABLE IF EXISTS moved;") + table));
    ConnectionInfo profile = TestDatabase::connectionInfo();
    const QString account =
        QStringLiteral("'gridsave_%1'@'%'").arg(QCoreApplication::applicationPid());
    const auto dropAccount = qScopeGuard([&] {
        (void)m_bridge->executeUpdateSync(QStringLiteral("DROP USER IF EXISTS ") + account, {});
    });
    if (!temporaryTables) {
        profile.username = QStringLiteral("gridsave_%1").arg(QCoreApplication::applicationPid());
        profile.password = QStringLiteral("Grid-save-pw1");
        QVERIFY(m_bridge->executeUpdateSync(
            QStringLiteral("CREATE USER %1 IDENTIFIED BY '%2'").arg(account, profile.password),
            {}));
        QVERIFY(
            m_bridge->executeUpdateSync(QStringLiteral("GRANT SELECT, INSERT, UPDATE ON %1.* TO %2")
                                            .arg(m_db->quotedName(), account),
                                        {}));
    }
    DatabaseBridge laxSession;
    QVERIFY(laxSession.connectSync(profile).ok());
    QVERIFY(laxSession.executeUpdateSync(QStringLiteral("SET SESSION sql_mode = ''"), {}));
    GridTab tab(m_db->name(), QStringLiteral("moved"), &laxSession);
    QVERIFY(QTest::qWaitForWindowActive(&tab.viewer()));
    QVERIFY(tab.waitIdle());
    // The window's message line, which also shows every statement of the tab and its connection.
    QStatusBar messageLine;
    connect(&tab.viewer(), &DataTableViewer::statusMessage, &messageLine, &QStatusBar::showMessage);
    connect(&tab.viewer(), &DataTableViewer::queryExecuted, &messageLine,
            [&messageLine](const QString &sql) { messageLine.showMessage("[SQL]: " + sql); });
    connect(
        &laxSession, &DatabaseBridge::queryExecuted, &messageLine,
        [&messageLine](const QString &sql) { messageLine.showMessage("[System SQL]: " + sql); });
    for (int i = 0; i < newRows; ++i)
        tab.addRow();
    for (const auto &[row, column, text] : edits)
        QVERIFY(tab.type(row, column, text));

    tab.button(QStringLiteral("Apply Changes"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!tab.viewer().isSaving(), 20000);
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    QCOMPARE(messageLine.currentMessage(), message);
    QStringList rows;
    for (int row = 0; row < tab.model()->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < tab.model()->columnCount(); ++column)
            cells.append(tab.shown(row, column));
        rows.append(cells.join(u'|'));
    }
    QCOMPARE(rows, shown);

    // The grid as the page read after the save shows it, with the message line under it.
    const QByteArray tag = QTest::currentDataTag();
    const QString shot = tag == QByteArrayLiteral("edited_row_moves") ? QStringLiteral("key")
                         : tag == QByteArrayLiteral("edited_key_cut") ? QStringLiteral("stored_key")
                                                                      : QString();
    if (!shot.isEmpty()) {
        const QPixmap grid = tab.viewer().grab();
        messageLine.resize(grid.width(), messageLine.sizeHint().height());
        const QPixmap line = messageLine.grab();
        QImage picture(grid.width(), grid.height() + line.height(), QImage::Format_RGB32);
        {
            QPainter painter(&picture);
            painter.drawPixmap(0, 0, grid);
            painter.drawPixmap(0, grid.height(), line);
        }
        QVERIFY(QDir().mkpath(screenshotFolder()));
        QVERIFY(picture.save(screenshotFolder() +
                             QStringLiteral("/grid_save_warning_by_%1.png").arg(shot)));
    }
}

QTEST_MAIN(tst_GridSaveRoads)
#include "tst_GridSaveRoads.moc"
