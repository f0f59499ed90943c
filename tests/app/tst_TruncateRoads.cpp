#include "DataTableViewer.h"
#include "DatabaseBridge.h"
#include "DatabasePage.h"
#include "EditableSqlModel.h"
#include "MainWindow.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TableChangeWriter.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"
#include "TreeItemPath.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

// Truncate Table by each of its roads (the data grid's own menu, the tree's table menu and the
// database page's table list) while the table's data tab holds an edit not yet saved: the
// question about that edit comes before anything is sent, and its answer decides. The server's
// general log is the judge of what was sent.
namespace {

enum class Road { Grid, Tree, List };

const QString unsavedQuestion =
    u"question|Unsaved Changes|This table has unsaved changes. Save them before the page is read "
    "again?"_s;

// The truncation's own question, as its road asks it.
QString truncateQuestion(Road road, const QString &table)
{
    return (road == Road::Grid ? u"warningQuestion"_s : u"question"_s) +
           u"|Truncate Table|Are you sure you want to TRUNCATE table '%1'?\n\nAll data will be "
           "permanently deleted!"_s.arg(table);
}

QString serverValue(const QString &db, const QString &sql)
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge, db))
        return u"no connection"_s;
    return bridge.executeScalar(sql).toString();
}

// The statements among `sent` that change rows, by their first word.
QStringList writes(const QStringList &sent)
{
    QStringList found;
    for (const QString &statement : sent) {
        const QString verb = statement.section(u' ', 0, 0).toUpper();
        if (verb == u"UPDATE"_s || verb == u"TRUNCATE"_s || verb == u"DELETE"_s)
            found.append(verb);
    }
    return found;
}

EditableSqlModel *gridModel(const DataTableViewer *viewer)
{
    return qobject_cast<EditableSqlModel *>(viewer->findChild<QTableView *>()->model());
}

// The rows the tab shows as read from the server (the new empty row of an empty table aside).
int loadedRows(const DataTableViewer *viewer)
{
    const EditableSqlModel *model = gridModel(viewer);
    return model->rowCount() - static_cast<int>(model->insertedRows().size());
}

// The main window on the test's database, with its page open, and the statements its connection
// sends from a mark on.
struct Window : TestWindow
{
    Window(const QString &db, const ServerQueryLog &log)
        : TestWindow({TestProfiles::server("A")}, {}, Shown::Yes,
                     std::make_unique<ScriptedAppPrompts>())
        , connectionItem(connect(u"A"_s, db))
        , databaseItem(connectionItem ? openDatabase(connectionItem, db) : nullptr)
        , log(log)
    {}

    QTreeWidgetItem *connectionItem;
    QTreeWidgetItem *databaseItem;
    const ServerQueryLog &log;
    qsizetype sentBefore = 0;

    // The table's data tab, loaded with its `rows` rows, and row `edited` of column name edited.
    QPointer<DataTableViewer> openEdited(const QString &table, int rows, int edited)
    {
        if (!databaseItem)
            return nullptr;
        activate(findTableItem(databaseItem, table));
        QPointer<DataTableViewer> viewer = qobject_cast<DataTableViewer *>(tabs()->currentWidget());
        if (!viewer || !QTest::qWaitFor([&] { return loadedRows(viewer) == rows; }, serverWait))
            return nullptr;
        settle();
        QAbstractItemModel *grid = gridModel(viewer);
        if (!grid->setData(grid->index(edited, 1), u"EDIT%1"_s.arg(edited + 1)))
            return nullptr;
        return viewer;
    }

    QStringList sent() const
    {
        return log.statementsOf(window->getBridgeForItem(connectionItem)->serverConnectionId());
    }
    void markSent() { sentBefore = sent().size(); }
    // The writes sent since the mark.
    QStringList writesSent() const { return writes(sent().mid(sentBefore)); }

    // Truncate Table by `road` on `tables` (the grid's road: on the tab's own table).
    void truncate(Road road, const QStringList &tables, DataTableViewer *viewer) const
    {
        const QString entry = tables.size() > 1 ? u"Truncate Tables"_s : u"Truncate Table"_s;
        switch (road) {
        case Road::Grid: {
            QTableView *grid = viewer->findChild<QTableView *>();
            prompts->menuChoices = {entry};
            emit grid->customContextMenuRequested(
                grid->visualRect(grid->model()->index(0, 1)).center());
            break;
        }
        case Road::Tree:
            tree()->clearSelection();
            for (const QString &table : tables)
                findTableItem(databaseItem, table)->setSelected(true);
            QVERIFY(menu(findTableItem(databaseItem, tables.first()), entry));
            break;
        case Road::List: {
            auto *page = tabs()->findChild<DatabasePage *>();
            QVERIFY(page);
            QTableWidget *list = page->tableList();
            list->clearSelection();
            int clicked = -1;
            for (int row = 0; row < list->rowCount(); ++row) {
                if (!tables.contains(list->item(row, 0)->text()))
                    continue;
                list->setRangeSelected(
                    QTableWidgetSelectionRange(row, 0, row, list->columnCount() - 1), true);
                clicked = row;
            }
            QVERIFY(clicked >= 0);
            prompts->menuChoices = {entry};
            emit list->customContextMenuRequested(
                list->visualItemRect(list->item(clicked, 0)).center());
            break;
        }
        }
        QCOMPARE(prompts->entries(u"execMenu"_s).size(), 1);
    }

