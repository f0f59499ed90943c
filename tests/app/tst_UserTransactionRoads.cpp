#include "ConnectionTreeItems.h"
#include "DataTableViewer.h"
#include "DatabaseBridge.h"
#include "DatabasePage.h"
#include "DropDatabaseDialog.h"
#include "DropTableDialog.h"
#include "EditableSqlModel.h"
#include "FieldsPage.h"
#include "FunctionWizard.h"
#include "MainWindow.h"
#include "QueryExecution.h"
#include "QueryResult.h"
#include "QueryWidget.h"
#include "ScreenshotFolder.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TableDesigner.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"
#include "TreeItemPath.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// The user's transaction is the user's. While a query tab's text keeps a transaction open in the
// session the connection's pages share, the program's own writing actions (the grid's Apply and
// deletes, the designer's saves, the tree's table, database and routine actions) send nothing
// that would commit it, roll it back, add to it or change autocommit, and say which tab's
// transaction stands in the way; the user's ROLLBACK then undoes what the user did, and only
// that. Outside one they work as ever, and leave autocommit as the user set it. A second client
// and the server's general log are the judges.
namespace {

enum class Action {
    GridApply,
    GridDelete,
    NewTable,
    DropTable,
    RenameTable,
    TruncateTable,
    DuplicateTable,
    DesignSave,
    CommentUpdate,
    NewDatabase,
    DropDatabase,
    NewRoutine,
};

// The actions that ask the user something before they write: whether the action is meant, a
// name, or what becomes of the unsaved work of the tabs they close or read again.
enum class AskingRoad {
    DropDatabase,
    NewDatabase,
    NewTable,
    DropTableTree,
    DropTableList,
    RenameTableTree,
    RenameTableList,
    TruncateTree,
    TruncateList,
    TruncateGrid,
    GridDelete,
};

// What the user's query tab ran before the action, and what it means.
struct UserState
{
    const char *tag;
    QString text;
    QString autocommit; // @@autocommit as the text left it
    bool transactionOpen;
};

const QString kUserUpdate = u"UPDATE people SET score = 100 WHERE id = 1"_s;

const QString kRefusal =
    u"Not sent: the query tab \"Query 1\" has a transaction open on this connection, which this "
    "would commit, roll back or add to. Commit it or roll it back (COMMIT or ROLLBACK in a query "
    "tab of this connection), then try again."_s;

QString serverValue(const QString &sql)
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge))
        return u"no connection"_s;
    const ScalarResult value = bridge.executeScalarResult(sql);
    return value.ok() ? value.value.toString() : u"error: "_s + value.error;
}

bool tableExists(const QString &db, const QString &table)
{
    return serverValue(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                       "'%1' AND TABLE_NAME = '%2'"_s.arg(db, table)) == u"1"_s;
}

bool databaseExists(const QString &db)
{
    return serverValue(u"SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = "
                       "'%1'"_s.arg(db)) == u"1"_s;
}

// The values of the `counts` table of `db`, in a second client's eyes.
QString countsOf(const QString &db)
{
    return serverValue(u"SELECT GROUP_CONCAT(n ORDER BY id) FROM `%1`.counts"_s.arg(db));
}

// The statements among `sent` that would end, join or change a transaction of the session.
QStringList transactionTouching(const QStringList &sent)
{
    static const QStringList verbs{u"UPDATE"_s, u"DELETE"_s,   u"INSERT"_s, u"CREATE"_s,
                                   u"DROP"_s,   u"ALTER"_s,    u"RENAME"_s, u"TRUNCATE"_s,
                                   u"COMMIT"_s, u"ROLLBACK"_s, u"START"_s,  u"BEGIN"_s};
    QStringList found;
    for (const QString &statement : sent) {
        const QString simple = statement.simplified();
        if (verbs.contains(simple.section(u' ', 0, 0).toUpper()) ||
            simple.startsWith(u"SET autocommit"_s, Qt::CaseInsensitive))
            found.append(simple);
    }
    return found;
}

EditableSqlModel *gridModel(const DataTableViewer *viewer)
{
    return qobject_cast<EditableSqlModel *>(viewer->findChild<QTableView *>()->model());
}

// The main window on the test's database, with its page and a query tab ("Query 1") open.
struct Window : TestWindow
{
    Window(const QString &db, const ServerQueryLog &log)
        : TestWindow({TestProfiles::server("A")}, {}, Shown::Yes,
                     std::make_unique<ScriptedAppPrompts>())
        , db(db)
        , log(log)
        , connection(connect(u"A"_s, db))
        , database(connection ? openDatabase(connection, db) : nullptr)
    {
        if (!database)
            return;
        tree()->setCurrentItem(database);
        QMetaObject::invokeMethod(window.get(), "handleNewQuery");
        query = qobject_cast<QueryWidget *>(tabs()->currentWidget());
    }

