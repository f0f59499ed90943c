/*
 * Tests how table edits become SQL and how that SQL runs. buildTableSavePlan turns edited values
 * per grid row, the rows' original key values and new rows into bound UPDATE and INSERT
 * statements. buildTableDeletePlan builds DELETEs, and executeTableSavePlan runs a plan on a
 * bridge or inside a session. The pure cases compare each statement rendered with toSqlLiteral.
 * The server cases reset items and other before each test, run plans on m_bridge and read the
 * results through m_observer, a second connection. They expect a whole plan to commit or roll back
 * together, and other work on the tab's connection to wait outside the save's transaction.
 */
#include "TableSavePlan.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"
#include "TestDatabase.h"

#include <QFuture>
#include <QTest>

using Keys = QMap<int, QList<QVariant>>;

namespace {

// "sql | literal, literal, ..." per statement: what the server would receive.
QStringList described(const TableSavePlan &plan)
{
    QStringList lines;
    for (const BoundSqlStatement &statement : plan.statements) {
        QStringList values;
        for (const QVariant &value : statement.values)
            values.append(toSqlLiteral(value));
        lines.append(statement.sql + QStringLiteral(" | ") + values.join(QStringLiteral(", ")));
    }
    return lines;
}

} // namespace

class tst_TableSavePlan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void buildsStatements_data();
    void buildsStatements();
    void deletesNewestRowFirst();
    void savesAsOneTransaction();
    void namesHoldingQuestionMarks();
    void rowChangedElsewhereFailsTheWholeSave();
    void failingStatementRollsBackEarlierOnes();
    void lostConnectionIsNeverRetried();
    void otherTabsWaitOutsideTheTransaction();

private:
    // The quoted scratch database followed by .items, for statements built by hand.
    QString table() const { return m_db->quotedName() + QStringLiteral(".items"); }
    QString names(DatabaseBridge &bridge) const;
    TableSavePlan updatePlan(const QList<std::pair<int, QString>> &renames) const;
    bool waitUntilBlocked(DatabaseBridge &observer, qulonglong connectionId) const;

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<DatabaseBridge> m_bridge;   // the tab's connection
    std::unique_ptr<DatabaseBridge> m_observer; // another session
};

void tst_TableSavePlan::initTestCase()
{
    if (!TestDatabase::isAvailable())
        return; // the pure cases still run
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("saveplan"));
    QVERIFY(m_db->isValid());
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
    m_observer = std::make_unique<DatabaseBridge>();
    // The observer uses the scratch database as its default, while m_bridge is connected without
    // one.
    QVERIFY(TestDatabase::connect(*m_observer, m_db->name()));
}

void tst_TableSavePlan::init()
{
    // Without a server there is no table to reset.
    if (!m_db)
        return;
    // Runs before each test, so each starts from items 1, 2, 3 and an empty other. InnoDB is
    // needed for the transactions and row locks the later tests rely on.
    QVERIFY(m_db->exec(
        QStringLiteral("DROP TABLE IF EXISTS items, other;"
                       "CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB;"
                       "INSERT INTO items VALUES (1, 'one'), (2, 'two'), (3, 'three');"
                       "CREATE TABLE other (id INT PRIMARY KEY) ENGINE=InnoDB")));
}

