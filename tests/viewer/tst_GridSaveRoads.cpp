// What the data tab does and says while and after it saves its edits, with the server and a
// second session as judges: Discard while a save waits for a row another session holds.
#include "DataTableViewer.h"
#include "EditableSqlModel.h"
#include "GridTab.h"
#include "TableChangeWriter.h"

#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

const QString kDiscardQuestion = QStringLiteral("Discard Changes|Discard all unsaved changes?");

QString lastMessage(const QSignalSpy &messages)
{
    return messages.isEmpty() ? QString() : messages.last().at(0).toString();
}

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

private:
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

// The save waits for a row another session holds. Discard meanwhile asks nothing and drops
// nothing, edited cell and new row alike, and says why; the save then commits what the grid
// shows.
void tst_GridSaveRoads::discardWhileASaveRuns()
{
    QVERIFY(
        m_db->exec(QStringLiteral("CREATE OR REPLACE TABLE counts (id INT PRIMARY KEY, n INT NULL);"
                                  "INSERT INTO counts VALUES (1, 10), (2, 20)")));
    GridTab tab(m_db->name(), QStringLiteral("counts"), m_bridge.get());
    QVERIFY(QTest::qWaitForWindowActive(&tab.viewer()));
    QVERIFY(tab.waitIdle());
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
    QVERIFY(
        m_db->exec(QStringLiteral("CREATE OR REPLACE TABLE counts (id INT PRIMARY KEY, n INT NULL);"
                                  "INSERT INTO counts VALUES (1, 10), (2, 20)")));
    GridTab tab(m_db->name(), QStringLiteral("counts"), m_bridge.get());
    QVERIFY(QTest::qWaitForWindowActive(&tab.viewer()));
    QVERIFY(tab.waitIdle());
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

QTEST_MAIN(tst_GridSaveRoads)
#include "tst_GridSaveRoads.moc"
