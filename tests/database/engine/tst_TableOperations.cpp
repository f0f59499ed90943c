/*
 * Exercises the helpers behind the table actions: the confirmation text for a list of names, the
 * candidate names for a copy, dump file paths derived from table names, duplicating a table under
 * a free or a given name, truncating several tables, and a table whose name holds backticks.
 * Statements that need the server run inside m_bridge.runExclusiveSync, which hands its callback a
 * BridgeSession and returns the callback's result; the checks then read back through m_bridge with
 * SHOW TABLES or single-value queries. Each test works in its own ScratchDatabase.
 */
#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "DumpFileNames.h"
#include "TableOperations.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

// The statements behind the table actions, against the test server.
class tst_TableOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namesForConfirm_data();
    void namesForConfirm();
    void duplicateCandidates();
    void dumpFileNamesStayInTheFolder_data();
    void dumpFileNamesStayInTheFolder();
    void duplicateTakesTheNextFreeName();
    void duplicateCopiesRowsAroundGeneratedColumns();
    void viewsAreNotDuplicated();
    void truncateReportsOnlyTheTablesThatFailed();
    void oddNamesReachExactlyTheirTable();

private:
    // Lists a database's tables, sorted, so tests can compare whole lists.
    QStringList tablesOf(const QString &db);
    // Returns the first value of a query's result as text.
    QString scalar(const QString &sql);

    DatabaseBridge m_bridge;
};

void tst_TableOperations::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
}

QStringList tst_TableOperations::tablesOf(const QString &db)
{
    QStringList names;
    const QueryResult result = m_bridge.executeNativeQuerySync(
        "SHOW TABLES FROM `" + QString(db).replace('`', "``") + '`');
    for (const QList<QVariant> &row : result.rows)
        names.append(row.value(0).toString());
    names.sort();
    return names;
}

QString tst_TableOperations::scalar(const QString &sql)
{
    return m_bridge.executeScalar(sql).toString();
}

void tst_TableOperations::namesForConfirm_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QStringList() << "";
    QTest::newRow("one") << QStringList{"a"} << "a";
    QTest::newRow("five") << QStringList{"a", "b", "c", "d", "e"} << "a, b, c, d, e";
    // Past the limit of five, the first five names are followed by "...".
    QTest::newRow("six") << QStringList{"a", "b", "c", "d", "e", "f"} << "a, b, c, d, e, ...";
}

void tst_TableOperations::namesForConfirm()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QCOMPARE(formatTableNamesForConfirm(names, 5), text);
}

void tst_TableOperations::duplicateCandidates()
{
    // "_copy" comes first, then "_copy2" up to "_copy99": 99 names in all.
    const QStringList names = duplicateNameCandidates("orders");
    QCOMPARE(names.size(), 99);
    QCOMPARE(names.first(), QString("orders_copy"));
    QCOMPARE(names.at(1), QString("orders_copy2"));
    QCOMPARE(names.last(), QString("orders_copy99"));
}

void tst_TableOperations::dumpFileNamesStayInTheFolder_data()
{
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("plain") << QStringList{"orders"} << QStringList{"orders.sql"};
    // Each character that could leave the folder or not belong in a file name becomes one "_":
    // "../x" keeps its x and gives "___x".
    QTest::newRow("slash") << QStringList{"a/b"} << QStringList{"a_b.sql"};
    QTest::newRow("parent") << QStringList{"../x"} << QStringList{"___x.sql"};
    QTest::newRow("dots") << QStringList{".."} << QStringList{"__.sql"};
    QTest::newRow("backslash_and_control") << QStringList{"a\\b\nc"} << QStringList{"a_b_c.sql"};
    QTest::newRow("empty") << QStringList{""} << QStringList{"_.sql"};
    // Names equal after replacement, here ignoring case too, get a numeric suffix: _2 for the
    // second and _3 for the third.
    QTest::newRow("clash") << QStringList{"a/b", "a_b", "A_B"}
                           << QStringList{"a_b.sql", "a_b_2.sql", "A_B_3.sql"};
    QTest::newRow("unicode") << QStringList{"Bestellungen_ä"} << QStringList{"Bestellungen_ä.sql"};
}

