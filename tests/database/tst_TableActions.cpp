/*
 * Runs each table action against a fresh scratch database, checking its outcome in the server's
 * catalog and in the logs kept by the host and the prompts. Every TableActions comes from
 * actions(), which counts the reloads it requests in m_reloads. Asynchronous work is awaited in
 * one of two ways: through the host's waitForActions(), or through finished() on the JobHandle of
 * a returned progress window. Status texts, prompts and host calls are logged as fields joined by
 * '|', and the expectations compare against that form.
 */
#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "JobProgressDialog.h"
#include "RecordingTableHost.h"
#include "ScriptedPrompts.h"
#include "TableActions.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// The table actions against the test server, with the window played by a recording host and
// the user by scripted prompts.
class tst_TableActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void createTable();
    void duplicateSeveralTakesFreeNames();
    void duplicateOneAsksForTheName();
    void duplicateRunsAsAJobThatCancels();
    void duplicateCutWhileCopyingRowsNamesTheStep_data();
    void duplicateCutWhileCopyingRowsNamesTheStep();
    void truncateReportsTheFailedTableAndRefreshesTheOthers();
    void renameStaysInItsDatabase();
    void exportEachGoesOnAfterAnExport();
    void importEachStopsWhenOneIsLeft();
    void designSaveReloads();
    void dropReloadsWhenTheDialogsAreDone();
    void dumpFilesStayInTheChosenFolder();
    void nothingRunsWithoutAConnection();
    void actionsDoNotWaitForTheServer();

private:
    TableActions actions();
    bool finished(JobProgressDialog *window);
    QStringList tables();
    // Reads the first value of a query on the test's own connection as text, so counts compare as
    // strings such as "2".
    QString scalar(const QString &sql) { return m_bridge.executeScalar(sql).toString(); }

    // Connected once in initTestCase and handed to every host, so actions and checks go through
    // the same connection object.
    DatabaseBridge m_bridge;
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<QWidget> m_window; // where the actions report
    // Shared with every TableActions that actions() makes, so it outlives those temporaries across
    // a case.
    std::shared_ptr<RecordingTableHost> m_host;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Bumped by the reload callback of each TableActions and reset to 0 in init, so each case
    // counts only its own reloads.
    int m_reloads = 0;
};

void tst_TableActions::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // Test mode points QStandardPaths at test locations, keeping any folders the actions look up
    // away from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(TestDatabase::connect(m_bridge));
}

void tst_TableActions::init()
{
    // A new scratch database for each case, so tables left by one case never meet the names
    // another expects.
    m_db = std::make_unique<ScratchDatabase>("actions");
    QVERIFY(m_db->isValid());
    m_window = std::make_unique<QWidget>();
    m_host = std::make_shared<RecordingTableHost>(&m_bridge);
    m_host->window = m_window.get();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_reloads = 0;
}

void tst_TableActions::cleanup()
{
    if (m_host)
        m_host->schemaHandlers.clear(); // they hold the host
    // The prompts and the host go before the window that the host points at, and the scratch
    // database goes last.
    m_prompts.reset();
    m_host.reset();
    m_window.reset();
    m_db.reset();
}

TableActions tst_TableActions::actions()
{
    // The reload callback only counts, so a test can tell how often an action asked for the table
    // list to be read again.
    return TableActions(m_host, m_db->name(), [this] { ++m_reloads; });
}

// Waits for the job of an action's window; the window has reported once this returns.
bool tst_TableActions::finished(JobProgressDialog *window)
{
    // When there is no window or no job, there is nothing to wait for, and the caller's QVERIFY
    // fails.
    if (!window || !window->job())
        return false;
    // Waits up to 60 s for finished; wait() is true only if the signal came in that time.
    QSignalSpy done(window->job(), &JobHandle::finished);
    return done.wait(60000);
}

QStringList tst_TableActions::tables()
{
    QStringList names;
    // SHOW TABLES lists views as well; the duplicate case relies on this, since v appears in its
    // expected list. The names are sorted so comparisons do not depend on the server's order.
    const QueryResult result =
        m_bridge.executeNativeQuerySync("SHOW TABLES FROM " + m_db->quotedName());
    for (const QList<QVariant> &row : result.rows)
        names.append(row.value(0).toString());
    names.sort();
    return names;
}