    // The questions asked so far, as "kind|title|text".
    QStringList questions() const
    {
        QStringList asked;
        for (const QString &entry : std::as_const(prompts->log)) {
            if (entry.startsWith(u"question|"_s) || entry.startsWith(u"warningQuestion|"_s))
                asked.append(entry);
        }
        return asked;
    }
};

// While each question is open, what the server holds then and which tab is on show.
struct WhileAsked
{
    QStringList serverRows;
    QList<QWidget *> shownTabs;

    void watch(const Window &w, const QString &db, const QString &sql)
    {
        w.prompts->whileAsking = [this, &w, db, sql] {
            serverRows.append(serverValue(db, sql));
            shownTabs.append(w.tabs()->currentWidget());
            watch(w, db, sql);
        };
    }
};

} // namespace

Q_DECLARE_METATYPE(Road)

class tst_TruncateRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pendingEditIsAskedAboutBeforeTheTruncate_data();
    void pendingEditIsAskedAboutBeforeTheTruncate();
    void eachTabIsAskedInTurnAfterTheSaveChosen();
    void refusedWhileTheTabSaves_data();
    void refusedWhileTheTabSaves();

private:
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<ServerQueryLog> m_queryLog;
};

void tst_TruncateRoads::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
    m_db = std::make_unique<ScratchDatabase>("truncate");
    QVERIFY(m_db->isValid());
    m_queryLog = std::make_unique<ServerQueryLog>();
    QVERIFY(m_queryLog->isValid());
}

void tst_TruncateRoads::init()
{
    QVERIFY(m_db->exec(
        "CREATE OR REPLACE TABLE goods (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB; "
        "INSERT INTO goods VALUES (1, 'a'), (2, 'b'), (3, 'c'); "
        "CREATE OR REPLACE TABLE parts (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB; "
        "INSERT INTO parts VALUES (1, 'p'), (2, 'q');"));
}

void tst_TruncateRoads::pendingEditIsAskedAboutBeforeTheTruncate_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<QStringList>("sent"); // the writes the general log shows, by their verb

    using B = QMessageBox::StandardButton;
    const QList<std::pair<const char *, Road>> roads{
        {"grid", Road::Grid}, {"tree", Road::Tree}, {"list", Road::List}};
    for (const auto &[name, road] : roads) {
        QTest::addRow("%s_declined", name) << road << QList<B>{B::No} << QStringList();
        QTest::addRow("%s_cancel", name) << road << QList<B>{B::Yes, B::Cancel} << QStringList();
        QTest::addRow("%s_discard", name)
            << road << QList<B>{B::Yes, B::Discard} << QStringList{u"TRUNCATE"_s};
        QTest::addRow("%s_save", name)
            << road << QList<B>{B::Yes, B::Save} << QStringList{u"UPDATE"_s, u"TRUNCATE"_s};
    }
}

// The truncation's own question first, then the one about the tab's edit, both while the server
// still holds every row. Cancel (or No to the truncation) sends nothing and keeps the edit;
// Discard truncates; Save saves the edit, then truncates. A truncated table's tab shows no rows.
void tst_TruncateRoads::pendingEditIsAskedAboutBeforeTheTruncate()
{
    QFETCH(Road, road);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(QStringList, sent);

    WhileAsked asked;
    Window w(m_db->name(), *m_queryLog);
    const QPointer<DataTableViewer> viewer = w.openEdited(u"goods"_s, 3, 2);
    QVERIFY(viewer);
    w.markSent();

    w.prompts->log.clear();
    w.prompts->questionAnswers = answers;
    asked.watch(w, m_db->name(), u"SELECT COUNT(*) FROM goods"_s);
    w.truncate(road, {u"goods"_s}, viewer);
    if (QTest::currentTestFailed())
        return;
    const bool truncates = !sent.isEmpty();
    if (truncates)
        QTRY_COMPARE_WITH_TIMEOUT(loadedRows(viewer), 0, serverWait);
    settle();

    QStringList questions{truncateQuestion(road, u"goods"_s)};
    if (answers.size() > 1)
        questions.append(unsavedQuestion);
    QCOMPARE(w.questions(), questions);
    QCOMPARE(asked.serverRows, QStringList(questions.size(), u"3"_s));
    QCOMPARE(w.writesSent(), sent);
    QCOMPARE(w.prompts->entries(u"critical"_s), QStringList());
    QCOMPARE(serverValue(m_db->name(), u"SELECT COUNT(*) FROM goods"_s),
             truncates ? u"0"_s : u"3"_s);
    QVERIFY(viewer);
    if (truncates) {
        QVERIFY(!viewer->hasUnsavedChanges());
        return;
    }
    QVERIFY(viewer->hasUnsavedChanges());
    QCOMPARE(loadedRows(viewer), 3);
    QCOMPARE(gridModel(viewer)->index(2, 1).data().toString(), u"EDIT3"_s);
    QCOMPARE(serverValue(m_db->name(), u"SELECT name FROM goods WHERE id = 3"_s), u"c"_s);
}