    QString db;
    const ServerQueryLog &log;
    QTreeWidgetItem *connection;
    QTreeWidgetItem *database;
    QPointer<QueryWidget> query;
    qsizetype sentBefore = 0;

    DatabaseBridge *bridge() const { return window->getBridgeForItem(connection); }
    ScriptedAppPrompts *windowPrompts() const
    {
        return static_cast<ScriptedAppPrompts *>(appPrompts);
    }

    // Runs `text` in the query tab as Run does; what it reported.
    QueryResult runForResult(const QString &text) const
    {
        QSignalSpy finished(query->findChild<QueryExecution *>(),
                            &QueryExecution::statementFinished);
        query->setQueryText(text);
        QMetaObject::invokeMethod(query, "runQuery");
        QueryResult result;
        result.error = u"no answer"_s;
        if (finished.wait(serverWait))
            result = qvariant_cast<QueryResult>(finished.last().at(1));
        return result;
    }
    // The error of runForResult.
    QString run(const QString &text) const { return runForResult(text).error; }

    QStringList sent() const { return log.statementsOf(bridge()->serverConnectionId()); }
    void markSent() { sentBefore = sent().size(); }
    QStringList sentSinceMark() const { return sent().mid(sentBefore); }

    // Every box shown so far, by the features and by the window.
    QStringList boxes() const { return prompts->log + windowPrompts()->log; }
    // What was asked of the user so far: questions, names and dialogs.
    QStringList asked() const
    {
        QStringList found;
        for (const QString &box : boxes()) {
            const QString kind = box.section(u'|', 0, 0);
            if (kind.contains(u"uestion"_s) || kind == u"getText"_s || kind == u"execDialog"_s)
                found.append(box);
        }
        return found;
    }
    bool refused() const
    {
        const QStringList shown = boxes();
        return std::any_of(shown.cbegin(), shown.cend(),
                           [](const QString &box) { return box.contains(kRefusal); });
    }

    // Right-clicks `table` in the database page's list and picks `choice`.
    void listMenu(const QString &table, const QString &choice) const
    {
        auto *page = tabs()->findChild<DatabasePage *>();
        QVERIFY(page);
        QTableWidget *list = page->tableList();
        const QList<QTableWidgetItem *> found = list->findItems(table, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        list->clearSelection();
        list->selectRow(found.first()->row());
        prompts->menuChoices = {choice};
        emit list->customContextMenuRequested(list->visualItemRect(found.first()).center());
    }

    // Right-clicks the first cell of `viewer`'s grid and picks `choice`.
    void gridMenu(DataTableViewer *viewer, const QString &choice) const
    {
        QTableView *grid = viewer->findChild<QTableView *>();
        prompts->menuChoices = {choice};
        emit grid->customContextMenuRequested(
            grid->visualRect(grid->model()->index(0, 1)).center());
    }

    // The table's data tab, once its rows are shown.
    DataTableViewer *openData(const QString &table) const
    {
        activate(findTableItem(database, table));
        auto *viewer = qobject_cast<DataTableViewer *>(tabs()->currentWidget());
        if (!viewer ||
            !QTest::qWaitFor([viewer] { return gridModel(viewer)->rowCount() > 1; }, serverWait))
            return nullptr;
        settle();
        return viewer;
    }

    // The table's design tab with a new table comment typed, once its columns are shown.
    TableDesigner *openDesignWithComment(const QString &table) const
    {
        if (!menu(findTableItem(database, table), u"Design Table"_s))
            return nullptr;
        auto *designer = qobject_cast<TableDesigner *>(tabs()->currentWidget());
        if (!designer ||
            !QTest::qWaitFor(
                [designer] { return designer->findChild<FieldsPage *>()->grid()->rowCount() > 0; },
                serverWait))
            return nullptr;
        settle();
        designer->findChild<QPlainTextEdit *>(u"tableCommentEditor"_s)->setPlainText(u"new"_s);
        return designer;
    }
};

// The function wizard, filled in and finished as the user would; its result once the server
// has answered, with the routine or with an error box (in `prompts`).
int createRoutine(FunctionWizard *wizard, const ScriptedPrompts &prompts)
{
    wizard->show();
    wizard->findChild<QLineEdit *>(u"routineNameEdit"_s)->setText(u"made_routine"_s);
    wizard->next();
    wizard->next();
    QSignalSpy finished(wizard, &QDialog::finished);
    wizard->button(QWizard::FinishButton)->click();
    // Refused, the wizard stays open with its box shown: it is cancelled then.
    if (!QTest::qWaitFor(
            [&] { return !finished.isEmpty() || !prompts.entries(u"critical"_s).isEmpty(); },
            serverWait) ||
        finished.isEmpty())
        wizard->reject();
    return wizard->result();
}

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(AskingRoad)

class tst_UserTransactionRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void actionLeavesTheUsersTransactionAlone_data();
    void actionLeavesTheUsersTransactionAlone();
    void theUsersCommitLetsTheSaveGo();
    void anotherTabsTransactionIsNamedToo();
    void refusedBeforeAnythingIsAsked_data();
    void refusedBeforeAnythingIsAsked();
    void refusalOnShow();
    void programReadsLeaveNoTransactionOpen_data();
    void programReadsLeaveNoTransactionOpen();

private:
    // Starts `action` from the tree or the toolbar, or readies the answers of the questions of
    // an action the test starts from its tab; false when the road was not there.
    bool start(Window &w, Action action) const;
    // Whether the action's change is on the server.
    bool done(Action action) const;
    // Waits until the action has ended, refused or done.
    bool ended(const Window &w, Action action, bool refuses) const;
    // The window on the database the asking roads act on, its `counts` table's data tab open
    // with an edit not yet saved, after the query tab ran `userText`; null when a step failed.
    std::unique_ptr<Window> windowWithUnsavedWork(const QString &userText,
                                                  QPointer<DataTableViewer> &viewer) const;
    // Takes `road`, readying the answers that let it do its work.
    void start(const Window &w, AskingRoad road, DataTableViewer *viewer) const;
    // Whether the road's change is on the server.
    bool done(AskingRoad road) const;

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<ServerQueryLog> m_queryLog;
    QString m_goneDb;
    QString m_newDb;
};