void tst_TableActions::createTable()
{
    // Cancelled: nothing runs.
    actions().createTable();
    // No text answer is scripted, so the name prompt is treated as cancelled. Its log entry holds
    // the title and the label.
    QCOMPARE(m_prompts->entries("getText"), QStringList{"New Table|Enter table name:"});
    QCOMPARE(tables(), QStringList());
    QCOMPARE(m_reloads, 0);

    m_prompts->textAnswers = {QString("orders")};
    actions().createTable();
    QVERIFY(m_host->waitForActions());
    QCOMPARE(tables(), QStringList{"orders"});
    // The new table has a single column, read back as one string: int id, not nullable,
    // auto_increment, primary key.
    QCOMPARE(scalar("SELECT CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE, ' ', IS_NULLABLE, ' ', EXTRA, "
                    "' ', COLUMN_KEY) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
                    m_db->name() + "' AND TABLE_NAME = 'orders'"),
             QString("id int(11) NO auto_increment PRI"));
    QCOMPARE(m_reloads, 1);
    QCOMPARE(m_host->statusMessages, QStringList{"Created table: orders"});

    // Taken: the server's reason, and no reload.
    m_prompts->textAnswers = {QString("orders")};
    actions().createTable();
    QVERIFY(m_host->waitForActions());
    const QStringList errors = m_prompts->entries("critical");
    QCOMPARE(errors.size(), 1);
    // Only the prefix and "already exists" are matched, because the rest of the server's message
    // is not fixed.
    QVERIFY2(errors.first().startsWith("Error|Failed to create table: ") &&
                 errors.first().contains("already exists"),
             qPrintable(errors.first()));
    QCOMPARE(m_reloads, 1);
}

void tst_TableActions::duplicateSeveralTakesFreeNames()
{
    // orders_copy is already taken and v is a view on orders. So the free name for orders moves on
    // to orders_copy2, while customers takes customers_copy.
    QVERIFY(m_db->exec("CREATE TABLE orders (id INT); CREATE TABLE orders_copy (id INT);"
                       "CREATE TABLE customers (id INT, name TEXT);"
                       "INSERT INTO orders VALUES (1), (2); INSERT INTO customers VALUES (1, 'a');"
                       "CREATE VIEW v AS SELECT id FROM orders;"));
    QVERIFY(finished(actions().duplicate({"customers", "orders"}, true)));
    QCOMPARE(tables(), (QStringList{"customers", "customers_copy", "orders", "orders_copy",
                                    "orders_copy2", "v"}));
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + m_db->quotedName() + ".orders_copy2"), QString("2"));
    QCOMPARE(m_host->statusMessages, QStringList{"Duplicated 2 tables."});
    QCOMPARE(m_reloads, 1);
    // Several tables take free names without any prompt, so the prompt log stays empty.
    QCOMPARE(m_prompts->log, QStringList());

    // A view is named in the errors and not copied; the tables go on.
    QVERIFY(finished(actions().duplicate({"orders", "v"}, false)));
    // Since one table succeeded, the view is reported in a warning that counts 1 of 2, not in a
    // critical box.
    QCOMPARE(m_prompts->entries("warning"),
             QStringList{"Duplicate Tables|Duplicated 1 of 2 tables.\n\nErrors:\n"
                         "v is a view, not a table."});
    QVERIFY(tables().contains("orders_copy3"));
    // With false as the second argument the copy holds no rows, while the earlier copy with true
    // brought both rows of orders.
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + m_db->quotedName() + ".orders_copy3"), QString("0"));
}

