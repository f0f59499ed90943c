/*
 * Round-trips dumps against a live server. dumpTable writes a table's DDL and data into a QBuffer,
 * taking rows from either the bridge's value stream or its raw stream. replayScript splits a
 * script and runs each statement on another connection. The tests compare every value between
 * source and copy for two tables and both streams, and run a script with DELIMITER-switched
 * routines and a trigger. They also restore, with the command-line client, a dump whose database
 * and table names carry a newline and a statement.
 */
#include "DatabaseBridge.h"
#include "DumpDdlBuilder.h"
#include "DumpInsertBatcher.h"
#include "SqlTextHelpers.h"
#include "StoredColumns.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QBuffer>
#include <QTest>
#include <QTextStream>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Writes the table's dump the way the dump jobs do, to a buffer as they write to a file. The
// rows come through the bridge's value stream or through its raw stream.
QString dumpTable(DatabaseBridge &bridge, const QString &database, const QString &table,
                  bool rawStream, QString *error)
{
    // A view or a missing table ends the dump early, and ddl.error becomes the reported error.
    const CreateTableDdl ddl = resolveCreateTableDdl(&bridge, database, table);
    if (!ddl.isValid()) {
        *error = ddl.error;
        return QString();
    }
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QTextStream out(&file);
    writeDumpPreamble(out, u"utf8mb4"_s);
    writeDumpSessionCharset(out, u"utf8mb4"_s, u"utf8mb4_unicode_ci"_s);
    writeDumpSourceDatabaseComment(out, database, u"utf8mb4"_s, u"utf8mb4_unicode_ci"_s);
    out << "-- ----------------------------\n"
        << "-- Table structure for " << sqlCommentText(table) << "\n"
        << "-- ----------------------------\n"
        << "DROP TABLE IF EXISTS `" << sqlEscapeIdentifier(table) << "`;\n"
        << ddl.statement << ";\n\n";
    writeDumpTableDataCharsetBegin(out, u"utf8mb4"_s);
    // Optional because the column list is known only when the stream's header callback runs, which
    // is where the batcher is constructed.
    std::optional<DumpInsertBatcher> batcher;
    const auto startBatcher = [&](const QList<QString> &columns) {
        batcher.emplace(out,
                        u'`' + sqlEscapeIdentifier(table) + u"` ("_s +
                            formatInsertColumnList(columns) + u')',
                        200);
    };
    const QList<StoredColumn> columns =
        storedColumns(bridge.executeNativeQuerySync(storedColumnsQuery(database, table)));
    // ORDER BY 1 fixes the row order, so batching is the same on every run.
    const QString select = exactRowsSelect(database, table, columns) + u" ORDER BY 1"_s;
    const qint64 rows =
        rawStream
            ? bridge.executeRawStreamQuery(
                  select,
                  [&](const QList<QString> &columns, const QList<DatabaseBridge::RawFieldKind> &) {
                      startBatcher(columns);
                  },
                  [&](int count, const char *const *values, const unsigned long *lengths,
                      const DatabaseBridge::RawFieldKind *kinds) {
                      batcher->appendRawRow(count, values, lengths, kinds);
                      return true;
                  })
            : bridge.executeStreamQuery(select, startBatcher, [&](const QList<QVariant> &values) {
                  batcher->appendRow(values);
                  return true;
              });
    // Destroying the batcher writes its last statement before the charset end block.
    batcher.reset();
    writeDumpTableDataCharsetEnd(out, u"utf8mb4"_s);
    writeDumpSessionCharsetRestore(out);
    writeDumpEpilogue(out);
    out.flush();
    // A negative row count or a failed stream both count as failure; either way the bridge's last
    // error is reported.
    if (rows < 0 || out.status() != QTextStream::Ok) {
        *error = bridge.lastError();
        return QString();
    }
    return QString::fromUtf8(file.data());
}

bool replayScript(DatabaseBridge &bridge, const QString &script, QString *error)
{
    // Pieces that are not executable, and those the helper flags as database switches, are
    // skipped. The rest run on the target connection.
    for (const QString &statement : splitSqlStatements(script)) {
        if (!isExecutableSqlStatement(statement) ||
            isSkippableDumpDatabaseSwitchStatement(statement))
            continue;
        if (!bridge.executeScriptSync(statement, false)) {
            *error = bridge.lastError() + u"\nin: "_s + statement.left(300);
            return false;
        }
    }
    return true;
}

} // namespace

class tst_DumpRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dumpRestoresEveryValue_data();
    void dumpRestoresEveryValue();
    void scriptWithRoutinesRuns();
    void namesCannotLeaveTheirComments();
};

void tst_DumpRoundTrip::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
}