void tst_UserTransactionRoads::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
    m_db = std::make_unique<ScratchDatabase>("usertxn");
    QVERIFY(m_db->isValid());
    m_goneDb = m_db->name() + u"_gone"_s;
    m_newDb = m_db->name() + u"_new"_s;
    m_queryLog = std::make_unique<ServerQueryLog>();
    QVERIFY(m_queryLog->isValid());
}

void tst_UserTransactionRoads::init()
{
    QVERIFY(m_db->exec(
        "DROP TABLE IF EXISTS made, renamed, extra_copy; DROP PROCEDURE IF EXISTS made_routine; "
        "CREATE OR REPLACE TABLE people (id INT PRIMARY KEY, name VARCHAR(20), score DECIMAL(5,1)) "
        "ENGINE=InnoDB; INSERT INTO people VALUES (1, 'ann', 1.5), (2, 'bob', 2.5); "
        "CREATE OR REPLACE TABLE extra (id INT PRIMARY KEY) ENGINE=InnoDB; "
        "INSERT INTO extra VALUES (1), (2);"));
    QVERIFY(m_db->exec(u"DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%2`; "
                       "DROP DATABASE IF EXISTS `%3`"_s.arg(m_goneDb, m_goneDb, m_newDb)));
}

void tst_UserTransactionRoads::cleanup()
{
    QVERIFY(m_db->exec(
        u"DROP DATABASE IF EXISTS `%1`; DROP DATABASE IF EXISTS `%2`"_s.arg(m_goneDb, m_newDb)));
}

bool tst_UserTransactionRoads::start(Window &w, Action action) const
{
    w.prompts->questionAnswers = {QMessageBox::Yes};
    w.prompts->dialogHandler = [this, &w](QDialog *dialog) {
        if (auto *wizard = qobject_cast<FunctionWizard *>(dialog))
            return createRoutine(wizard, *w.prompts);
        if (auto *dropTable = qobject_cast<DropTableDialog *>(dialog)) {
            dropTable->confirmBox()->setChecked(true);
            dropTable->deleteButton()->click();
        } else if (auto *dropDatabase = qobject_cast<DropDatabaseDialog *>(dialog)) {
            dropDatabase->nameEdit()->setText(m_goneDb);
            dropDatabase->deleteButton()->click();
        } else if (auto *name = dialog->findChild<QLineEdit *>()) {
            name->setText(m_newDb);
            return int(QDialog::Accepted);
        }
        return dialog->result();
    };
    QTreeWidgetItem *extra = findTableItem(w.database, u"extra"_s);
    switch (action) {
    case Action::GridApply:
    case Action::GridDelete:
        return true;
    case Action::NewTable:
        w.prompts->textAnswers = {u"made"_s};
        return w.menu(w.database, u"New Table..."_s);
    case Action::DropTable:
        return w.menu(extra, u"Drop Table"_s);
    case Action::RenameTable:
        w.prompts->textAnswers = {u"renamed"_s};
        return w.menu(extra, u"Rename Table"_s);
    case Action::TruncateTable:
        return w.menu(extra, u"Truncate Table"_s);
    case Action::DuplicateTable:
        w.prompts->textAnswers = {u"extra_copy"_s};
        return w.menu(extra, u"Duplicate Table > Structure Only"_s);
    case Action::DesignSave:
    case Action::CommentUpdate:
        return true;
    case Action::NewDatabase:
        return w.menu(w.connection, u"New Database"_s);
    case Action::DropDatabase:
        return w.menu(findDatabaseItem(w.connection, m_goneDb), u"Drop Database..."_s);
    case Action::NewRoutine:
        return QMetaObject::invokeMethod(w.window.get(), "handleFunctionClicked");
    }
    return false;
}