void tst_TableActions::duplicateOneAsksForTheName()
{
    QVERIFY(m_db->exec("CREATE TABLE orders (id INT); INSERT INTO orders VALUES (1);"));
    // A single table asks for its name. The offered default is the first free name, orders_copy,
    // and the scripted answer archive replaces it.
    m_prompts->textAnswers = {QString("archive")};
    QVERIFY(finished(actions().duplicate({"orders"}, true)));
    QCOMPARE(m_prompts->entries("getText"),
             QStringList{"Duplicate Table|Enter name for the copy:"});
    QCOMPARE(m_prompts->textDefaults, QStringList{"orders_copy"});
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + m_db->quotedName() + ".archive"), QString("1"));
    QCOMPARE(m_host->statusMessages, QStringList{"Table 'orders' duplicated to 'archive'"});

    // A taken name: the structure copy fails, nothing reloads.
    m_prompts->textAnswers = {QString("archive")};
    QVERIFY(finished(actions().duplicate({"orders"}, true)));
    const QStringList errors = m_prompts->entries("critical");
    QCOMPARE(errors.size(), 1);
    // The message names the structure step, so no rows were copied; m_reloads stays at the single
    // reload from the successful copy.
    QVERIFY(errors.first().startsWith("Error|Failed to create table structure: "));
    QCOMPARE(m_reloads, 1);
}

// The rows are copied by a job on a connection of its own: the user's connection stays free
// while the copy waits, and Cancel stops the copy on the server and drops the unfinished table.
void tst_TableActions::duplicateRunsAsAJobThatCancels()
{
    // InnoDB gives row locks, so the locker's SELECT FOR UPDATE blocks the copy's read until the
    // rollback.
    QVERIFY(m_db->exec("CREATE TABLE orders (id INT PRIMARY KEY) ENGINE=InnoDB;"
                       "INSERT INTO orders VALUES (1), (2);"));
    // Another session's open transaction holds the rows the copy has to read.
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.startTransaction());
    QVERIFY(locker.executeScriptSync("SELECT * FROM orders FOR UPDATE", false));

    m_prompts->textAnswers = {QString("orders_copy")};
    JobProgressDialog *window = actions().duplicate({"orders"}, true);
    QVERIFY(window);
    QSignalSpy done(window->job(), &JobHandle::finished);
    // The copy is taken as running once the process list shows exactly one INSERT INTO naming this
    // database and orders_copy; it gets up to 20 s to appear.
    const QString copying = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                            "'INSERT INTO %" +
                            m_db->name() + "%orders_copy%'";
    QTRY_COMPARE_WITH_TIMEOUT(scalar(copying), QString("1"), 20000);
    QCOMPARE(scalar("SELECT 42"), QString("42")); // the window's connection is not held
    QVERIFY(window->isVisible());

    // Emitting canceled stands in for the user pressing Cancel on the progress window.
    emit window->canceled();
    QVERIFY(done.wait(60000));
    // The rollback comes only after the job has finished, so the cancel itself must end the
    // blocked statement; the released lock is not what ends it.
    QVERIFY(locker.rollback());
    // orders_copy existed while its rows were being inserted, so its absence shows the unfinished
    // table was dropped.
    QCOMPARE(tables(), QStringList{"orders"});
    QCOMPARE(m_host->statusMessages, QStringList{"Duplicate cancelled: 0 of 1 tables copied."});
    QCOMPARE(m_prompts->entries("critical"), QStringList());
    QCOMPARE(m_reloads, 0);
}

// With one table, the failure ends in a critical box. With several, items is copied first and a
// warning counts what succeeded. left lists the tables afterwards, sorted.
void tst_TableActions::duplicateCutWhileCopyingRowsNamesTheStep_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("kind");    // of the box
    QTest::addColumn<QString>("message"); // %1: the server's error
    QTest::addColumn<QStringList>("left");

    // Both messages end with the same sentence about the dropped copy; in the several case it
    // follows the server's error after a space.
    const QString dropped = "The unfinished copy 'orders_copy' was dropped.";
    QTest::newRow("one") << QStringList{"orders"} << "critical"
                         << "Error|Failed to copy data: %1\n\n" + dropped
                         << QStringList{"items", "orders"};
    QTest::newRow("several") << QStringList{"items", "orders"} << "warning"
                             << "Duplicate Tables|Duplicated 1 of 2 tables.\n\nErrors:\n"
                                "orders (data): %1 " +
                                    dropped
                             << QStringList{"items", "items_copy", "orders"};
}