void tst_TableSavePlan::buildsStatements_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<QString>>("key");
    QTest::addColumn<QList<QString>>("columns");
    QTest::addColumn<QList<QString>>("autoIncrement");
    QTest::addColumn<RowValues>("updates");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<RowValues>("inserted");
    QTest::addColumn<QStringList>("statements");
    const QList<QString> abc = {"a", "b", "c"};

    // The edited values map column indexes to new values, so 1 and 2 become b and c. The SET also
    // changes key column b, while the WHERE still uses the old key values 7 and 'old'.
    QTest::newRow("composite_key_edited_key_column")
        << "t" << QList<QString>({"a", "b"}) << abc << QList<QString>()
        << RowValues({{4, {{1, "new"}, {2, QVariant()}}}}) << Keys({{4, {7, "old"}}}) << RowValues()
        << QStringList({"UPDATE `db`.`t` SET `b` = ?, `c` = ? WHERE `a` = ? AND `b` = ? | "
                        "'new', NULL, 7, 'old'"});
    // An empty string is bound as '' and not as NULL.
    QTest::newRow("empty_string_stays_empty_string")
        << "t" << QList<QString>({"a"}) << abc << QList<QString>() << RowValues({{0, {{2, ""}}}})
        << Keys({{0, {1}}}) << RowValues()
        << QStringList({"UPDATE `db`.`t` SET `c` = ? WHERE `a` = ? | '', 1"});
    // An empty QByteArray is bound as X'', and the binary key as bytes.
    QTest::newRow("binary_key_as_bytes")
        << "t" << QList<QString>({"a"}) << abc << QList<QString>()
        << RowValues({{0, {{1, QByteArray()}}}}) << Keys({{0, {QByteArray("\x00\xff", 2)}}})
        << RowValues() << QStringList({"UPDATE `db`.`t` SET `b` = ? WHERE `a` = ? | X'', X'00FF'"});
    QTest::newRow("backticks_doubled")
        << "we`ird" << QList<QString>({"k`ey"}) << QList<QString>({"k`ey", "v`al"})
        << QList<QString>() << RowValues({{0, {{1, "x"}}}}) << Keys({{0, {1}}})
        << RowValues({{1, {{1, "y"}}}})
        << QStringList({"UPDATE `db`.`we``ird` SET `v``al` = ? WHERE `k``ey` = ? | 'x', 1",
                        "INSERT INTO `db`.`we``ird` (`v``al`) VALUES (?) | 'y'"});
    // The untouched auto-increment column a is sent as NULL so the server assigns it. Row 4 has no
    // values, yet it is still inserted because a is auto-increment.
    QTest::newRow("untouched_auto_increment_sent_as_null")
        << "t" << QList<QString>({"a"}) << abc << QList<QString>({"a"}) << RowValues() << Keys()
        << RowValues({{3, {{2, "c"}}}, {4, {}}})
        << QStringList({"INSERT INTO `db`.`t` (`a`, `c`) VALUES (?, ?) | NULL, 'c'",
                        "INSERT INTO `db`.`t` (`a`) VALUES (?) | NULL"});
    // Without an auto-increment column, a blank new row produces no statement.
    QTest::newRow("blank_row_without_auto_increment")
        << "t" << QList<QString>({"a"}) << abc << QList<QString>() << RowValues() << Keys()
        << RowValues({{3, {}}}) << QStringList();
    // The key has two columns but only one key value is given, so that row's update is skipped.
    QTest::newRow("key_values_missing")
        << "t" << QList<QString>({"a", "b"}) << abc << QList<QString>()
        << RowValues({{0, {{2, "x"}}}}) << Keys({{0, {1}}}) << RowValues() << QStringList();
    // Updates come in grid-row order (0 before 2), whatever order they were given in, and all
    // updates come before the inserts.
    QTest::newRow("updates_before_inserts")
        << "t" << QList<QString>({"a"}) << abc << QList<QString>()
        << RowValues({{2, {{1, "u2"}}}, {0, {{1, "u0"}}}}) << Keys({{0, {10}}, {2, {12}}})
        << RowValues({{5, {{0, 99}}}})
        << QStringList({"UPDATE `db`.`t` SET `b` = ? WHERE `a` = ? | 'u0', 10",
                        "UPDATE `db`.`t` SET `b` = ? WHERE `a` = ? | 'u2', 12",
                        "INSERT INTO `db`.`t` (`a`) VALUES (?) | 99"});
}

void tst_TableSavePlan::buildsStatements()
{
    QFETCH(QString, table);
    QFETCH(QList<QString>, key);
    QFETCH(QList<QString>, columns);
    QFETCH(QList<QString>, autoIncrement);
    QFETCH(RowValues, updates);
    QFETCH(Keys, keys);
    QFETCH(RowValues, inserted);
    QFETCH(QStringList, statements);
    const TableSavePlan plan =
        buildTableSavePlan(QStringLiteral("db"), table, key, columns, autoIncrement, updates, keys,
                           inserted, static_cast<int>(columns.size()));
    QCOMPARE(described(plan), statements);
    // hasInserts is expected exactly when the plan ends with an INSERT.
    QCOMPARE(plan.hasInserts, !inserted.isEmpty() && !statements.isEmpty() &&
                                  statements.last().startsWith(QLatin1String("INSERT")));
    // In these rows, only UPDATEs must match an existing row.
    for (const BoundSqlStatement &statement : plan.statements)
        QCOMPARE(statement.mustMatchRow, statement.sql.startsWith(QLatin1String("UPDATE")));
}

