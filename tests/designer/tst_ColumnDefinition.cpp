/*
 * A Qt Test suite for how column metadata is read and written back: splitting a server column type
 * into its parts, turning typed default text into SQL, and reading rows shaped like COLUMN_*
 * metadata into column definitions. Each _data slot fills a table of named columns and rows, and
 * QTest then runs the matching slot once per row, with QFETCH/QTEST reading that row's values by
 * column name. The anonymous helpers build the one-table QueryResult that readColumnDefinitions
 * takes: fixed headings plus rows whose values sit in the same positions. A second QueryResult
 * carries column checks as (column, expression) pairs, and the tests pass it empty when checks
 * play no part.
 */
#include "ColumnDefinition.h"
#include "QueryResult.h"

#include <QTest>

using namespace Qt::StringLiterals;

// QTest runs each private slot as a test function; a slot named X_data supplies the rows for slot
// X.
class tst_ColumnDefinition : public QObject
{
    Q_OBJECT

private slots:
    void splitType_data();
    void splitType();
    void defaultFromText_data();
    void defaultFromText();
    void serverDefaults_data();
    void serverDefaults();
    void extraAttributes();
    void failedLoads();
};

// The rows expect the text between the outer parentheses to be taken whole as the length. Quoted
// values stay verbatim even when they hold a ')' or a doubled quote. UNSIGNED and ZEROFILL count
// only outside the parentheses, in either case.
void tst_ColumnDefinition::splitType_data()
{
    QTest::addColumn<QString>("serverType");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("length");
    QTest::addColumn<bool>("isUnsigned");
    QTest::addColumn<bool>("zerofill");

    QTest::newRow("width_unsigned_zerofill")
        << u"int(10) unsigned zerofill"_s << u"int"_s << u"10"_s << true << true;
    QTest::newRow("unsigned_without_width")
        << u"int unsigned"_s << u"int"_s << QString() << true << false;
    QTest::newRow("upper_case_words")
        << u"BIGINT(20) UNSIGNED"_s << u"BIGINT"_s << u"20"_s << true << false;
    QTest::newRow("scale") << u"decimal(10,2)"_s << u"decimal"_s << u"10,2"_s << false << false;
    QTest::newRow("plain") << u"timestamp"_s << u"timestamp"_s << QString() << false << false;
    QTest::newRow("enum") << u"enum('a','b')"_s << u"enum"_s << u"'a','b'"_s << false << false;
    // The ')' inside 'a)' must not close the list, and the doubled quote in 'b''c' stays doubled,
    // so the length is everything between the outermost parentheses.
    QTest::newRow("enum_value_with_parenthesis")
        << u"enum('a)','b''c')"_s << u"enum"_s << u"'a)','b''c'"_s << false << false;
    // The words unsigned and zerofill inside quoted values are enum members, not attributes, so
    // both flags stay false.
    QTest::newRow("enum_value_unsigned") << u"enum('unsigned','zerofill')"_s << u"enum"_s
                                         << u"'unsigned','zerofill'"_s << false << false;
    QTest::newRow("set_value_with_blank_word")
        << u"set('x unsigned')"_s << u"set"_s << u"'x unsigned'"_s << false << false;
}

// Each QTEST compares one field of the split result with the like-named column of the current row.
void tst_ColumnDefinition::splitType()
{
    QFETCH(QString, serverType);
    const ColumnType split = splitColumnType(serverType);
    QTEST(split.type, "type");
    QTEST(split.length, "length");
    QTEST(split.isUnsigned, "isUnsigned");
    QTEST(split.zerofill, "zerofill");
}