// The connection of the copy is cut while it copies a table's rows: the structure was made, the
// unfinished copy is dropped, and the message says which step failed.
void tst_TableActions::duplicateCutWhileCopyingRowsNamesTheStep()
{
    QFETCH(QStringList, sources);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QStringList, left);
    QVERIFY(m_db->exec("CREATE TABLE items (id INT PRIMARY KEY); INSERT INTO items VALUES (1);"
                       "CREATE TABLE orders (id INT PRIMARY KEY) ENGINE=InnoDB;"
                       "INSERT INTO orders VALUES (1), (2);"));
    // Another session's open transaction holds the rows the copy has to read.
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.startTransaction());
    QVERIFY(locker.executeScriptSync("SELECT * FROM orders FOR UPDATE", false));

    m_prompts->textAnswers = {QString("orders_copy")};
    JobProgressDialog *window = actions().duplicate(sources, true);
    QVERIFY(window);
    QSignalSpy done(window->job(), &JobHandle::finished);
    // Named with its database: other test programs copy tables of that name at the same time.
    const QString copying = "INSERT INTO `" + m_db->name() + "`.`orders_copy`";
    qulonglong copier = 0;
    // Polls until the session running the copy's INSERT shows up and keeps its id. Ending that
    // session from the test's connection then cuts the copy in the middle of its rows.
    QTRY_VERIFY_WITH_TIMEOUT((copier = TestDatabase::sessionRunning(m_bridge, copying)) != 0,
                             20000);
    QVERIFY(TestDatabase::endSession(m_bridge, copier));
    QVERIFY(done.wait(60000));
    QVERIFY(locker.rollback());

    const QStringList boxes = m_prompts->entries(kind);
    QCOMPARE(boxes.size(), 1);
    // Around the connection's error, whichever the server gave.
    const qsizetype error = message.indexOf("%1");
    QVERIFY2(boxes.first().startsWith(message.left(error)) &&
                 boxes.first().endsWith(message.mid(error + 2)) &&
                 boxes.first().size() > message.size(),
             qPrintable(boxes.first()));
    QCOMPARE(tables(), left);
}

void tst_TableActions::truncateReportsTheFailedTableAndRefreshesTheOthers()
{
    // child references parent, so truncating parent fails while child and loose succeed. loose has
    // one row to count.
    QVERIFY(m_db->exec("CREATE TABLE parent (id INT PRIMARY KEY) ENGINE=InnoDB;"
                       "CREATE TABLE child (pid INT, FOREIGN KEY (pid) REFERENCES parent (id));"
                       "CREATE TABLE loose (id INT);"
                       "INSERT INTO parent VALUES (1); INSERT INTO loose VALUES (1);"));
    const QStringList three{"child", "loose", "parent"};

    // No: nothing happens.
    m_prompts->questionAnswers = {QMessageBox::No};
    actions().truncate(three);
    QCOMPARE(m_prompts->entries("question"),
             QStringList{"Truncate Tables|Are you sure you want to TRUNCATE 3 tables?\n\n"
                         "(child, loose, parent)\n\nAll data will be permanently deleted!"});
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + m_db->quotedName() + ".loose"), QString("1"));

    // Yes, then edits kept in a data tab of one of them: still nothing.
    m_host->keepTableEdits = true;
    m_prompts->questionAnswers = {QMessageBox::Yes};
    actions().truncate(three);
    // By now the host's changeData hook holds two entries, each of the form
    // database|child,loose,parent.
    QCOMPARE(m_host->callsOf("changeData"), QStringList(2, m_db->name() + "|child,loose,parent"));
    QCOMPARE(m_prompts->entries("question").size(), 2);
    QVERIFY(m_host->waitForActions());
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + m_db->quotedName() + ".loose"), QString("1"));
    // The question was answered Yes, but the kept edits stop the run: loose still has its row, and
    // no table is reported changed.
    QCOMPARE(m_host->callsOf("changed"), QStringList());

    m_host->keepTableEdits = false;
    m_prompts->questionAnswers = {QMessageBox::Yes};
    actions().truncate(three);
    QVERIFY(m_host->waitForActions());
    const QStringList errors = m_prompts->entries("critical");
    QCOMPARE(errors.size(), 1);
    // The error lists only parent, after "name: ", and keeps loose and child out of it.
    QVERIFY2(errors.first().startsWith("Error|Failed to truncate some tables:\nparent: ") &&
                 !errors.first().contains("loose") && !errors.first().contains("\nchild"),
             qPrintable(errors.first()));
    // Only the tables that were emptied are reported changed to the host. The list is not
    // reloaded, since no table was added or removed.
    QCOMPARE(m_host->callsOf("changed"),
             (QStringList{m_db->name() + "|child", m_db->name() + "|loose"}));
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + m_db->quotedName() + ".loose"), QString("0"));
    QCOMPARE(m_reloads, 0);

    m_prompts->questionAnswers = {QMessageBox::Yes};
    // A single table gets the singular question, and its success shows as a status message rather
    // than a box.
    actions().truncate({"loose"});
    QVERIFY(m_host->waitForActions());
    QCOMPARE(m_prompts->entries("question").last(),
             QString("Truncate Table|Are you sure you want to TRUNCATE table 'loose'?\n\n"
                     "All data will be permanently deleted!"));
    QCOMPARE(m_host->statusMessages.last(), QString("Table truncated."));
}