void tst_TableSavePlan::deletesNewestRowFirst()
{
    // The highest grid row is deleted first (7, then 1). Row 3 has no key values, so it gets no
    // DELETE.
    const TableSavePlan plan = buildTableDeletePlan(
        QStringLiteral("db"), QStringLiteral("t"), {QStringLiteral("a`")},
        Keys({{1, {QStringLiteral("x")}}, {7, {QStringLiteral("y")}}, {3, {}}}));
    QCOMPARE(described(plan), QStringList({"DELETE FROM `db`.`t` WHERE `a``` = ? | 'y'",
                                           "DELETE FROM `db`.`t` WHERE `a``` = ? | 'x'"}));
    // The statement keeps its grid row so a failure can name that row.
    QCOMPARE(plan.statements.first().gridRow, 7);
    QVERIFY(plan.statements.first().mustMatchRow);
}

QString tst_TableSavePlan::names(DatabaseBridge &bridge) const
{
    // Lists rows as id=name joined by spaces: NULL prints as NULL and an empty string as nothing,
    // as in "1= 2=two".
    QStringList rows;
    for (const QList<QVariant> &row :
         bridge
             .executeNativeQuerySync(
                 QStringLiteral("SELECT id, name FROM %1 ORDER BY id").arg(table()))
             .rows)
        rows.append(row[0].toString() + QLatin1Char('=') +
                    (row[1].isValid() ? row[1].toString() : QStringLiteral("NULL")));
    return rows.join(QLatin1Char(' '));
}

TableSavePlan tst_TableSavePlan::updatePlan(const QList<std::pair<int, QString>> &renames) const
{
    // Renames item id at grid row id - 1, keyed by id, so id 1 is grid row 0. Index 1 is the name
    // column.
    RowValues updates;
    Keys keys;
    for (const auto &[id, name] : renames) {
        updates[id - 1].insert(1, name);
        keys.insert(id - 1, {id});
    }
    return buildTableSavePlan(m_db->name(), QStringLiteral("items"), {QStringLiteral("id")},
                              {QStringLiteral("id"), QStringLiteral("name")}, {}, updates, keys, {},
                              2);
}

// True once the connection waits for a row lock inside its save.
bool tst_TableSavePlan::waitUntilBlocked(DatabaseBridge &observer, qulonglong connectionId) const
{
    // Polls for up to 20000 ms. The PROCESSLIST INFO column holds the statement the connection is
    // running, so a leading UPDATE shows the save is stuck in one.
    return QTest::qWaitFor(
        [&] {
            const QueryResult running = observer.executeNativeQuerySync(
                QStringLiteral("SELECT INFO FROM information_schema.PROCESSLIST WHERE ID = %1")
                    .arg(connectionId));
            return !running.rows.isEmpty() &&
                   running.rows.first().value(0).toString().startsWith(QLatin1String("UPDATE"));
        },
        20000);
}

void tst_TableSavePlan::savesAsOneTransaction()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // Item 1 gets an empty string and item 3 gets drei.
    TableSavePlan plan = updatePlan({{1, QString()}, {3, QStringLiteral("drei")}});
    // Appends inserts of ids 4 and 5. Id 4 sets no name and id 5 sets a NULL one; the observer
    // expects both to read back as NULL.
    plan.statements.append(
        buildTableSavePlan(m_db->name(), QStringLiteral("items"), {QStringLiteral("id")},
                           {QStringLiteral("id"), QStringLiteral("name")}, {}, {}, {},
                           {{3, {{0, 4}}}, {4, {{0, 5}, {1, QVariant()}}}}, 2)
            .statements);
    const SaveChangesResult result = executeTableSavePlan(m_bridge.get(), plan);
    QCOMPARE(result.error, QString());
    QVERIFY(result.success);
    // Item 1 shows "1=", an empty string, not NULL.
    QCOMPARE(names(*m_observer), QStringLiteral("1= 2=two 3=drei 4=NULL 5=NULL"));
}