bool tst_UserTransactionRoads::done(Action action) const
{
    const QString db = m_db->name();
    switch (action) {
    case Action::GridApply:
        return serverValue(u"SELECT name FROM `%1`.people WHERE id = 2"_s.arg(db)) == u"EDITED"_s;
    case Action::GridDelete:
        return serverValue(u"SELECT COUNT(*) FROM `%1`.people"_s.arg(db)) == u"1"_s;
    case Action::NewTable:
        return tableExists(db, u"made"_s);
    case Action::DropTable:
        return !tableExists(db, u"extra"_s);
    case Action::RenameTable:
        return tableExists(db, u"renamed"_s);
    case Action::TruncateTable:
        return serverValue(u"SELECT COUNT(*) FROM `%1`.extra"_s.arg(db)) == u"0"_s;
    case Action::DuplicateTable:
        return tableExists(db, u"extra_copy"_s);
    case Action::DesignSave:
    case Action::CommentUpdate:
        return serverValue(u"SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE "
                           "TABLE_SCHEMA = '%1' AND TABLE_NAME = 'extra'"_s.arg(db)) == u"new"_s;
    case Action::NewDatabase:
        return databaseExists(m_newDb);
    case Action::DropDatabase:
        return !databaseExists(m_goneDb);
    case Action::NewRoutine:
        return serverValue(u"SELECT COUNT(*) FROM information_schema.ROUTINES WHERE "
                           "ROUTINE_SCHEMA = '%1' AND ROUTINE_NAME = 'made_routine'"_s.arg(db)) ==
               u"1"_s;
    }
    return false;
}

bool tst_UserTransactionRoads::ended(const Window &w, Action action, bool refuses) const
{
    const bool over =
        QTest::qWaitFor([&] { return refuses ? w.refused() : done(action); }, serverWait);
    settle();
    return over;
}

void tst_UserTransactionRoads::actionLeavesTheUsersTransactionAlone_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("userText");
    QTest::addColumn<QString>("autocommit");
    QTest::addColumn<bool>("refuses");

    const QList<UserState> states{
        {"start_transaction", u"START TRANSACTION; "_s + kUserUpdate, u"1"_s, true},
        {"begin", u"BEGIN; "_s + kUserUpdate, u"1"_s, true},
        {"autocommit_off", u"SET autocommit = 0; "_s + kUserUpdate, u"0"_s, true},
        // Nothing is open until a statement reads or writes a table: the action goes, and
        // autocommit stays off.
        {"autocommit_off_idle", u"SET autocommit = 0"_s, u"0"_s, false},
        {"none", u"SELECT 1"_s, u"1"_s, false},
    };
    const QList<std::pair<const char *, Action>> actions{
        {"grid_apply", Action::GridApply},
        {"grid_delete", Action::GridDelete},
        {"new_table", Action::NewTable},
        {"drop_table", Action::DropTable},
        {"rename_table", Action::RenameTable},
        {"truncate_table", Action::TruncateTable},
        {"duplicate_table", Action::DuplicateTable},
        {"design_save", Action::DesignSave},
        {"comment_update", Action::CommentUpdate},
        {"new_database", Action::NewDatabase},
        {"drop_database", Action::DropDatabase},
        {"new_routine", Action::NewRoutine},
    };
    for (const auto &[name, action] : actions) {
        for (const UserState &state : states) {
            // Duplicate Table runs on a connection of its own, where it cannot reach the
            // transaction: it goes whatever the tab holds open.
            const bool refuses = state.transactionOpen && action != Action::DuplicateTable;
            QTest::addRow("%s_%s", name, state.tag)
                << action << state.text << state.autocommit << refuses;
        }
    }
}