// The expected SQL for typed default text: a null string gives no SQL, NULL and bare
// current_timestamp in any case come back upper-cased, calls such as now() stay as typed, and
// other text is quoted with inner quotes doubled.
void tst_ColumnDefinition::defaultFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql");
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("null_any_case") << u"null"_s << u"NULL"_s;
    QTest::newRow("current_timestamp") << u"current_timestamp"_s << u"CURRENT_TIMESTAMP"_s;
    QTest::newRow("current_timestamp_call") << u"current_timestamp()"_s << u"current_timestamp()"_s;
    QTest::newRow("current_timestamp_precision")
        << u"CURRENT_TIMESTAMP(3)"_s << u"CURRENT_TIMESTAMP(3)"_s;
    QTest::newRow("now") << u"now()"_s << u"now()"_s;
    QTest::newRow("empty_string") << u"''"_s << u"''"_s;
    QTest::newRow("literal") << u"abc"_s << u"'abc'"_s;
    // A backslash or a control character goes as bytes, read alike in every sql_mode.
    QTest::newRow("quote") << u"it's"_s << u"'it''s'"_s;
    QTest::newRow("backslash") << u"a\\b"_s << u"_utf8mb4 X'615C62'"_s;
    QTest::newRow("line_break") << u"a\nb"_s << u"_utf8mb4 X'610A62'"_s;
    // The leading blank stops the NULL keyword from matching, so the text is kept and quoted as a
    // literal.
    QTest::newRow("padded_null_is_text") << u" NULL"_s << u"' NULL'"_s;
}

void tst_ColumnDefinition::defaultFromText()
{
    QFETCH(QString, text);
    QTEST(defaultSqlFromText(text), "sql");
}

// COLUMN_DEFAULT as the servers report it: MariaDB (since 10.2.7) as SQL, MySQL and older
// MariaDB as the bare value, with expressions marked in EXTRA.
void tst_ColumnDefinition::serverDefaults_data()
{
    // Each row gives the server version string, column type, IS_NULLABLE, raw COLUMN_DEFAULT and
    // EXTRA. It expects the value shown to the user ("shown") and the SQL written back ("sql").
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("nullable");
    QTest::addColumn<QVariant>("columnDefault");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("sql");

    const QString maria = u"10.11.19-MariaDB-0+deb12u1"_s;
    const QString mysql = u"8.0.36"_s;
    // An invalid QVariant, standing for COLUMN_DEFAULT read as SQL NULL.
    const QVariant none;
    QTest::newRow("mariadb_no_default")
        << maria << u"int(11)"_s << u"NO"_s << none << QString() << QString() << QString();
    // On a MariaDB version this new, the text NULL is a NULL default. The quoted 'NULL' in the
    // next row is a string: it shows the same, but its SQL keeps the quotes.
    QTest::newRow("mariadb_null") << maria << u"int(11)"_s << u"YES"_s << QVariant(u"NULL"_s)
                                  << QString() << u"NULL"_s << u"NULL"_s;
    QTest::newRow("mariadb_null_text")
        << maria << u"varchar(9)"_s << u"YES"_s << QVariant(u"'NULL'"_s) << QString() << u"NULL"_s
        << u"'NULL'"_s;
    QTest::newRow("mariadb_empty_string") << maria << u"varchar(9)"_s << u"NO"_s
                                          << QVariant(u"''"_s) << QString() << u"''"_s << u"''"_s;
    // The SQL stays as the server sent it, while the shown value is unescaped: '' becomes one
    // quote, the escaped backslash becomes one backslash, and \n becomes a line break.
    QTest::newRow("mariadb_escaped_literal")
        << maria << u"varchar(9)"_s << u"YES"_s << QVariant(u"'it''s a\\\\b\\n'"_s) << QString()
        << u"it's a\\b\n"_s << u"'it''s a\\\\b\\n'"_s;
    QTest::newRow("mariadb_expression")
        << maria << u"timestamp"_s << u"NO"_s << QVariant(u"current_timestamp()"_s)
        << u"on update current_timestamp()"_s << u"current_timestamp()"_s
        << u"current_timestamp()"_s;
    QTest::newRow("mariadb_bit") << maria << u"bit(1)"_s << u"YES"_s << QVariant(u"b'1'"_s)
                                 << QString() << u"b'1'"_s << u"b'1'"_s;
    QTest::newRow("mariadb_number")
        << maria << u"int(11)"_s << u"YES"_s << QVariant(u"5"_s) << QString() << u"5"_s << u"5"_s;
    // A 10.1 version reports the bare value, so abc is quoted for the SQL, as for MySQL.
    QTest::newRow("mariadb_10_1_bare") << u"10.1.48-MariaDB"_s << u"varchar(9)"_s << u"NO"_s
                                       << QVariant(u"abc"_s) << QString() << u"abc"_s << u"'abc'"_s;
    // With no COLUMN_DEFAULT on MySQL, a nullable column shows and writes NULL, while a NOT NULL
    // column (next row) gets neither.
    QTest::newRow("mysql_nullable_no_default")
        << mysql << u"int"_s << u"YES"_s << none << QString() << u"NULL"_s << u"NULL"_s;
    QTest::newRow("mysql_not_null_no_default")
        << mysql << u"int"_s << u"NO"_s << none << QString() << QString() << QString();
    QTest::newRow("mysql_empty_string") << mysql << u"varchar(9)"_s << u"NO"_s
                                        << QVariant(QString("")) << QString() << u"''"_s << u"''"_s;
    QTest::newRow("mysql_literal") << mysql << u"varchar(9)"_s << u"NO"_s << QVariant(u"it's"_s)
                                   << QString() << u"it's"_s << u"'it''s'"_s;
    QTest::newRow("mysql_current_timestamp")
        << mysql << u"timestamp"_s << u"NO"_s << QVariant(u"CURRENT_TIMESTAMP"_s)
        << u"DEFAULT_GENERATED on update CURRENT_TIMESTAMP"_s << u"CURRENT_TIMESTAMP"_s
        << u"CURRENT_TIMESTAMP"_s;
    // DEFAULT_GENERATED marks an expression. Its SQL is wrapped in parentheses, except
    // CURRENT_TIMESTAMP in the row above, which stays bare.
    QTest::newRow("mysql_expression") << mysql << u"int"_s << u"YES"_s << QVariant(u"rand()"_s)
                                      << u"DEFAULT_GENERATED"_s << u"rand()"_s << u"(rand())"_s;
    QTest::newRow("mysql_bit") << mysql << u"bit(1)"_s << u"YES"_s << QVariant(u"b'1'"_s)
                               << QString() << u"b'1'"_s << u"b'1'"_s;
}