// A `?` in the database, table or column name is part of the name, not a parameter.
void tst_TableSavePlan::namesHoldingQuestionMarks()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(QStringLiteral("q?db"));
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE `ge?n` (`i?d` INT PRIMARY KEY, `a?b` "
                                   "VARCHAR(20)) ENGINE=InnoDB;"
                                   "INSERT INTO `ge?n` VALUES (1, 'one'), (2, 'two')")));
    const QList<QString> key = {QStringLiteral("i?d")};
    const QList<QString> columns = {QStringLiteral("i?d"), QStringLiteral("a?b")};
    // Updates grid row 0 to the name uno? and inserts id 3 with the name ?.
    const TableSavePlan save = buildTableSavePlan(
        db.name(), QStringLiteral("ge?n"), key, columns, {}, {{0, {{1, QStringLiteral("uno?")}}}},
        {{0, {1}}}, {{2, {{0, 3}, {1, QStringLiteral("?")}}}}, 2);
    SaveChangesResult result = executeTableSavePlan(m_bridge.get(), save);
    QCOMPARE(result.error, QString());
    QVERIFY(result.success);
    // Deletes the row with key 2.
    const TableSavePlan deletion =
        buildTableDeletePlan(db.name(), QStringLiteral("ge?n"), key, {{1, {2}}});
    result = executeTableSavePlan(m_bridge.get(), deletion);
    QCOMPARE(result.error, QString());
    QVERIFY(result.success);

    QStringList rows;
    for (const QList<QVariant> &row :
         m_observer
             ->executeNativeQuerySync(
                 QStringLiteral("SELECT * FROM %1.`ge?n` ORDER BY 1").arg(db.quotedName()))
             .rows)
        rows.append(row[0].toString() + QLatin1Char('=') + row[1].toString());
    // Every ? was stored as text and the rows match: 1 renamed, 2 deleted, 3 inserted.
    QCOMPARE(rows, QStringList({"1=uno?", "3=?"}));
}

// Another session deleted a row after the page was read: its UPDATE matches nothing, so the
// save fails as a whole and the earlier UPDATE is not committed either.
void tst_TableSavePlan::rowChangedElsewhereFailsTheWholeSave()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // Deleted behind the grid's back, while the plan still holds id 2 at grid row 1.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM items WHERE id = 2")));
    const SaveChangesResult result = executeTableSavePlan(
        m_bridge.get(), updatePlan({{1, QStringLiteral("uno")}, {2, QStringLiteral("dos")}}));
    QVERIFY(!result.success);
    // Grid row 1 is reported as Row 2, so row numbers are shown counting from 1.
    QVERIFY2(
        result.error.startsWith(QLatin1String("Row 2: no row of the table has this row's key")),
        qPrintable(result.error));
    QVERIFY(result.error.endsWith(
        QLatin1String("No change was made: the transaction was rolled back.")));
    // Item 1's rename, which ran first, was rolled back as well.
    QCOMPARE(names(*m_observer), QStringLiteral("1=one 3=three"));
    // The connection is usable afterwards, in autocommit again.
    QVERIFY(m_bridge->executeUpdateSync(
        QStringLiteral("UPDATE %1 SET name = 'x' WHERE id = 3").arg(table()), {}));
    QCOMPARE(names(*m_observer), QStringLiteral("1=one 3=x"));
}

void tst_TableSavePlan::failingStatementRollsBackEarlierOnes()
{
    VADREL_REQUIRE_TEST_DATABASE();
    TableSavePlan plan = updatePlan({{1, QStringLiteral("uno")}});
    // A hand-built INSERT of id 3, which already exists, tagged with grid row 7. It is reported as
    // Row 8.
    plan.statements.append({QStringLiteral("INSERT INTO %1 (id) VALUES (?)").arg(table()), {3}, 7});
    const SaveChangesResult result = executeTableSavePlan(m_bridge.get(), plan);
    QVERIFY(!result.success);
    QVERIFY2(result.error.startsWith(QLatin1String("Row 8: Query failed: Duplicate entry")),
             qPrintable(result.error));
    // The earlier rename of item 1 is rolled back.
    QCOMPARE(names(*m_observer), QStringLiteral("1=one 2=two 3=three"));
}