// After the action, the user's ROLLBACK leaves the user's table as it was before the
// transaction, in a second client's eyes, and autocommit is as the user set it. A refused action
// names the tab, sends nothing that would end, join or change the transaction and changes
// nothing; an action outside one does its work.
void tst_UserTransactionRoads::actionLeavesTheUsersTransactionAlone()
{
    QFETCH(Action, action);
    QFETCH(QString, userText);
    QFETCH(QString, autocommit);
    QFETCH(bool, refuses);

    Window w(m_db->name(), *m_queryLog);
    QVERIFY(w.query);
    QPointer<TableDesigner> designer;
    if (action == Action::DesignSave || action == Action::CommentUpdate) {
        designer = w.openDesignWithComment(u"extra"_s);
        QVERIFY(designer);
        w.tabs()->setCurrentWidget(w.query);
    }
    QCOMPARE(w.run(userText), QString());
    QPointer<DataTableViewer> viewer;
    if (action == Action::GridApply || action == Action::GridDelete) {
        viewer = w.openData(u"people"_s);
        QVERIFY(viewer);
        // The grid reads the session's rows, the user's uncommitted change among them.
        QCOMPARE(gridModel(viewer)->index(0, 2).data().toString(), refuses ? u"100.0"_s : u"1.5"_s);
    }
    w.markSent();

    QVERIFY(start(w, action));
    if (action == Action::GridApply) {
        QVERIFY(gridModel(viewer)->setData(gridModel(viewer)->index(1, 1), u"EDITED"_s));
        viewer->submitChanges();
    } else if (action == Action::GridDelete) {
        viewer->deleteRows({1});
    } else if (action == Action::DesignSave) {
        designer->saveChanges();
    } else if (action == Action::CommentUpdate) {
        QVERIFY(QMetaObject::invokeMethod(designer, "updateTableComment"));
    }
    QVERIFY2(ended(w, action, refuses), qPrintable(w.boxes().join(u'\n')));
    const QStringList touching = transactionTouching(w.sentSinceMark());
    if (refuses) {
        QCOMPARE(touching, QStringList());
        QVERIFY(!done(action));
        if (action == Action::GridApply) {
            QVERIFY(viewer);
            QVERIFY(viewer->hasUnsavedChanges());
            QCOMPARE(gridModel(viewer)->index(1, 1).data().toString(), u"EDITED"_s);
        }
    } else {
        QVERIFY2(!w.refused(), qPrintable(w.boxes().join(u'\n')));
    }

    QCOMPARE(w.run(u"ROLLBACK"_s), QString());
    QCOMPARE(serverValue(u"SELECT score FROM `%1`.people WHERE id = 1"_s.arg(m_db->name())),
             u"1.5"_s);
    QCOMPARE(w.bridge()->executeScalarResult(u"SELECT @@autocommit"_s).value.toString(),
             autocommit);
}

// The refusal's way out: once the user commits, the same Apply saves the edit it kept, and the
// user's change is committed with the user's COMMIT, not with the save.
void tst_UserTransactionRoads::theUsersCommitLetsTheSaveGo()
{
    Window w(m_db->name(), *m_queryLog);
    QVERIFY(w.query);
    const QPointer<DataTableViewer> viewer = w.openData(u"people"_s);
    QVERIFY(viewer);
    QCOMPARE(w.run(u"START TRANSACTION; "_s + kUserUpdate), QString());
    QVERIFY(gridModel(viewer)->setData(gridModel(viewer)->index(1, 1), u"EDITED"_s));
    viewer->submitChanges();
    QTRY_VERIFY_WITH_TIMEOUT(w.refused(), serverWait);
    QCOMPARE(w.prompts->entries(u"critical"_s),
             QStringList{u"Save Error|"_s + kRefusal + u"\n\nNo change was made."_s});
    settle();
    QVERIFY(viewer->hasUnsavedChanges());
    QCOMPARE(serverValue(u"SELECT score FROM `%1`.people WHERE id = 1"_s.arg(m_db->name())),
             u"1.5"_s);

    QCOMPARE(w.run(u"COMMIT"_s), QString());
    QCOMPARE(serverValue(u"SELECT score FROM `%1`.people WHERE id = 1"_s.arg(m_db->name())),
             u"100.0"_s);
    viewer->submitChanges();
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->hasUnsavedChanges(), serverWait);
    QCOMPARE(serverValue(u"SELECT name FROM `%1`.people WHERE id = 2"_s.arg(m_db->name())),
             u"EDITED"_s);
    QCOMPARE(w.prompts->entries(u"critical"_s).size(), 1);
}

// Every tab whose text went into the open transaction is named, whichever opened it; a COMMIT
// in any of them ends it.
void tst_UserTransactionRoads::anotherTabsTransactionIsNamedToo()
{
    Window w(m_db->name(), *m_queryLog);
    QVERIFY(w.query);
    QCOMPARE(w.run(u"START TRANSACTION"_s), QString());
    const QPointer<QueryWidget> first = w.query;
    w.tree()->setCurrentItem(w.database);
    QMetaObject::invokeMethod(w.window.get(), "handleNewQuery");
    w.query = qobject_cast<QueryWidget *>(w.tabs()->currentWidget());
    QVERIFY(w.query && w.query != first);
    QCOMPARE(w.run(kUserUpdate), QString());

    w.prompts->textAnswers = {u"made"_s};
    QVERIFY(w.menu(w.database, u"New Table..."_s));
    const QString both = QString(kRefusal).replace(
        u"the query tab \"Query 1\" has"_s, u"the query tabs \"Query 1\" and \"Query 2\" have"_s);
    QTRY_COMPARE_WITH_TIMEOUT(w.prompts->entries(u"critical"_s),
                              QStringList{u"Error|Failed to create table: "_s + both}, serverWait);
    QVERIFY(!tableExists(m_db->name(), u"made"_s));

    QCOMPARE(w.run(u"COMMIT"_s), QString());
    w.prompts->textAnswers = {u"made"_s};
    QVERIFY(w.menu(w.database, u"New Table..."_s));
    QTRY_VERIFY_WITH_TIMEOUT(tableExists(m_db->name(), u"made"_s), serverWait);
    QCOMPARE(serverValue(u"SELECT score FROM `%1`.people WHERE id = 1"_s.arg(m_db->name())),
             u"100.0"_s);
}

