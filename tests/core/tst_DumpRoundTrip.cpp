#include "DatabaseBridge.h"
#include "DumpDdlBuilder.h"
#include "DumpInsertBatcher.h"
#include "SqlTextHelpers.h"
#include "TestDatabase.h"

#include <QBuffer>
#include <QTest>
#include <QTextStream>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Text values go into the fixture as hex bytes, so the fixture does not depend on the
// escaping under test.
QString textFromHex(const QString &text)
{
    return u"CONVERT(X'"_s + QString::fromLatin1(text.toUtf8().toHex()) + u"' USING utf8mb4)"_s;
}

QString controlCharacters()
{
    QString text;
    for (char16_t c = 0; c < 32; ++c)
        text.append(QChar(c));
    text.append(QChar(0x7f));
    return text;
}

const QString kCreateFixture = uR"(CREATE TABLE rt (
  id INT NOT NULL PRIMARY KEY, txt VARCHAR(255), lt LONGTEXT, big_u BIGINT UNSIGNED,
  big_s BIGINT, tiny TINYINT, small_u SMALLINT UNSIGNED, med MEDIUMINT, int_u INT UNSIGNED,
  dbl DOUBLE, flt FLOAT, num DECIMAL(65,30), d DATE, dt DATETIME(6), ts TIMESTAMP(6) NULL,
  tm TIME(6), yr YEAR, blb BLOB, vb VARBINARY(64), bits BIT(64), en ENUM('a','b''c'),
  st SET('x','y'), js JSON))"_s;