// The server drops the tab's connection while the save waits inside its transaction: the save
// fails and nothing of it is committed; no statement is sent again on a new connection.
void tst_TableSavePlan::lostConnectionIsNeverRetried()
{
    VADREL_REQUIRE_TEST_DATABASE();
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    // locker holds a row lock on id 2 in an open transaction, so the save's second UPDATE waits.
    QVERIFY(locker.executeScriptSync(
        QStringLiteral("START TRANSACTION; SELECT * FROM items WHERE id = 2 FOR UPDATE"), false));
    const TableSavePlan plan = updatePlan({{1, QStringLiteral("uno")}, {2, QStringLiteral("dos")}});
    // Runs the save on the bridge's worker so the test can act while it is blocked.
    QFuture<SaveChangesResult> save = m_bridge->runExclusive(
        [plan](BridgeSession &session) { return executeTableSavePlan(session, plan); });
    QVERIFY(waitUntilBlocked(*m_observer, m_bridge->serverConnectionId()));
    // Ends m_bridge's server connection from the observer's session while the save waits.
    QVERIFY(TestDatabase::endSession(*m_observer, m_bridge->serverConnectionId()));
    // result() blocks until the save returns.
    const SaveChangesResult result = save.result();
    QVERIFY(!result.success);
    QVERIFY2(result.error.contains(QLatin1String("rolled back")), qPrintable(result.error));
    QVERIFY(locker.executeScriptSync(QStringLiteral("ROLLBACK"), false));
    // Nothing was committed, including item 1's rename, which ran before the block.
    QCOMPARE(names(*m_observer), QStringLiteral("1=one 2=two 3=three"));
    // A later read reconnects the tab's connection.
    QCOMPARE(m_bridge->executeNativeQuerySync(QStringLiteral("SELECT 1")).error, QString());
}

// Another tab sends a statement on the same connection while a save runs: it waits for the
// save to end and does not become part of its transaction, so the save's rollback leaves it.
void tst_TableSavePlan::otherTabsWaitOutsideTheTransaction()
{
    VADREL_REQUIRE_TEST_DATABASE();
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.executeScriptSync(
        QStringLiteral("START TRANSACTION; SELECT * FROM items WHERE id = 2 FOR UPDATE"), false));
    TableSavePlan plan = updatePlan({{1, QStringLiteral("uno")}, {2, QStringLiteral("dos")}});
    // Inserts id 3, which already exists, so the save fails once the lock is freed.
    plan.statements.append({QStringLiteral("INSERT INTO %1 (id) VALUES (?)").arg(table()), {3}, 2});
    QFuture<SaveChangesResult> save = m_bridge->runExclusive(
        [plan](BridgeSession &session) { return executeTableSavePlan(session, plan); });
    QVERIFY(waitUntilBlocked(*m_observer, m_bridge->serverConnectionId()));

    // Queued on the same bridge while the save is blocked inside its transaction.
    QFuture<StatusResult> otherTab = m_bridge->executeUpdateResult(
        QStringLiteral("INSERT INTO %1.other VALUES (1)").arg(m_db->quotedName()), {});
    // Releasing the lock lets the UPDATE finish. The INSERT then fails, and the save rolls back.
    QVERIFY(locker.executeScriptSync(QStringLiteral("ROLLBACK"), false));
    const SaveChangesResult result = save.result();
    QVERIFY(!result.success);
    QVERIFY(result.error.contains(QLatin1String("Duplicate entry")));
    // The other tab's insert succeeds. The count below shows it is committed even though the save
    // rolled back.
    QCOMPARE(otherTab.result().error, QString());
    QCOMPARE(names(*m_observer), QStringLiteral("1=one 2=two 3=three"));
    QCOMPARE(m_observer
                 ->executeNativeQuerySync(
                     QStringLiteral("SELECT COUNT(*) FROM %1.other").arg(m_db->quotedName()))
                 .rows.value(0)
                 .value(0)
                 .toInt(),
             1);
}

QTEST_MAIN(tst_TableSavePlan)
#include "tst_TableSavePlan.moc"