void tst_DumpRoundTrip::dumpRestoresEveryValue_data()
{
    QTest::addColumn<bool>("rawStream");
    QTest::addColumn<QString>("table");
    QTest::newRow("value_stream") << false << ValueTable::name();
    QTest::newRow("raw_stream") << true << ValueTable::name();
    QTest::newRow("latin1_value_stream") << false << ValueTable::latin1Name();
    QTest::newRow("latin1_raw_stream") << true << ValueTable::latin1Name();
}

void tst_DumpRoundTrip::dumpRestoresEveryValue()
{
    QFETCH(bool, rawStream);
    QFETCH(QString, table);
    ScratchDatabase source(u"rt_src"_s);
    ScratchDatabase copy(u"rt_copy"_s);
    QVERIFY(source.isValid() && copy.isValid());
    QVERIFY(ValueTable::create(source, true));

    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    QString error;
    const QString dump = dumpTable(bridge, source.name(), table, rawStream, &error);
    QVERIFY2(!dump.isEmpty(), qPrintable(error));
    // Only the main value table is required to span at least four batches; the latin1 table is not
    // checked here.
    if (table == ValueTable::name()) {
        QVERIFY2(dump.count(u"INSERT INTO `"_s + sqlEscapeIdentifier(table)) >= 4,
                 "expected batches split by rows and bytes");
    }

    DatabaseBridge target;
    // The target bridge connects to the copy database, so the dump's unqualified statements land
    // there.
    QVERIFY(TestDatabase::connect(target, copy.name()));
    QVERIFY2(replayScript(target, dump, &error), qPrintable(error));
    // An empty string from compare means no differing values.
    QCOMPARE(ValueTable::compare(bridge, source.name(), table, copy.name(), table), QString());
}

void tst_DumpRoundTrip::scriptWithRoutinesRuns()
{
    ScratchDatabase database(u"rt_script"_s);
    QVERIFY(database.isValid());
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, database.name()));

    // The procedure body's semicolons, the "--1" with no space after the dashes, the # comment and
    // the quoted semicolon and comment markers must all survive the split.
    const QString script = uR"(CREATE TABLE counts (v INT, note VARCHAR(40));
DELIMITER ;;
CREATE PROCEDURE fill(IN n INT)
BEGIN
  DECLARE i INT DEFAULT 0; -- the body's semicolons do not end the statement
  WHILE i < n DO
    INSERT INTO counts (v, note) VALUES (i--1, 'semi;colon'); # i minus minus one
    SET i = i + 1;
  END WHILE;
END;;
CREATE TRIGGER counts_bi BEFORE INSERT ON counts FOR EACH ROW
BEGIN
  SET NEW.note = CONCAT(NEW.note, '/*kept*/');
END;;
DELIMITER ;
CALL fill(3);
)"_s;
    QString error;
    QVERIFY2(replayScript(bridge, script, &error), qPrintable(error));
    const QueryResult result =
        bridge.executeNativeQuerySync(u"SELECT v, note FROM counts ORDER BY v"_s);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // i--1 is i minus minus one, so the stored values are 1, 2 and 3.
        QCOMPARE(result.rows[i][0].toInt(), i + 1);
        QCOMPARE(result.rows[i][1].toString(), u"semi;colon/*kept*/"_s);
    }
}

void tst_DumpRoundTrip::namesCannotLeaveTheirComments()
{
    // The newline would end a one-line comment that prints a name, and the trailing # would hide
    // the rest of that line.
    const QString injection = u"\nCREATE TABLE injected (x INT);#"_s;
    ScratchDatabase source(u"rt"_s + injection);
    ScratchDatabase target(u"rt_target"_s);
    QVERIFY(source.isValid() && target.isValid());
    const QString table = u"t"_s + injection;
    QVERIFY(source.exec(u"CREATE TABLE `%1` (v INT); INSERT INTO `%1` VALUES (1)"_s.arg(table)));

    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    QString error;
    const QString dump = dumpTable(bridge, source.name(), table, true, &error);
    QVERIFY2(!dump.isEmpty(), qPrintable(error));
    // Restored the way a user would, with the standard client.
    QString output;
    // The standard client does its own statement splitting, not replayScript's.
    QVERIFY2(TestDatabase::runClient(target.name(), dump.toUtf8(), &output), qPrintable(output));

    const QueryResult injected = bridge.executeNativeQuerySync(
        u"SELECT TABLE_SCHEMA FROM information_schema.TABLES WHERE TABLE_NAME = 'injected'"_s);
    QCOMPARE(injected.error, QString());
    // No table named injected may exist in any database on the server.
    QCOMPARE(injected.rows.size(), 0);
    // The target holds exactly one table, under its full name including the newline.
    QCOMPARE(bridge.getTables(target.name()).result(), QList<QString>{table});
    // Equal checksums show the one row was restored intact.
    QCOMPARE(ValueTable::checksum(bridge, target.name(), table),
             ValueTable::checksum(bridge, source.name(), table));
}

QTEST_GUILESS_MAIN(tst_DumpRoundTrip)
#include "tst_DumpRoundTrip.moc"