std::unique_ptr<Window>
tst_UserTransactionRoads::windowWithUnsavedWork(const QString &userText,
                                                QPointer<DataTableViewer> &viewer) const
{
    if (!m_db->exec(u"CREATE TABLE `%1`.counts (id INT PRIMARY KEY, n INT) ENGINE=InnoDB; "
                    "INSERT INTO `%1`.counts VALUES (1, 10), (2, 20), (3, 30)"_s.arg(m_goneDb)))
        return nullptr;
    auto w = std::make_unique<Window>(m_goneDb, *m_queryLog);
    if (!w->query || !w->run(userText).isEmpty())
        return nullptr;
    // The user goes on typing in the query tab: its text is unsaved.
    auto *editor = w->query->findChild<QPlainTextEdit *>();
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText(u"\n-- and then"_s);
    viewer = w->openData(u"counts"_s);
    if (!w->query->hasUnsavedChanges() || !viewer ||
        !gridModel(viewer)->setData(gridModel(viewer)->index(0, 1), u"99"_s))
        return nullptr;
    w->prompts->log.clear();
    w->windowPrompts()->log.clear();
    w->markSent();
    return w;
}

void tst_UserTransactionRoads::start(const Window &w, AskingRoad road,
                                     DataTableViewer *viewer) const
{
    using B = QMessageBox::StandardButton;
    QTreeWidgetItem *counts = findTableItem(w.database, u"counts"_s);
    w.prompts->dialogHandler = [this](QDialog *dialog) {
        if (auto *dropTable = qobject_cast<DropTableDialog *>(dialog)) {
            dropTable->confirmBox()->setChecked(true);
            dropTable->deleteButton()->click();
        } else if (auto *dropDatabase = qobject_cast<DropDatabaseDialog *>(dialog)) {
            dropDatabase->nameEdit()->setText(m_goneDb);
            dropDatabase->deleteButton()->click();
        } else if (auto *name = dialog->findChild<QLineEdit *>()) {
            name->setText(m_newDb);
            return int(QDialog::Accepted);
        }
        return dialog->result();
    };
    // The answers that let each road go on: its own question, then the ones about the query
    // tab's text and the grid's edit, in the order the road asks them.
    switch (road) {
    case AskingRoad::DropDatabase:
        w.prompts->questionAnswers = {B::Discard, B::Yes};
        QVERIFY(w.menu(w.database, u"Drop Database..."_s));
        break;
    case AskingRoad::NewDatabase:
        QVERIFY(w.menu(w.connection, u"New Database"_s));
        break;
    case AskingRoad::NewTable:
        w.prompts->textAnswers = {u"made"_s};
        QVERIFY(w.menu(w.database, u"New Table..."_s));
        break;
    case AskingRoad::DropTableTree:
        w.prompts->questionAnswers = {B::Yes};
        QVERIFY(w.menu(counts, u"Drop Table"_s));
        break;
    case AskingRoad::DropTableList:
        w.prompts->questionAnswers = {B::Yes};
        w.listMenu(u"counts"_s, u"Drop Table"_s);
        break;
    case AskingRoad::RenameTableTree:
        w.prompts->textAnswers = {u"renamed"_s};
        w.prompts->questionAnswers = {B::Yes};
        QVERIFY(w.menu(counts, u"Rename Table"_s));
        break;
    case AskingRoad::RenameTableList:
        w.prompts->textAnswers = {u"renamed"_s};
        w.prompts->questionAnswers = {B::Yes};
        w.listMenu(u"counts"_s, u"Rename Table"_s);
        break;
    case AskingRoad::TruncateTree:
        w.prompts->questionAnswers = {B::Yes, B::Discard};
        QVERIFY(w.menu(counts, u"Truncate Table"_s));
        break;
    case AskingRoad::TruncateList:
        w.prompts->questionAnswers = {B::Yes, B::Discard};
        w.listMenu(u"counts"_s, u"Truncate Table"_s);
        break;
    case AskingRoad::TruncateGrid:
        w.prompts->questionAnswers = {B::Yes, B::Discard};
        w.gridMenu(viewer, u"Truncate Table"_s);
        break;
    case AskingRoad::GridDelete:
        w.prompts->questionAnswers = {B::Yes};
        viewer->deleteRows({2});
        break;
    }
}