// 436 generated rows with NULLs, quotes, backslashes and control characters spread over them.
const QString kGeneratedRows = uR"(INSERT INTO rt SELECT seq,
  IF(seq % 13 = 0, NULL, CONCAT('row ', seq, CHAR(39 USING utf8mb4), CHAR(92 USING utf8mb4),
     CHAR(seq % 32 USING utf8mb4), '😀')),
  IF(seq % 7 = 0, '', REPEAT(CHAR(seq % 94 + 33 USING utf8mb4), seq)),
  18446744073709551615 - seq, IF(seq % 2 = 0, -1, 1) * seq * 1000000007, seq % 256 - 128,
  seq * 100, -seq * 1000, 4294967295 - seq, IF(seq % 11 = 0, NULL, seq / 7e0), seq / 4,
  seq * 1.000000000000000000000000000001, DATE '2000-01-01' + INTERVAL seq DAY,
  TIMESTAMP '2000-01-01 00:00:00' + INTERVAL seq * 1234567 MICROSECOND,
  IF(seq % 5 = 0, NULL, TIMESTAMP '2001-01-01 12:00:00.5' + INTERVAL seq DAY),
  SEC_TO_TIME(seq * 1000 - 200000), 1901 + seq % 255,
  IF(seq % 10 = 0, '', UNHEX(SHA2(seq, 256))), IF(seq % 9 = 0, NULL, UNHEX(MD5(seq))),
  seq * 1234567891, ELT(seq % 3 + 1, 'a', 'b''c', NULL), ELT(seq % 4 + 1, '', 'x', 'y', 'x,y'),
  JSON_OBJECT('n', seq, 's', CONCAT('q"', CHAR(92 USING utf8mb4), ''''))
  FROM (SELECT CAST(seq AS SIGNED) AS seq FROM seq_15_to_450) generated)"_s;

QList<QString> fixtureStatements()
{
    const QString quotes = u"it's \"quoted\" `ticked` \\ back\\slash \\' '' \\\\ end\\"_s;
    const QString wide = u"😀 𝄞 жизнь 漢字 é"_s;
    const QString sqlLike = u"-- not a comment; /* nor this */ # nor this\nDELIMITER ;;\n"_s;
    const QString injection = u"x'); DROP TABLE rt; -- "_s;
    QString allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += QString::asprintf("%02X", b);
    QList<QString> statements = {kCreateFixture, u"INSERT INTO rt SET id = 1"_s,
                                 u"INSERT INTO rt SET id = 2, txt = '', lt = '', blb = X'', "
                                 "vb = X'', st = '', js = '\"\"'"_s};
    int id = 3;
    for (const QString &text : {quotes, controlCharacters(), wide, sqlLike, injection}) {
        statements.append(
            u"INSERT INTO rt SET id = %1, txt = %2, lt = %2, js = JSON_OBJECT('v', %2)"_s.arg(id++)
                .arg(textFromHex(text)));
    }
    statements += {
        u"INSERT INTO rt SET id = 8, big_u = 18446744073709551615, big_s = 9223372036854775807, "
        "tiny = 127, small_u = 65535, med = 8388607, int_u = 4294967295, "
        "dbl = 1.7976931348623157e308, flt = 3.40282e38, "
        "num = 99999999999999999999999999999999999.999999999999999999999999999999, "
        "d = '9999-12-31', dt = '9999-12-31 23:59:59.999999', ts = '2038-01-18 12:00:00.999999', "
        "tm = '838:59:59', yr = 2155, bits = X'FFFFFFFFFFFFFFFF', en = 'b''c', st = 'x,y'"_s,
        u"INSERT INTO rt SET id = 9, big_u = 0, big_s = -9223372036854775808, tiny = -128, "
        "small_u = 0, med = -8388608, int_u = 0, dbl = -2.2250738585072014e-308, "
        "flt = -1.17549e-38, "
        "num = -99999999999999999999999999999999999.999999999999999999999999999999, "
        "d = '1000-01-01', dt = '1000-01-01 00:00:00', ts = '1980-01-01 12:00:00', "
        "tm = '-838:59:59', yr = 1901"_s,
        u"INSERT INTO rt SET id = 10, d = '0000-00-00', dt = '0000-00-00 00:00:00', yr = 0, "
        "dbl = 4.9e-324, flt = 0, num = 0, bits = 0, tm = '00:00:00', blb = X'00', "
        "vb = X'00FF'"_s,
        u"INSERT INTO rt SET id = 11, blb = X'%1', vb = X'%2'"_s.arg(allBytes, allBytes.left(128)),
        kGeneratedRows,
    };
    // Rows of 400 KB: the 1 MiB limit, not the row limit, splits their statements.
    for (int big = 12; big <= 14; ++big)
        statements.append(u"INSERT INTO rt SET id = %1, lt = REPEAT('ж', 200000)"_s.arg(big));
    return statements;
}

// Writes the table's dump the way the dump jobs do, to a buffer as they write to a file. The
// rows come through the bridge's value stream or through its raw stream.
QString dumpTable(DatabaseBridge &bridge, const QString &database, const QString &table,
                  bool rawStream, QString *error)
{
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
    out << ddl.statement << ";\n\n";
    writeDumpTableDataCharsetBegin(out, u"utf8mb4"_s);
    std::optional<DumpInsertBatcher> batcher;
    const auto startBatcher = [&](const QList<QString> &columns) {
        batcher.emplace(out,
                        u'`' + sqlEscapeIdentifier(table) + u"` ("_s +
                            formatInsertColumnList(columns) + u')',
                        200);
    };
    const QString select = u"SELECT * FROM `%1`.`%2` ORDER BY 1"_s.arg(
        sqlEscapeIdentifier(database), sqlEscapeIdentifier(table));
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
    batcher.reset();
    writeDumpTableDataCharsetEnd(out, u"utf8mb4"_s);
    writeDumpSessionCharsetRestore(out);
    writeDumpEpilogue(out);
    out.flush();
    if (rows < 0 || out.status() != QTextStream::Ok) {
        *error = bridge.lastError();
        return QString();
    }
    return QString::fromUtf8(file.data());
}

bool replayScript(DatabaseBridge &bridge, const QString &script, QString *error)
{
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

QString checksum(DatabaseBridge &bridge, const QString &database, const QString &table)
{
    const QueryResult result = bridge.executeNativeQuerySync(u"CHECKSUM TABLE `%1`.`%2`"_s.arg(
        sqlEscapeIdentifier(database), sqlEscapeIdentifier(table)));
    return result.rows.isEmpty() ? u"<error: "_s + result.error + u'>'
                                 : result.rows.first().value(1).toString();
}

QString describe(const QVariant &value)
{
    if (!value.isValid())
        return u"NULL"_s;
    if (value.typeId() == QMetaType::QByteArray)
        return u"bytes "_s + QString::fromLatin1(value.toByteArray().toHex());
    // Escaped, so that control characters cannot cut the failure message short.
    return QString::fromLatin1(value.typeName()) + u' ' +
           escapeSqlStringContents(value.toString().left(80));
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
};

void tst_DumpRoundTrip::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
}

void tst_DumpRoundTrip::dumpRestoresEveryValue_data()
{
    QTest::addColumn<bool>("rawStream");
    QTest::newRow("value_stream") << false;
    QTest::newRow("raw_stream") << true;
}

void tst_DumpRoundTrip::dumpRestoresEveryValue()
{
    QFETCH(bool, rawStream);
    ScratchDatabase source(u"rt_src"_s);
    ScratchDatabase copy(u"rt_copy"_s);
    QVERIFY(source.isValid() && copy.isValid());
    for (const QString &statement : fixtureStatements())
        QVERIFY2(source.exec(statement), qPrintable(statement.left(200)));

    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    QString error;
    const QString dump = dumpTable(bridge, source.name(), u"rt"_s, rawStream, &error);
    QVERIFY2(!dump.isEmpty(), qPrintable(error));
    QVERIFY2(dump.count(u"INSERT INTO `rt`"_s) >= 4, "expected batches split by rows and bytes");

    DatabaseBridge target;
    QVERIFY(TestDatabase::connect(target, copy.name()));
    QVERIFY2(replayScript(target, dump, &error), qPrintable(error));

    const QString select = u"SELECT * FROM `%1`.rt ORDER BY id"_s;
    const QueryResult original = bridge.executeNativeQuerySync(select.arg(source.name()));
    const QueryResult restored = bridge.executeNativeQuerySync(select.arg(copy.name()));
    QVERIFY(original.error.isEmpty() && restored.error.isEmpty());
    QCOMPARE(original.rows.size(), 450);
    QCOMPARE(restored.columns, original.columns);
    QCOMPARE(restored.rows.size(), original.rows.size());
    for (qsizetype r = 0; r < original.rows.size(); ++r) {
        for (qsizetype c = 0; c < original.columns.size(); ++c) {
            const QVariant &want = original.rows[r][c];
            const QVariant &got = restored.rows[r][c];
            QVERIFY2(got.isValid() == want.isValid() && got == want,
                     qPrintable(u"row %1, column %2: %3 instead of %4"_s.arg(
                         original.rows[r][0].toString(), original.columns[c], describe(got),
                         describe(want))));
        }
    }
    QCOMPARE(checksum(bridge, copy.name(), u"rt"_s), checksum(bridge, source.name(), u"rt"_s));
}

void tst_DumpRoundTrip::scriptWithRoutinesRuns()
{
    ScratchDatabase database(u"rt_script"_s);
    QVERIFY(database.isValid());
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, database.name()));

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
        QCOMPARE(result.rows[i][0].toInt(), i + 1);
        QCOMPARE(result.rows[i][1].toString(), u"semi;colon/*kept*/"_s);
    }
}

QTEST_GUILESS_MAIN(tst_DumpRoundTrip)
#include "tst_DumpRoundTrip.moc"