// Two tables from the tree, each with an edit in its data tab: each tab is asked on show, the
// second only once the first one's save has succeeded, and the tab on show before is on show
// again afterwards.
void tst_TruncateRoads::eachTabIsAskedInTurnAfterTheSaveChosen()
{
    WhileAsked asked;
    Window w(m_db->name(), *m_queryLog);
    QWidget *page = w.tabs()->currentWidget();
    QVERIFY(qobject_cast<DatabasePage *>(page));
    const QPointer<DataTableViewer> goods = w.openEdited(u"goods"_s, 3, 2);
    const QPointer<DataTableViewer> parts = w.openEdited(u"parts"_s, 2, 0);
    QVERIFY(goods && parts);
    w.tabs()->setCurrentWidget(page);
    w.markSent();

    w.prompts->log.clear();
    w.prompts->questionAnswers = {QMessageBox::Yes, QMessageBox::Save, QMessageBox::Discard};
    asked.watch(w, m_db->name(),
                u"SELECT CONCAT((SELECT name FROM goods WHERE id = 3), ',', "
                "(SELECT COUNT(*) FROM parts))"_s);
    w.truncate(Road::Tree, {u"goods"_s, u"parts"_s}, nullptr);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(loadedRows(goods) == 0 && loadedRows(parts) == 0, serverWait);
    settle();

    QCOMPARE(w.questions(),
             (QStringList{u"question|Truncate Tables|Are you sure you want to TRUNCATE 2 tables?"
                          "\n\n(goods, parts)\n\nAll data will be permanently deleted!"_s,
                          unsavedQuestion, unsavedQuestion}));
    QCOMPARE(asked.serverRows, (QStringList{u"c,2"_s, u"c,2"_s, u"EDIT3,2"_s}));
    QCOMPARE(asked.shownTabs, (QList<QWidget *>{page, goods.data(), parts.data()}));
    QCOMPARE(w.writesSent(), (QStringList{u"UPDATE"_s, u"TRUNCATE"_s, u"TRUNCATE"_s}));
    QCOMPARE(w.tabs()->currentWidget(), page);
    QVERIFY(!goods->hasUnsavedChanges() && !parts->hasUnsavedChanges());
}

void tst_TruncateRoads::refusedWhileTheTabSaves_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("refusal"); // a warning box, or the status bar's line

    QTest::newRow("grid") << Road::Grid
                          << u"warning|Truncate Table|"_s + TableChangeWriter::busyText();
    const QString status = u"The save of 'goods' is still running; try again when it is done."_s;
    QTest::newRow("tree") << Road::Tree << status;
    QTest::newRow("list") << Road::List << status;
}

// A truncation cannot wait for a save of the table's tab, held by another session's row lock: it
// is refused before its question, and nothing is sent after the save either.
void tst_TruncateRoads::refusedWhileTheTabSaves()
{
    QFETCH(Road, road);
    QFETCH(QString, refusal);

    Window w(m_db->name(), *m_queryLog);
    const QPointer<DataTableViewer> viewer = w.openEdited(u"goods"_s, 3, 2);
    QVERIFY(viewer);
    w.markSent();
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.startTransaction());
    QVERIFY(locker.executeScriptSync(u"SELECT * FROM goods WHERE id = 3 FOR UPDATE"_s, false));
    const auto unlock = qScopeGuard([&locker] { (void)locker.rollback(); });
    viewer->submitChanges();
    QVERIFY(viewer->isSaving());

    w.prompts->log.clear();
    w.prompts->questionAnswers = {QMessageBox::Yes, QMessageBox::Discard};
    w.truncate(road, {u"goods"_s}, viewer);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(w.questions(), QStringList());
    if (refusal.startsWith(u"warning|"_s))
        QCOMPARE(w.prompts->entries(u"warning"_s), QStringList{refusal.mid(8)});
    else
        QCOMPARE(w.status(), refusal);

    QVERIFY(locker.rollback());
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isSaving(), serverWait);
    settle();
    QCOMPARE(w.writesSent(), QStringList{u"UPDATE"_s});
    QCOMPARE(serverValue(m_db->name(), u"SELECT GROUP_CONCAT(name ORDER BY id) FROM goods"_s),
             u"a,b,EDIT3"_s);
}

QTEST_MAIN(tst_TruncateRoads)
#include "tst_TruncateRoads.moc"