namespace {

// Builds a result with eleven headings and the single given row; columnRow fills its values in
// this same heading order.
QueryResult columnsResult(const QList<QVariant> &row)
{
    QueryResult result;
    result.columns = {u"COLUMN_NAME"_s,    u"COLUMN_TYPE"_s,
                      u"IS_NULLABLE"_s,    u"COLUMN_KEY"_s,
                      u"COLUMN_DEFAULT"_s, u"EXTRA"_s,
                      u"COLUMN_COMMENT"_s, u"CHARACTER_SET_NAME"_s,
                      u"COLLATION_NAME"_s, u"GENERATION_EXPRESSION"_s,
                      u"SERVER_VERSION"_s};
    result.rows = {row};
    return result;
}

// Every row names its column c, with an empty key, comment, character set and collation;
// generation is left invalid unless given.
QList<QVariant> columnRow(const QString &type, const QString &nullable, const QVariant &def,
                          const QString &extra, const QString &version,
                          const QVariant &generation = QVariant())
{
    return {u"c"_s,    type,       nullable,   QString(),  def,    extra,
            QString(), QVariant(), QVariant(), generation, version};
}

} // namespace

// No checks are passed, and each row must yield exactly one column whose shown and SQL defaults
// match the table.
void tst_ColumnDefinition::serverDefaults()
{
    QFETCH(QString, version);
    QFETCH(QString, type);
    QFETCH(QString, nullable);
    QFETCH(QVariant, columnDefault);
    QFETCH(QString, extra);

    const ColumnsLoad load = readColumnDefinitions(
        columnsResult(columnRow(type, nullable, columnDefault, extra, version)), QueryResult());
    QCOMPARE(load.columns.size(), 1);
    QTEST(load.columns.first().defaultValue, "shown");
    QTEST(load.columns.first().defaultSql, "sql");
}