void tst_TableOperations::dumpFileNamesStayInTheFolder()
{
    QFETCH(QStringList, tables);
    QFETCH(QStringList, files);
    const QString folder = QDir::tempPath() + "/dumps";
    const QList<TableDumpTarget> targets = dumpTargetsInFolder(folder, tables);
    QCOMPARE(targets.size(), tables.size());
    for (int i = 0; i < targets.size(); ++i) {
        QCOMPARE(targets[i].table, tables[i]);
        const QFileInfo file(targets[i].filePath);
        QCOMPARE(file.fileName(), files[i]);
        // However odd the table name, the file sits directly in the given folder.
        QCOMPARE(file.absolutePath(), QDir(folder).absolutePath());
    }
}

void tst_TableOperations::duplicateTakesTheNextFreeName()
{
    ScratchDatabase db("dup");
    // orders_copy is already taken, so the first free candidate is orders_copy2; the NULL note
    // shows that NULLs are copied as NULL.
    QVERIFY(db.exec("CREATE TABLE orders (id INT PRIMARY KEY, note TEXT);"
                    "CREATE TABLE orders_copy (id INT);"
                    "INSERT INTO orders VALUES (1, 'a'), (2, NULL);"));
    const QString name = db.name();
    TableCopyResult result = m_bridge.runExclusiveSync([&](BridgeSession &session) {
        return duplicateTableUnderFreeName(session, name, "orders", true);
    });
    QCOMPARE(result.copyName, QString("orders_copy2"));
    QVERIFY(result.error.isEmpty() && result.dataError.isEmpty());
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + db.quotedName() + ".orders_copy2 WHERE note IS NULL"),
             QString("1"));

    // Every name taken: nothing is created, and the last failure is given.
    for (const QString &taken : duplicateNameCandidates("t"))
        QVERIFY(db.exec("CREATE TABLE `" + taken + "` (id INT);"));
    // All 99 candidate names for t exist before t itself is created.
    QVERIFY(db.exec("CREATE TABLE t (id INT);"));
    const int before = tablesOf(name).size();
    result = m_bridge.runExclusiveSync([&](BridgeSession &session) {
        return duplicateTableUnderFreeName(session, name, "t", false);
    });
    QVERIFY(result.copyName.isEmpty());
    // After the last candidate fails, the result carries that failure's error and no copy name.
    QVERIFY2(result.error.contains("already exists"), qPrintable(result.error));
    QCOMPARE(tablesOf(name).size(), before);
    // The search stops at the 99th candidate; no further name is tried.
    QVERIFY(!tablesOf(name).contains("t_copy100"));
}

void tst_TableOperations::duplicateCopiesRowsAroundGeneratedColumns()
{
    ScratchDatabase db("dupgen");
    // A VIRTUAL and a STORED generated column cannot be given values, and the INVISIBLE column is
    // left out of SELECT *; the copy still has to carry a and hidden.
    QVERIFY(db.exec("CREATE TABLE g (a INT, doubled INT AS (a * 2) VIRTUAL, "
                    "next INT AS (a + 1) STORED, hidden INT INVISIBLE DEFAULT 7);"
                    "INSERT INTO g (a, hidden) VALUES (1, 10), (2, 20);"));
    const QString name = db.name();
    const TableCopyResult result = m_bridge.runExclusiveSync(
        [&](BridgeSession &session) { return duplicateTable(session, name, "g", "g2", true); });
    QVERIFY2(result.dataError.isEmpty(), qPrintable(result.dataError));
    QCOMPARE(result.copyName, QString("g2"));
    // "1:2:2:10" shows a and hidden copied and both generated columns computed again from a.
    QCOMPARE(scalar("SELECT GROUP_CONCAT(CONCAT(a, ':', doubled, ':', next, ':', hidden) ORDER "
                    "BY a) FROM " +
                    db.quotedName() + ".g2"),
             QString("1:2:2:10,2:4:3:20"));

    // Without data: the structure alone.
    const TableCopyResult empty = m_bridge.runExclusiveSync(
        [&](BridgeSession &session) { return duplicateTable(session, name, "g", "g3", false); });
    QCOMPARE(empty.copyName, QString("g3"));
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + db.quotedName() + ".g3"), QString("0"));
}