void tst_TableActions::renameStaysInItsDatabase()
{
    // The session's current database holds a table of the same names: a rename that failed in
    // the page's database must not go on there.
    ScratchDatabase other("renameother");
    QVERIFY(other.exec("CREATE TABLE orders (id INT);"));
    // USE makes the other database the connection's current one, so a rename that did not name its
    // database would land on the other orders.
    QVERIFY(m_bridge.executeUpdateSync("USE " + other.quotedName(), {}));
    QVERIFY(m_db->exec("CREATE TABLE orders (id INT); CREATE TABLE archive (id INT);"));
    const QString db = m_db->name();

    // archive already exists in the page's database, so this rename fails there.
    m_prompts->textAnswers = {QString("archive")};
    actions().rename("orders");
    QVERIFY(m_host->waitForActions());
    QCOMPARE(m_prompts->textDefaults, QStringList{"orders"});
    const QStringList errors = m_prompts->entries("critical");
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().startsWith("Error|Failed to rename table: "));
    QCOMPARE(scalar("SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM "
                    "information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                    other.name() + "'"),
             QString("orders"));
    // The table's tabs were closed for the rename and come back on the name it kept.
    QCOMPARE(m_host->calls,
             (QStringList{"closeTabs|" + db + "|orders", "reopenTabs|" + db + "|orders>orders|"}));

    // The same name, or a tab the user keeps: nothing at all.
    m_host->calls.clear();
    m_prompts->textAnswers = {QString("orders"), QString("kept")};
    m_host->keepTableTabs = true;
    actions().rename("orders");
    actions().rename("orders");
    QVERIFY(m_host->waitForActions());
    // There is only one closeTabs. The same-name answer stops before touching tabs, and the kept
    // tab stops the second rename before any statement or reopen.
    QCOMPARE(m_host->calls, QStringList{"closeTabs|" + db + "|orders"});
    QCOMPARE(tables(), (QStringList{"archive", "orders"}));
    QCOMPARE(m_reloads, 0);

    // Renamed: the tabs follow to their places under the new name.
    m_host->calls.clear();
    m_host->keepTableTabs = false;
    // The table's open tabs, each a kind with its position; after the rename they are reported
    // back as kind@position.
    m_host->tableTabs = {{"table_data", 2}, {"table_design", 4}};
    // A name holding backticks must be quoted in the statement and shown plainly in the message
    // and the tab calls.
    m_prompts->textAnswers = {QString("old `orders`")};
    actions().rename("orders");
    QVERIFY(m_host->waitForActions());
    QCOMPARE(tables(), (QStringList{"archive", "old `orders`"}));
    QCOMPARE(m_prompts->entries("information"),
             QStringList{"Success|Table renamed from 'orders' to 'old `orders`'"});
    QCOMPARE(m_host->calls, (QStringList{"closeTabs|" + db + "|orders",
                                         "reopenTabs|" + db +
                                             "|orders>old `orders`|table_data@2,table_design@4"}));
    QCOMPARE(m_reloads, 1);
    // A reopened designer's save reads the list again.
    m_host->schemaHandlers.last()("old `orders`");
    QCOMPARE(m_host->statusMessages.last(), QString("Table schema updated: old `orders`"));
    // Each save through a reopened designer adds one reload.
    QCOMPARE(m_reloads, 2);
}