// What EXTRA and the generation expression add, in both servers' spellings, and how the
// definition is written back.
void tst_ColumnDefinition::extraAttributes()
{
    const QString maria = u"10.11.19-MariaDB"_s;
    // MariaDB spells EXTRA as comma-separated words, and here it gives both ON UPDATE and
    // INVISIBLE.
    QueryResult result =
        columnsResult(columnRow(u"timestamp"_s, u"NO"_s, u"current_timestamp()"_s,
                                u"on update current_timestamp(), INVISIBLE"_s, maria));
    // A virtual generated column whose COLUMN_DEFAULT of NULL must not become a default.
    result.rows.append(
        columnRow(u"int(11)"_s, u"YES"_s, u"NULL"_s, u"VIRTUAL GENERATED"_s, maria, u"`b` * 2"_s));
    // MySQL spelling: the ON UPDATE expression follows DEFAULT_GENERATED in EXTRA.
    result.rows.append(columnRow(u"int"_s, u"NO"_s, QVariant(),
                                 u"DEFAULT_GENERATED on update CURRENT_TIMESTAMP"_s, u"8.0.36"_s));
    result.rows.append(
        columnRow(u"varchar(40)"_s, u"YES"_s, QVariant(), u"STORED GENERATED"_s, maria, u"1"_s));
    // All four rows are named c, so this one check on c is expected on the timestamp and the
    // virtual column alike.
    QueryResult checks;
    checks.rows = {{u"c"_s, u"`c` > 0"_s}};

    const ColumnsLoad load = readColumnDefinitions(result, checks);
    QCOMPARE(load.columns.size(), 4);
    const ColumnDefinition &timestamp = load.columns.at(0);
    QCOMPARE(timestamp.onUpdate, u"current_timestamp()"_s);
    QVERIFY(timestamp.invisible);
    QCOMPARE(timestamp.columnCheck, u"`c` > 0"_s);
    // The written order is name, type, NOT NULL, INVISIBLE, DEFAULT, ON UPDATE, CHECK.
    QCOMPARE(columnDefinitionSql(timestamp),
             u"`c` timestamp NOT NULL INVISIBLE DEFAULT current_timestamp() ON UPDATE "
             "current_timestamp() CHECK (`c` > 0)"_s);

    const ColumnDefinition &virtualColumn = load.columns.at(1);
    QVERIFY(virtualColumn.isVirtual);
    QVERIFY(!virtualColumn.storedGenerated);
    QVERIFY(virtualColumn.defaultSql.isEmpty()); // a generated column has no default
    // A nullable generated column writes no NULL and no DEFAULT, only its expression, the kind and
    // the check.
    QCOMPARE(columnDefinitionSql(virtualColumn),
             u"`c` int(11) GENERATED ALWAYS AS (`b` * 2) VIRTUAL CHECK (`c` > 0)"_s);

    QCOMPARE(load.columns.at(2).onUpdate, u"CURRENT_TIMESTAMP"_s);
    QVERIFY(!load.columns.at(2).invisible);

    QVERIFY(load.columns.at(3).storedGenerated);
    QVERIFY(!load.columns.at(3).isVirtual);
}

// An error in the columns read passes straight through to load.error and gives no columns.
void tst_ColumnDefinition::failedLoads()
{
    QueryResult failed;
    failed.error = u"Not connected"_s;
    const ColumnsLoad load = readColumnDefinitions(failed, QueryResult());
    QCOMPARE(load.error, u"Not connected"_s);
    QVERIFY(load.columns.isEmpty());

    // A server without column-level checks fails the second read: the columns still load.
    QueryResult checksFailed;
    checksFailed.error = u"Unknown column 'LEVEL'"_s;
    const ColumnsLoad partial = readColumnDefinitions(
        columnsResult(columnRow(u"int"_s, u"NO"_s, QVariant(), QString(), u"10.3.1-MariaDB"_s)),
        checksFailed);
    // The checks read's error is not copied into load.error.
    QVERIFY(partial.error.isEmpty());
    QCOMPARE(partial.columns.size(), 1);
}

QTEST_APPLESS_MAIN(tst_ColumnDefinition)
#include "tst_ColumnDefinition.moc"