bool tst_UserTransactionRoads::done(AskingRoad road) const
{
    switch (road) {
    case AskingRoad::DropDatabase:
        return !databaseExists(m_goneDb);
    case AskingRoad::NewDatabase:
        return databaseExists(m_newDb);
    case AskingRoad::NewTable:
        return tableExists(m_goneDb, u"made"_s);
    case AskingRoad::DropTableTree:
    case AskingRoad::DropTableList:
        return !tableExists(m_goneDb, u"counts"_s);
    case AskingRoad::RenameTableTree:
    case AskingRoad::RenameTableList:
        return tableExists(m_goneDb, u"renamed"_s);
    case AskingRoad::TruncateTree:
    case AskingRoad::TruncateList:
    case AskingRoad::TruncateGrid:
        return countsOf(m_goneDb).isEmpty();
    case AskingRoad::GridDelete:
        return countsOf(m_goneDb) == u"10,20"_s;
    }
    return false;
}

void tst_UserTransactionRoads::refusedBeforeAnythingIsAsked_data()
{
    QTest::addColumn<AskingRoad>("road");
    QTest::addColumn<bool>("transactionOpen");
    QTest::addColumn<QString>("refusalBox"); // the box's title and the text before the refusal

    const QList<std::tuple<const char *, AskingRoad, QString>> roads{
        {"drop_database", AskingRoad::DropDatabase, u"Error|Failed to drop database: "_s},
        {"new_database", AskingRoad::NewDatabase, u"Error|Failed to create database: "_s},
        {"new_table", AskingRoad::NewTable, u"Error|Failed to create table: "_s},
        {"drop_table_tree", AskingRoad::DropTableTree, u"Error|Failed to drop table: "_s},
        {"drop_table_list", AskingRoad::DropTableList, u"Error|Failed to drop table: "_s},
        {"rename_table_tree", AskingRoad::RenameTableTree, u"Error|Failed to rename table: "_s},
        {"rename_table_list", AskingRoad::RenameTableList, u"Error|Failed to rename table: "_s},
        {"truncate_tree", AskingRoad::TruncateTree, u"Error|Failed to truncate table: "_s},
        {"truncate_list", AskingRoad::TruncateList, u"Error|Failed to truncate table: "_s},
        {"truncate_grid", AskingRoad::TruncateGrid, u"Error|Failed to truncate table: "_s},
        {"grid_delete", AskingRoad::GridDelete, u"Delete Error|Failed to delete records: "_s},
    };
    for (const auto &[name, road, box] : roads) {
        QTest::addRow("%s_refused", name) << road << true << box;
        QTest::addRow("%s_goes", name) << road << false << box;
    }
}

// While the user's transaction is open, an action that would be refused for it says so before it
// asks anything: no question, name or dialog, every tab stays with its text and its edit, nothing
// is sent, and the transaction stays the user's to end. Without one, the same road asks its
// questions and does its work.
void tst_UserTransactionRoads::refusedBeforeAnythingIsAsked()
{
    QFETCH(AskingRoad, road);
    QFETCH(bool, transactionOpen);
    QFETCH(QString, refusalBox);

    const QString userText = transactionOpen
                                 ? u"START TRANSACTION; UPDATE counts SET n = n + 1 WHERE id = 2"_s
                                 : u"SELECT 1"_s;
    QPointer<DataTableViewer> viewer;
    const std::unique_ptr<Window> w = windowWithUnsavedWork(userText, viewer);
    QVERIFY(w);
    const QStringList tabs = w->tabTitles();

    start(*w, road, viewer);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(
        QTest::qWaitFor([&] { return transactionOpen ? w->refused() : done(road); }, serverWait),
        qPrintable(w->boxes().join(u'\n')));
    settle();
    if (!transactionOpen) {
        QVERIFY(!w->asked().isEmpty());
        QCOMPARE(w->prompts->entries(u"critical"_s), QStringList());
        return;
    }
    QCOMPARE(w->asked(), QStringList());
    QCOMPARE(w->prompts->entries(u"critical"_s), QStringList{refusalBox + kRefusal});
    QCOMPARE(w->tabTitles(), tabs);
    QVERIFY(viewer && viewer->hasUnsavedChanges());
    QCOMPARE(gridModel(viewer)->index(0, 1).data().toString(), u"99"_s);
    QVERIFY(w->query && w->query->hasUnsavedChanges());
    QVERIFY(w->query->findChild<QPlainTextEdit *>()->toPlainText().endsWith(u"-- and then"_s));
    QCOMPARE(transactionTouching(w->sentSinceMark()), QStringList());
    QVERIFY(!done(road));

    // The transaction is still the user's: its change is there for its own ROLLBACK to undo.
    QCOMPARE(
        w->runForResult(u"SELECT n FROM counts WHERE id = 2"_s).rows.value(0).value(0).toString(),
        u"21"_s);
    QCOMPARE(w->run(u"ROLLBACK"_s), QString());
    QCOMPARE(countsOf(m_goneDb), u"10,20,30"_s);
}

