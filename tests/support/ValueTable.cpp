/*
 * Builds two fixture tables in a ScratchDatabase and compares a table with its copy. The first
 * table holds many column types with empty, extreme and awkward values, plus 439 generated rows;
 * the second is a latin1 table. Text reaches SQL only as hex literals, so the fixture never relies
 * on the quoting under test. compare reads both tables ordered by their first column and re-reads
 * FLOAT columns as doubles. It then checks column names, row count, and each value's nullness,
 * type and value, and finally CHECKSUM TABLE. It returns an empty string on a match, or a
 * description of the first difference.
 */
#include "ValueTable.h"

#include "DatabaseBridge.h"
#include "TestDatabase.h"

#include <QDebug>
#include <QList>

using namespace Qt::StringLiterals;

namespace {

// Written here by hand, so that the fixture does not depend on the quoting under test.
QString quoted(const QString &name)
{
    QString escaped = name;
    escaped.replace(u'`', u"``"_s);
    return u'`' + escaped + u'`';
}

// The UTF-8 bytes become a hex literal converted to utf8mb4; "é" becomes CONVERT(X'C3A9' USING
// utf8mb4).
QString textFromHex(const QString &text)
{
    return u"CONVERT(X'"_s + QString::fromLatin1(text.toUtf8().toHex()) + u"' USING utf8mb4)"_s;
}

// Code units 0 through 31, then 0x7F: 33 characters, the first being NUL.
QString controlCharacters()
{
    QString text;
    for (char16_t c = 0; c < 32; ++c)
        text.append(QChar(c));
    text.append(QChar(0x7f));
    return text;
}

// Each byte from 0 to count-1 as two hex digits; 256 gives 512 digits, from "00" up to "FF".
QString allByteValuesHex(int count)
{
    QString hex;
    for (int b = 0; b < count; ++b)
        hex += QString::asprintf("%02X", b);
    return hex;
}

// 439 generated rows with NULLs, quotes, backslashes and control characters spread over them.
const QString kGeneratedRows = uR"(INSERT INTO %1 SELECT seq,
  IF(seq % 13 = 0, NULL, CONCAT('row ', seq, CHAR(39 USING utf8mb4), CHAR(92 USING utf8mb4),
     CHAR(seq % 32 USING utf8mb4), '😀')),
  IF(seq % 7 = 0, '', REPEAT(CHAR(seq % 94 + 33 USING utf8mb4), seq)),
  18446744073709551615 - seq, IF(seq % 2 = 0, -1, 1) * seq * 1000000007, seq % 256 - 128,
  seq * 100, -seq * 1000, 4294967295 - seq, IF(seq % 11 = 0, NULL, seq / 7e0),
  IF(seq % 3 = 0, seq / 4, seq * 1234.5678 / 7),
  seq * 1.000000000000000000000000000001, DATE '2000-01-01' + INTERVAL seq DAY,
  TIMESTAMP '2000-01-01 00:00:00' + INTERVAL seq * 1234567 MICROSECOND,
  IF(seq % 5 = 0, NULL, TIMESTAMP '2001-01-01 12:00:00.5' + INTERVAL seq DAY),
  SEC_TO_TIME(seq * 1000 - 200000), 1901 + seq % 255,
  IF(seq % 10 = 0, '', UNHEX(SHA2(seq, 256))), IF(seq % 9 = 0, NULL, UNHEX(MD5(seq))),
  seq * 1234567891, ELT(seq % 3 + 1, 'a', 'b''c', NULL), ELT(seq % 4 + 1, '', 'x', 'y', 'x,y'),
  JSON_OBJECT('n', seq, 's', CONCAT('q"', CHAR(92 USING utf8mb4), '''')),
  IF(seq % 6 = 0, NULL, CONCAT('w', seq))
  FROM (SELECT CAST(seq AS SIGNED) AS seq FROM seq_12_to_450) generated)"_s;

// Rows 1 to 11 are written by hand: id 1 is all NULL, id 2 is empty values, ids 3 to 7 are the
// texts, 8 and 9 are the types' largest and smallest values, 10 is zero values, and 11 is every
// byte. The generated rows take ids 12 to 450.
QList<QString> valueStatements(bool largeRows)
{
    const QString table = quoted(ValueTable::name());
    const QString awkward = quoted(ValueTable::awkwardColumnName());
    QList<QString> statements = {
        uR"(CREATE TABLE %1 (
  id INT NOT NULL PRIMARY KEY, txt VARCHAR(255), lt LONGTEXT, big_u BIGINT UNSIGNED,
  big_s BIGINT, tiny TINYINT, small_u SMALLINT UNSIGNED, med MEDIUMINT, int_u INT UNSIGNED,
  dbl DOUBLE, flt FLOAT, num DECIMAL(65,30), d DATE, dt DATETIME(6), ts TIMESTAMP(6) NULL,
  tm TIME(6), yr YEAR, blb BLOB, vb VARBINARY(64), bits BIT(64), en ENUM('a','b''c'),
  st SET('x','y'), js JSON, %2 VARCHAR(20)) DEFAULT CHARSET=utf8mb4)"_s.arg(table, awkward),
        u"INSERT INTO %1 SET id = 1"_s.arg(table),
        u"INSERT INTO %1 SET id = 2, txt = '', lt = '', blb = X'', vb = X'', st = '', "
        "js = '\"\"', %2 = ''"_s.arg(table, awkward),
    };
    const QString quotes = u"it's \"quoted\" `ticked` \\ back\\slash \\' '' \\\\ end\\"_s;
    const QString wide = u"😀 𝄞 жизнь 漢字 é"_s;
    const QString sqlLike = u"-- not a comment; /* nor this */ # nor this\nDELIMITER ;;\n"_s;
    const QString injection = u"x'); DROP TABLE rt; -- "_s;
    // FLOATs with more digits than the 6 significant ones the server prints.
    const QList<QString> floats = {u"16777216"_s, u"123456.789"_s, u"0.1"_s, u"-7654321.5"_s,
                                   u"1.17549435e-38"_s};
    // One row per text, each with the matching float: the text at index k gets id k+3 and
    // floats[k].
    int id = 3;
    for (const QString &text : {quotes, controlCharacters(), wide, sqlLike, injection}) {
        statements.append(
            u"INSERT INTO %1 SET id = %2, txt = %3, lt = %3, js = JSON_OBJECT('v', "
            "%3), %4 = %5, flt = %6"_s.arg(table)
                .arg(id)
                .arg(textFromHex(text), awkward, textFromHex(text.left(20)), floats[id - 3]));
        ++id;
    }
    // The blob gets all 256 bytes, and the VARBINARY(64) column gets the first 128 hex digits,
    // which are 64 bytes.
    const QString allBytes = allByteValuesHex(256);
    statements += {
        u"INSERT INTO %1 SET id = 8, big_u = 18446744073709551615, big_s = 9223372036854775807, "
        "tiny = 127, small_u = 65535, med = 8388607, int_u = 4294967295, "
        "dbl = 1.7976931348623157e308, flt = 3.40282e38, "
        "num = 99999999999999999999999999999999999.999999999999999999999999999999, "
        "d = '9999-12-31', dt = '9999-12-31 23:59:59.999999', ts = '2038-01-18 12:00:00.999999', "
        "tm = '838:59:59', yr = 2155, bits = X'FFFFFFFFFFFFFFFF', en = 'b''c', st = 'x,y'"_s.arg(
            table),
        u"INSERT INTO %1 SET id = 9, big_u = 0, big_s = -9223372036854775808, tiny = -128, "
        "small_u = 0, med = -8388608, int_u = 0, dbl = -2.2250738585072014e-308, "
        "flt = -1.17549e-38, "
        "num = -99999999999999999999999999999999999.999999999999999999999999999999, "
        "d = '1000-01-01', dt = '1000-01-01 00:00:00', ts = '1980-01-01 12:00:00', "
        "tm = '-838:59:59', yr = 1901"_s.arg(table),
        u"INSERT INTO %1 SET id = 10, d = '0000-00-00', dt = '0000-00-00 00:00:00', yr = 0, "
        "dbl = 4.9e-324, flt = 0, num = 0, bits = 0, tm = '00:00:00', blb = X'00', "
        "vb = X'00FF'"_s.arg(table),
        u"INSERT INTO %1 SET id = 11, blb = X'%2', vb = X'%3'"_s.arg(table, allBytes,
                                                                     allBytes.left(128)),
        kGeneratedRows.arg(table),
    };
    // Three rows, ids 451 to 453, each with 200000 Cyrillic letters, 400000 bytes in UTF-8;
    // rowCount does not count them.
    if (largeRows) {
        for (int big = 451; big <= 453; ++big)
            statements.append(
                u"INSERT INTO %1 SET id = %2, lt = REPEAT('ж', 200000)"_s.arg(table).arg(big));
    }
    return statements;
}

QList<QString> latin1Statements()
{
    const QString table = quoted(ValueTable::latin1Name());
    QByteArray everyLatin1;
    // Every byte from 0x20 to 0xFF except 0x7F: 223 characters, within VARCHAR(255).
    for (int c = 0x20; c <= 0xff; ++c) {
        if (c != 0x7f)
            everyLatin1.append(char(c));
    }
    const QString latin1Hex = QString::fromLatin1(everyLatin1.toHex());
    return {
        u"CREATE TABLE %1 (id INT NOT NULL PRIMARY KEY, txt VARCHAR(255), lt TEXT, c CHAR(3)) "
        "DEFAULT CHARSET=latin1"_s.arg(table),
        u"INSERT INTO %1 VALUES (1, NULL, NULL, NULL), (2, '', '', '')"_s.arg(table),
        u"INSERT INTO %1 VALUES (3, CONVERT(X'%2' USING latin1), CONVERT(X'%2' USING latin1), "
        "CONVERT(X'E9E0FC' USING latin1))"_s.arg(table, latin1Hex),
        u"INSERT INTO %1 VALUES (4, CONVERT(X'5C27225C5C0A0D09' USING latin1), "
        "CONVERT(X'2D2D203B' USING latin1), CONVERT(X'5C5C27' USING latin1))"_s.arg(table),
    };
}

// For failure messages: control characters and non-text bytes are shown as escapes.
QString describe(const QVariant &value)
{
    // An invalid value is shown as NULL.
    if (!value.isValid())
        return u"NULL"_s;
    if (value.typeId() == QMetaType::QByteArray)
        return u"bytes "_s + QString::fromLatin1(value.toByteArray().toHex());
    QString shown;
    // At most 80 characters; those below 0x20 become \xNN, while 0x7F is shown as it is.
    for (const QChar c : value.toString().left(80))
        shown += c.unicode() < 0x20 ? QString::asprintf("\\x%02X", c.unicode()) : QString(c);
    return QString::fromLatin1(value.typeName()) + u' ' + shown;
}

// The server prints a FLOAT with 6 significant digits, so its FLOAT columns are read a second
// time as doubles, which show every digit.
QueryResult readAll(DatabaseBridge &bridge, const QString &database, const QString &table)
{
    // The schema and table names are compared as hex literals, so awkward names need no quoting
    // here.
    const QueryResult floats = bridge.executeNativeQuerySync(
        u"SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = %1 AND "
        "TABLE_NAME = %2 AND DATA_TYPE = 'float' ORDER BY ORDINAL_POSITION"_s.arg(
            textFromHex(database), textFromHex(table)));
    QString exact;
    for (const QList<QVariant> &row : floats.rows)
        exact += u", "_s + quoted(row.value(0).toString()) + u" + 0e0"_s;
    return bridge.executeNativeQuerySync(
        u"SELECT *%1 FROM %2.%3 ORDER BY 1"_s.arg(exact, quoted(database), quoted(table)));
}

} // namespace

namespace ValueTable {

QString name()
{
    // A backtick, single quotes and a backslash in the name exercise identifier quoting.
    return u"val`ues 'q' \\ t"_s;
}

QString latin1Name()
{
    return u"lat`in1 'q' \\ t"_s;
}

QString awkwardColumnName()
{
    return u"co`l 'q' \\ \"n\""_s;
}

int rowCount()
{
    // ids 1 to 450: 11 hand-written rows and 439 generated ones, not counting the large rows.
    return 450;
}

int latin1RowCount()
{
    return 4;
}

bool create(const ScratchDatabase &database, bool largeRows)
{
    // The statements run in order and stop at the first failure, whose first 200 characters are
    // logged.
    for (const QString &statement : valueStatements(largeRows) + latin1Statements()) {
        if (!database.exec(statement)) {
            qWarning() << "value table statement failed:" << statement.left(200);
            return false;
        }
    }
    return true;
}

QString checksum(DatabaseBridge &bridge, const QString &database, const QString &table)
{
    const QueryResult result = bridge.executeNativeQuerySync(
        u"CHECKSUM TABLE %1.%2"_s.arg(quoted(database), quoted(table)));
    // The checksum is the row's second column; with no row, the error text is returned instead, so
    // an error on either side shows up as a difference.
    return result.rows.isEmpty() ? u"<error: "_s + result.error + u'>'
                                 : result.rows.first().value(1).toString();
}

QString compare(DatabaseBridge &bridge, const QString &database, const QString &table,
                const QString &copyDatabase, const QString &copyTable)
{
    const QueryResult original = readAll(bridge, database, table);
    const QueryResult copy = readAll(bridge, copyDatabase, copyTable);
    if (!original.error.isEmpty() || !copy.error.isEmpty())
        return u"cannot read: "_s + original.error + u' ' + copy.error;
    if (copy.columns != original.columns)
        return u"columns %1 instead of %2"_s.arg(copy.columns.join(u", "_s),
                                                 original.columns.join(u", "_s));
    if (copy.rows.size() != original.rows.size())
        return u"%1 rows instead of %2"_s.arg(copy.rows.size()).arg(original.rows.size());
    for (qsizetype r = 0; r < original.rows.size(); ++r) {
        for (qsizetype c = 0; c < original.columns.size(); ++c) {
            const QVariant &want = original.rows[r][c];
            const QVariant &got = copy.rows[r][c];
            // Nullness and type are checked as well as the value, so a NULL and an empty string
            // differ, and so do an int and a string that print the same.
            if (got.isValid() != want.isValid() || got.metaType() != want.metaType() ||
                got != want) {
                // The row is named by its id in column 0.
                return u"row %1, column %2: %3 instead of %4"_s.arg(original.rows[r][0].toString(),
                                                                    original.columns[c],
                                                                    describe(got), describe(want));
            }
        }
    }
    // A last check, made by the server on the rows as stored, runs only after every value has
    // matched.
    const QString want = checksum(bridge, database, table);
    const QString got = checksum(bridge, copyDatabase, copyTable);
    if (got != want)
        return u"CHECKSUM TABLE %1 instead of %2"_s.arg(got, want);
    // Empty means the copy matches.
    return QString();
}

} // namespace ValueTable