void tst_TableActions::exportEachGoesOnAfterAnExport()
{
    // Scripted results of successive export wizards: a and b export, c does not. So d is never
    // offered, because the run stops at the first wizard that ends without an export.
    m_host->exportResults = {true, true, false, true};
    actions().exportEach({"a", "b", "c", "d"});
    const QString db = m_db->name();
    QCOMPARE(m_host->callsOf("export"), (QStringList{db + "|a", db + "|b", db + "|c"}));

    // One table: its wizard, whatever it ends with.
    m_host->calls.clear();
    actions().exportEach({"a"});
    QCOMPARE(m_host->callsOf("export"), QStringList{db + "|a"});
}

void tst_TableActions::importEachStopsWhenOneIsLeft()
{
    // a imports and is reported changed. b fails, so it gets no changed call and the run ends
    // before c, although an answer for c was scripted.
    m_host->importResults = {true, false, true};
    actions().importEach({"a", "b", "c"});
    const QString db = m_db->name();
    QCOMPARE(m_host->calls,
             (QStringList{"import|" + db + "|a", "changed|" + db + "|a", "import|" + db + "|b"}));
}

void tst_TableActions::designSaveReloads()
{
    // Opens a designer for each table and keeps one schema handler each. A handler called with a
    // name puts it into the status's %1 and reloads.
    actions().design({"orders", "items"}, "Table schema updated: %1");
    const QString db = m_db->name();
    QCOMPARE(m_host->callsOf("design"), (QStringList{db + "|orders", db + "|items"}));
    QCOMPARE(m_host->schemaHandlers.size(), 2);
    // The name is put in once, literally: the "%1" inside it stays and is not substituted a second
    // time.
    m_host->schemaHandlers.first()("orders_%1");
    QCOMPARE(m_host->statusMessages, QStringList{"Table schema updated: orders_%1"});
    QCOMPARE(m_reloads, 1);

    // A status without a place for the name shows as it is.
    actions().design({"orders"}, "Table schema updated.");
    m_host->schemaHandlers.last()("orders");
    QCOMPARE(m_host->statusMessages.last(), QString("Table schema updated."));
    QCOMPARE(m_reloads, 2);
}

void tst_TableActions::dropReloadsWhenTheDialogsAreDone()
{
    // The recording host never completes this drop, so nothing reloads yet. The status text is
    // shown only when the host calls onDone.
    actions().drop({"a", "b"}, "Table(s) dropped.");
    QCOMPARE(m_host->callsOf("drop"), QStringList{m_db->name() + "|a,b"});
    QCOMPARE(m_reloads, 0);
    // This handler completes at once, so the reload and the status follow straight away.
    m_host->dropHandler = [](const QList<QString> &, const std::function<void()> &onDone) {
        onDone();
    };
    actions().drop({"a"}, "Tables deleted.");
    QCOMPARE(m_reloads, 1);
    QCOMPARE(m_host->statusMessages, QStringList{"Tables deleted."});
}