// For review by eye: the box Drop Database shows, drawn as the real message box draws it, over
// the window whose tabs it left open.
void tst_UserTransactionRoads::refusalOnShow()
{
    QPointer<DataTableViewer> viewer;
    const std::unique_ptr<Window> w = windowWithUnsavedWork(
        u"START TRANSACTION; UPDATE counts SET n = n + 1 WHERE id = 2"_s, viewer);
    QVERIFY(w);
    start(*w, AskingRoad::DropDatabase, viewer);
    QTRY_VERIFY_WITH_TIMEOUT(w->refused(), serverWait);
    const QString shown = w->prompts->entries(u"critical"_s).value(0);
    w->window->resize(1200, 800);
    QMessageBox box(QMessageBox::Critical, shown.section(u'|', 0, 0), shown.section(u'|', 1),
                    QMessageBox::Ok, w->window.get());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QString folder = screenshotFolder();
    QVERIFY(box.grab().save(folder + u"/drop-database-refused-for-the-users-transaction.png"_s));
    QVERIFY(w->window->grab().save(folder + u"/drop-database-refused-tabs-kept.png"_s));
    QVERIFY(w->query);
    QCOMPARE(w->run(u"ROLLBACK"_s), QString());
}

void tst_UserTransactionRoads::programReadsLeaveNoTransactionOpen_data()
{
    QTest::addColumn<QString>("userText");
    QTest::addColumn<bool>("autocommit");

    QTest::newRow("autocommit_off")
        << u"SET autocommit = 0; "_s + kUserUpdate + u"; ROLLBACK"_s << false;
    QTest::newRow("autocommit_on") << u"SET autocommit = 1; SELECT 1"_s << true;
}

// With autocommit off and nothing open, the program's own reads (a data tab's page, the rows a
// save reads back) leave no transaction open in the session: another client's ALTER TABLE waits
// for no lock of theirs, a text the query tab runs next joins nothing, and so the tab is not
// named by a refusal of the next action. With autocommit on, nothing more is sent for it.
void tst_UserTransactionRoads::programReadsLeaveNoTransactionOpen()
{
    QFETCH(QString, userText);
    QFETCH(bool, autocommit);

    Window w(m_db->name(), *m_queryLog);
    QVERIFY(w.query);
    QCOMPARE(w.run(userText), QString());
    const QPointer<DataTableViewer> viewer = w.openData(u"people"_s);
    QVERIFY(viewer);
    w.markSent();

    QVERIFY(gridModel(viewer)->setData(gridModel(viewer)->index(1, 1), u"EDITED"_s));
    viewer->submitChanges();
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->hasUnsavedChanges() && !viewer->isSaving(), serverWait);
    QCOMPARE(serverValue(u"SELECT name FROM `%1`.people WHERE id = 2"_s.arg(m_db->name())),
             u"EDITED"_s);
    viewer->updateDataQuery();
    QTRY_VERIFY_WITH_TIMEOUT(gridModel(viewer)->rowCount() > 1, serverWait);
    settle();

    DatabaseBridge other;
    QVERIFY(TestDatabase::connect(other, m_db->name()));
    QCOMPARE(
        other.executeUpdateResultSync(u"ALTER TABLE people NOWAIT COMMENT = 'changed'"_s, {}).error,
        QString());
    QCOMPARE(w.runForResult(u"SELECT @@in_transaction"_s).rows.value(0).value(0).toString(),
             u"0"_s);
    const QStringList ends = w.sentSinceMark().filter(u"ROLLBACK"_s);
    if (autocommit)
        QCOMPARE(ends, QStringList());
    else
        QVERIFY2(!ends.isEmpty(), qPrintable(w.sentSinceMark().join(u'\n')));

    w.prompts->questionAnswers = {QMessageBox::Yes};
    QVERIFY(w.menu(findTableItem(w.database, u"extra"_s), u"Truncate Table"_s));
    QTRY_COMPARE_WITH_TIMEOUT(serverValue(u"SELECT COUNT(*) FROM `%1`.extra"_s.arg(m_db->name())),
                              u"0"_s, serverWait);
    settle();
    QCOMPARE(w.prompts->entries(u"critical"_s), QStringList());
    QCOMPARE(w.bridge()->executeScalarResult(u"SELECT @@autocommit"_s).value.toString(),
             autocommit ? u"1"_s : u"0"_s);
}

QTEST_MAIN(tst_UserTransactionRoads)
#include "tst_UserTransactionRoads.moc"