void tst_TableOperations::viewsAreNotDuplicated()
{
    ScratchDatabase db("dupview");
    QVERIFY(db.exec("CREATE TABLE base (id INT); CREATE VIEW v AS SELECT id FROM base;"));
    const QString name = db.name();
    const TableCopyResult result = m_bridge.runExclusiveSync([&](BridgeSession &session) {
        return duplicateTableUnderFreeName(session, name, "v", true);
    });
    // A view is refused with isView set and a message naming it, and no table is created.
    QVERIFY(result.isView);
    QVERIFY(result.copyName.isEmpty());
    QCOMPARE(result.error, QString("v is a view, not a table."));
    QCOMPARE(tablesOf(name), (QStringList{"base", "v"}));
}

void tst_TableOperations::truncateReportsOnlyTheTablesThatFailed()
{
    ScratchDatabase db("trunc");
    // child references parent through an InnoDB foreign key, so truncating parent fails while
    // child and loose are truncated.
    QVERIFY(db.exec("CREATE TABLE parent (id INT PRIMARY KEY) ENGINE=InnoDB;"
                    "CREATE TABLE child (id INT, pid INT, FOREIGN KEY (pid) REFERENCES "
                    "parent (id)) ENGINE=InnoDB;"
                    "CREATE TABLE loose (id INT);"
                    "INSERT INTO parent VALUES (1); INSERT INTO child VALUES (1, 1);"
                    "INSERT INTO loose VALUES (1), (2);"));
    const QString name = db.name();
    const QList<TableFailure> failures = m_bridge.runExclusiveSync([&](BridgeSession &session) {
        return truncateTables(session, name, {"child", "parent", "loose"});
    });
    // Each table is truncated on its own; only the one that failed is reported, with the server's
    // error.
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().table, QString("parent"));
    QVERIFY2(failures.first().error.contains("foreign key"), qPrintable(failures.first().error));
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + db.quotedName() + ".loose"), QString("0"));
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + db.quotedName() + ".child"), QString("0"));
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + db.quotedName() + ".parent"), QString("1"));
}

void tst_TableOperations::oddNamesReachExactlyTheirTable()
{
    ScratchDatabase db("odd");
    // The name of a table that, put between backticks unescaped, would name a second one.
    const QString odd = "x`, `victim";
    QVERIFY(db.exec("CREATE TABLE victim (id INT); INSERT INTO victim VALUES (1);"));
    const QString name = db.name();
    const bool created = m_bridge.runExclusiveSync([&](BridgeSession &session) {
        // createTableStatement must quote the whole odd name as one identifier, so only the odd
        // table is created.
        return session.update(createTableStatement(name, odd)).ok();
    });
    QVERIFY(created);
    QVERIFY(tablesOf(name).contains(odd));
    QVERIFY(m_bridge
                .runExclusiveSync(
                    [&](BridgeSession &session) { return truncateTables(session, name, {odd}); })
                .isEmpty());
    const TableCopyResult copy = m_bridge.runExclusiveSync([&](BridgeSession &session) {
        return duplicateTableUnderFreeName(session, name, odd, true);
    });
    // The copy's name is the odd name with "_copy" appended, and victim keeps its single row
    // throughout.
    QCOMPARE(copy.copyName, odd + "_copy");
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + db.quotedName() + ".victim"), QString("1"));
    QCOMPARE(tablesOf(name), (QStringList{"victim", odd, odd + "_copy"}));
}

QTEST_MAIN(tst_TableOperations)
#include "tst_TableOperations.moc"