void tst_TableActions::dumpFilesStayInTheChosenFolder()
{
    // Names with a slash or a parent-folder path become file names with those characters replaced
    // by '_': a/b gives a_b.sql and ../x gives ___x.sql. Every file therefore lands directly in
    // the chosen folder.
    QVERIFY(m_db->exec("CREATE TABLE `a/b` (id INT); CREATE TABLE `../x` (id INT);"
                       "CREATE TABLE plain (id INT); INSERT INTO `../x` VALUES (7);"));
    QTemporaryDir root;
    const QString folder = root.filePath("dumps");
    QVERIFY(QDir().mkpath(folder));
    // An existing plain.sql is what makes the replace question appear.
    QFile existing(folder + "/plain.sql");
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    // A file of that name exists: the user is asked, and No keeps everything.
    m_prompts->fileAnswers = {folder};
    m_prompts->questionAnswers = {QMessageBox::No};
    // After No, dump returns false and no file is written or replaced: the folder still holds only
    // plain.sql.
    QVERIFY(!actions().dump({"../x", "a/b", "plain"}));
    QCOMPARE(m_prompts->entries("question"),
             QStringList{"Dump SQL Files|These files exist already in " + folder +
                         " and will be replaced:\n\nplain.sql\n\nReplace them?"});
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"plain.sql"});

    m_prompts->fileAnswers = {folder};
    m_prompts->questionAnswers = {QMessageBox::Yes};
    // After Yes, one status line is shown and the host is asked to dump each table to its file in
    // the folder.
    QVERIFY(actions().dump({"../x", "a/b", "plain"}));
    QCOMPARE(m_host->statusMessages, QStringList{"Dumping 3 tables to " + folder});
    QCOMPARE(m_host->callsOf("dump"),
             (QStringList{m_db->name() + "|../x=" + folder + "/___x.sql",
                          m_db->name() + "|a/b=" + folder + "/a_b.sql",
                          m_db->name() + "|plain=" + folder + "/plain.sql"}));
    // The chosen folder is remembered in the application's settings under lastDumpFolder.
    QCOMPARE(QSettings("Vadrel", "Vadrel").value("lastDumpFolder").toString(), folder);

    // One table: a file of the user's choosing, proposed in the folder used last.
    m_prompts->fileAnswers = {QString()};
    // An empty answer to the save dialog means no file was chosen, so dump returns false. The
    // proposed path is the remembered folder plus the table's file name.
    QVERIFY(!actions().dump({"a/b"}));
    QCOMPARE(m_prompts->entries("getSaveFileName").last(), QString("Dump Table|SQL Files (*.sql)"));
    QCOMPARE(m_prompts->fileDirectories.last(), folder + "/a_b.sql");
}

void tst_TableActions::nothingRunsWithoutAConnection()
{
    // bridgeGone has the host report no connection. Every action must then return without asking
    // the user or calling the host, and duplicate and dump return nothing.
    m_host->bridgeGone = true;
    actions().createTable();
    actions().truncate({"a"});
    QVERIFY(!actions().duplicate({"a"}, true));
    actions().rename("a");
    actions().design({"a"}, "Table schema updated.");
    actions().exportEach({"a"});
    actions().paste();
    QVERIFY(!actions().dump({"a"}));
    QCOMPARE(m_prompts->log, QStringList());
    QCOMPARE(m_host->calls, QStringList());
}

// An action returns once its statement is on its way; while the connection is busy elsewhere
// the window goes on, and the outcome is shown when the statement has run.
void tst_TableActions::actionsDoNotWaitForTheServer()
{
    QVERIFY(m_db->exec("CREATE TABLE loose (id INT); INSERT INTO loose VALUES (1);"));
    // held signals that the exclusive job has the bridge, and release lets it go. releaseOnce
    // makes sure only one of the timer and the test releases it.
    QSemaphore held;
    QSemaphore release;
    bool released = false;
    const auto releaseOnce = [&] {
        if (!released) {
            released = true;
            release.release();
        }
    };
    // runExclusive keeps the bridge's session busy until release, so the statement that the
    // truncate sends has to queue behind it.
    QFuture<void> busy = m_bridge.runExclusive([&](BridgeSession &) {
        held.release();
        release.acquire();
    });
    held.acquire();
    // An action that waited inside the call would otherwise never return.
    QObject timerScope;
    QTimer::singleShot(5000, &timerScope, releaseOnce);

    m_prompts->questionAnswers = {QMessageBox::Yes};
    actions().truncate({"loose"});
    // Taken as soon as truncate has returned, while the bridge is still held. It must be empty,
    // which shows the action did not wait for a result.
    const QStringList reportedBeforeTheStatement = m_host->statusMessages;
    releaseOnce();
    busy.waitForFinished();
    QCOMPARE(reportedBeforeTheStatement, QStringList());
    // The statement runs once the bridge is freed, and only then does the status report the
    // truncate.
    QVERIFY(m_host->waitForActions());
    QCOMPARE(m_host->statusMessages, QStringList{"Table truncated."});
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + m_db->quotedName() + ".loose"), QString("0"));
}

QTEST_MAIN(tst_TableActions)
#include "tst_TableActions.moc"
