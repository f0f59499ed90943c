/*
 * Tests how the table viewer loads data, using a scratch database. Type badges and default column
 * widths are pure functions of the SQL type text. Every other case reads pages through a
 * DatabaseBridge by running loadTablePageSync inside runExclusiveSync. initTestCase creates the
 * shared tables once, and tests that need a server first pass VADREL_REQUIRE_TEST_DATABASE. The
 * assertions fix what a page result carries: the counted total, the rows as QVariants, the
 * statement sent, any error text, and metadata (column names, types, nullability, key and
 * auto-increment columns). Metadata is expected on a first load and when the table's columns
 * changed, and not when nothing changed. Later tests add their own tables to the same scratch
 * database.
 */
#include "CellValueText.h"
#include "TableDataLoad.h"
#include "TablePageLoad.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QTest>

namespace {

// Wraps a name in backticks and doubles any backtick inside it, so we`ird becomes `we``ird`. The
// test's own CREATE TABLE uses this to build tables with awkward names.
QString quoted(const QString &name)
{
    // Copies the name first, because QString::replace works in place and name is a const
    // reference.
    QString escaped = name;
    return QLatin1Char('`') + escaped.replace(QLatin1Char('`'), QLatin1String("``")) +
           QLatin1Char('`');
}

// Runs loadTablePageSync on the bridge's session while holding it exclusively, then returns that
// page result to the caller.
TablePageResult loadPage(DatabaseBridge &bridge, const TablePageRequest &request)
{
    return bridge.runExclusiveSync(
        [&request](BridgeSession &session) { return loadTablePageSync(session, request); });
}

// A tab's first load: the first page, counted, with columns not known yet.
TablePageResult loadTable(DatabaseBridge &bridge, const QString &db, const QString &table,
                          int pageSize = 1000)
{
    TablePageRequest request;
    request.database = db;
    request.table = table;
    request.paging.pageSize = pageSize;
    // Setting recount asks for the row count as well. knownColumns stays empty, and with empty
    // known columns the tests below expect metadata back.
    request.recount = true;
    return loadPage(bridge, request);
}

} // namespace

// QtTest fixture: each private slot is one test, and each *_data slot supplies the rows for the
// slot of the same name.
class tst_TableDataLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typeBadges_data();
    void typeBadges();
    void defaultWidths_data();
    void defaultWidths();
    void readsColumnsKeysCountAndFirstPage();
    void keys_data();
    void keys();
    void namesNeedingQuotes_data();
    void namesNeedingQuotes();
    void sortedSmallFirstPage();
    void valueTableKeepsEveryValue();
    void failuresCarryTheServerMessage();
    void jsonColumnsAreNamedSo();
    void pageLoadRecountsAndFollowsShapeChanges();
    void pageLoadReadsFloatsExactly();
    void pageFailingAfterARenameIsSentAgainOnce();

private:
    // Created in initTestCase. It stays null when no test server is available, so server tests
    // must return early through VADREL_REQUIRE_TEST_DATABASE before using it.
    std::unique_ptr<ScratchDatabase> m_db;
    // A single connection shared by every server test, connected once in initTestCase.
    DatabaseBridge m_bridge;
};

void tst_TableDataLoad::initTestCase()
{
    // Without a server, only the pure badge and width tests have anything to check.
    if (!TestDatabase::isAvailable())
        return;
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("load"));
    QVERIFY(m_db->isValid());
    QVERIFY(TestDatabase::connect(m_bridge));
    // Each table serves a later test. plain mixes an empty string, NULLs and an empty blob.
    // composite declares its key as (b, a), against the column order. nopk has no key, and empty
    // has no rows. victim holds one row so namesNeedingQuotes can show that no injected DROP ran.
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE plain (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(255), price DOUBLE, "
        "data BLOB, note TEXT);"
        "INSERT INTO plain (name, price, data, note) VALUES ('a', 3.14159265358979, X'00FF', NULL),"
        " ('', 2.5, X'', 'n'), (NULL, NULL, NULL, '');"
        "CREATE TABLE composite (a INT, b VARCHAR(10), c TEXT, PRIMARY KEY (b, a));"
        "CREATE TABLE nopk (x INT, y TEXT); INSERT INTO nopk VALUES (1, 'y');"
        "CREATE TABLE empty (id BIGINT UNSIGNED AUTO_INCREMENT PRIMARY KEY, v VARCHAR(5));"
        "CREATE TABLE victim (id INT); INSERT INTO victim VALUES (1);")));
}

// Each row maps raw SQL type text to the badge that columnTypeIconForSqlType should return.
void tst_TableDataLoad::typeBadges_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("badge");
    QTest::newRow("varchar") << "varchar(255)"
                             << "ABC";
    QTest::newRow("int_unsigned") << "int(11) unsigned"
                                  << "#";
    QTest::newRow("datetime") << "datetime"
                              << "dt";
    // Upper-case TIMESTAMP expects the same badge as datetime, so matching ignores case.
    QTest::newRow("timestamp") << "TIMESTAMP"
                               << "dt";
    QTest::newRow("enum") << "enum('a','b')"
                          << "ooo";
    QTest::newRow("set") << "set('x')"
                         << "ooo";
    QTest::newRow("text") << "mediumtext"
                          << "ABC";
    QTest::newRow("decimal") << "decimal(10,2)" << QString(QChar(0x2022));
    // Going by the row name, point is expected to get the number badge because its text contains
    // the letters of int.
    QTest::newRow("point_contains_int") << "point"
                                        << "#";
    // An empty type gets the same fallback badge as decimal.
    QTest::newRow("unknown") << "" << QString(QChar(0x2022));
}

void tst_TableDataLoad::typeBadges()
{
    QFETCH(QString, type);
    QFETCH(QString, badge);
    QCOMPARE(columnTypeIconForSqlType(type), badge);
}

// Each row maps SQL type text to the default column width in pixels.
void tst_TableDataLoad::defaultWidths_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("width");
    QTest::newRow("tinyint") << "tinyint(1)" << 80;
    QTest::newRow("decimal") << "decimal(10,2)" << 80;
    QTest::newRow("double") << "double" << 80;
    QTest::newRow("json") << "json" << 160;
    QTest::newRow("enum") << "enum('a','b')" << 160;
    QTest::newRow("blob") << "longblob" << 160;
    QTest::newRow("datetime") << "datetime" << 120;
    QTest::newRow("varbinary") << "varbinary(16)" << 120;
    // The expected 80, not enum's 160, shows that int inside the enum's value list decides the
    // width.
    QTest::newRow("enum_naming_int") << "enum('int','x')" << 80;
    // No type at all falls back to 120, the same width as datetime.
    QTest::newRow("no_type") << "" << 120;
}

void tst_TableDataLoad::defaultWidths()
{
    QFETCH(QString, type);
    QFETCH(int, width);
    QCOMPARE(defaultColumnWidthForSqlType(type), width);
}

void tst_TableDataLoad::readsColumnsKeysCountAndFirstPage()
{
    VADREL_REQUIRE_TEST_DATABASE();
    const TablePageResult bundle = loadTable(m_bridge, m_db->name(), QStringLiteral("plain"));
    QCOMPARE(bundle.rows.error, QString());
    QVERIFY(bundle.metadata);
    QCOMPARE(bundle.metadata->columnNames, QList<QString>({"id", "name", "price", "data", "note"}));
    QCOMPARE(bundle.metadata->columnTypes,
             QList<QString>({"int(11)", "varchar(255)", "double", "blob", "text"}));
    // id is NOT NULL because it is the primary key; every other column accepts NULL.
    QCOMPARE(bundle.metadata->columnNullable, QList<bool>({false, true, true, true, true}));
    QCOMPARE(bundle.metadata->primaryKeyColumns, QList<QString>({"id"}));
    QCOMPARE(bundle.metadata->autoIncrementColumns, QList<QString>({"id"}));
    QCOMPARE(bundle.paging.totalRows, 3);
    const QList<QList<QVariant>> &rows = bundle.rows.rows;
    QCOMPARE(rows.size(), 3);
    // An exact comparison: the double's full 15 digits survive the read without rounding.
    QCOMPARE(rows[0][2].toDouble(), 3.14159265358979);
    // The explicit length of 2 keeps the leading zero byte in the compared array.
    QCOMPARE(rows[0][3].toByteArray(), QByteArray("\x00\xff", 2));
    // A SQL NULL arrives as an invalid QVariant.
    QVERIFY(!rows[0][4].isValid());
    // The empty string '' arrives as a valid QVariant, so it stays distinct from NULL.
    QVERIFY(rows[1][1].isValid());
    QCOMPARE(rows[1][1].toString(), QString());
    // The empty blob X'' still arrives as a QByteArray, not as a string or a NULL.
    QCOMPARE(rows[1][3].typeId(), QMetaType::QByteArray);
    QVERIFY(!rows[2][1].isValid());
}

// The count column is qint64 to match the type of paging.totalRows.
void tst_TableDataLoad::keys_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<QString>>("primaryKey");
    QTest::addColumn<QList<QString>>("autoIncrement");
    QTest::addColumn<qint64>("count");
    QTest::newRow("composite_in_key_order")
        << "composite" << QList<QString>({"b", "a"}) << QList<QString>() << qint64(0);
    QTest::newRow("no_primary_key") << "nopk" << QList<QString>() << QList<QString>() << qint64(1);
    QTest::newRow("empty") << "empty" << QList<QString>({"id"}) << QList<QString>({"id"})
                           << qint64(0);
}

void tst_TableDataLoad::keys()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QFETCH(QString, table);
    QFETCH(QList<QString>, primaryKey);
    QFETCH(QList<QString>, autoIncrement);
    QFETCH(qint64, count);
    const TablePageResult bundle = loadTable(m_bridge, m_db->name(), table);
    QCOMPARE(bundle.rows.error, QString());
    QVERIFY(bundle.metadata);
    QCOMPARE(bundle.metadata->primaryKeyColumns, primaryKey);
    QCOMPARE(bundle.metadata->autoIncrementColumns, autoIncrement);
    QCOMPARE(bundle.paging.totalRows, count);
    // The default page size of 1000 holds each of these small tables whole, so the row count
    // equals the total.
    QCOMPARE(bundle.rows.rows.size(), count);
    // Names and types are parallel lists, one entry per column.
    QCOMPARE(bundle.metadata->columnNames.size(), bundle.metadata->columnTypes.size());
}

void tst_TableDataLoad::namesNeedingQuotes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("quote") << "o'hare"
                           << "it's";
    QTest::newRow("backtick") << "we`ird"
                              << "a`b";
    QTest::newRow("backslash") << "back\\slash"
                               << "c\\d";
    // Names that look like QString::arg placeholders must survive quoting and loading unchanged.
    QTest::newRow("placeholders") << "%1%2"
                                  << "%2";
    // With the default sql_mode a backslash escapes a quote: quote doubling alone would end the
    // literal early and run the rest of the name as SQL.
    QTest::newRow("literal_breakout") << "x\\'; DROP TABLE victim; #"
                                      << "k\\'";
}

void tst_TableDataLoad::namesNeedingQuotes()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QFETCH(QString, table);
    QFETCH(QString, column);
    // The two-argument arg substitutes both names in one pass, so a %2 inside the quoted table
    // name is not replaced again.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE %1 (%2 INT PRIMARY KEY, v TEXT);"
                                      "INSERT INTO %1 VALUES (7, 'seven')")
                           .arg(quoted(table), quoted(column))));
    // The same in a session where a backslash is an ordinary character.
    DatabaseBridge plainBackslashes;
    QVERIFY(TestDatabase::connect(plainBackslashes));
    // Appends NO_BACKSLASH_ESCAPES to the session's current sql_mode instead of replacing it, so
    // the other mode flags stay set.
    QVERIFY(plainBackslashes.executeScriptSync(
        QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"),
        false));
    // The same assertions run on both sessions: loading must succeed under either rule for
    // backslashes.
    for (DatabaseBridge *bridge : {&m_bridge, &plainBackslashes}) {
        const TablePageResult bundle = loadTable(*bridge, m_db->name(), table);
        QCOMPARE(bundle.rows.error, QString());
        QVERIFY(bundle.metadata);
        QCOMPARE(bundle.metadata->columnNames, QList<QString>({column, "v"}));
        QCOMPARE(bundle.metadata->columnTypes, QList<QString>({"int(11)", "text"}));
        QCOMPARE(bundle.metadata->primaryKeyColumns, QList<QString>({column}));
        QCOMPARE(bundle.paging.totalRows, 1);
        // value() returns an empty QVariant instead of failing when the page has no row, so a
        // missing row fails the compare.
        QCOMPARE(bundle.rows.rows.value(0).value(1).toString(), QStringLiteral("seven"));
    }
    // victim still has its one row, so the literal_breakout name never ran as a statement.
    QCOMPARE(loadTable(m_bridge, m_db->name(), QStringLiteral("victim")).paging.totalRows, 1);
}

// A page of 2 sorted by id descending: the total still counts all 3 rows, and the page holds ids 3
// and 2.
void tst_TableDataLoad::sortedSmallFirstPage()
{
    VADREL_REQUIRE_TEST_DATABASE();
    TablePageRequest request;
    request.database = m_db->name();
    request.table = QStringLiteral("plain");
    request.paging.pageSize = 2;
    request.paging.sortColumn = QStringLiteral("id");
    request.paging.sortOrder = Qt::DescendingOrder;
    request.paging.sortEnabled = true;
    request.recount = true;
    const TablePageResult bundle = loadPage(m_bridge, request);
    QCOMPARE(bundle.paging.totalRows, 3);
    QCOMPARE(bundle.rows.rows.size(), 2);
    QCOMPARE(bundle.rows.rows[0][0].toInt(), 3);
    QCOMPARE(bundle.rows.rows[1][0].toInt(), 2);
}

// Every cell of the value table, as the grid's editor would show it, stands for exactly the
// value the server stores: the server itself compares numbers it reads back from that text, and
// binary cells show the server's own hexadecimal.
void tst_TableDataLoad::valueTableKeepsEveryValue()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // Builds the value table inside the scratch database.
    QVERIFY(ValueTable::create(*m_db));
    const TablePageResult bundle = loadTable(m_bridge, m_db->name(), ValueTable::name());
    QCOMPARE(bundle.rows.error, QString());
    QCOMPARE(bundle.paging.totalRows, ValueTable::rowCount());
    QCOMPARE(bundle.rows.rows.size(), ValueTable::rowCount());
    QVERIFY(bundle.metadata);
    const TableMetadata &metadata = *bundle.metadata;
    QCOMPARE(metadata.primaryKeyColumns, QList<QString>({"id"}));
    QCOMPARE(metadata.columnNames.last(), ValueTable::awkwardColumnName());
    // Finds a column's type by name. If the column is missing, indexOf gives -1, value(-1) returns
    // an empty string, and the compare fails.
    const auto typeOf = [&](const char *column) {
        return metadata.columnTypes.value(metadata.columnNames.indexOf(QLatin1String(column)));
    };
    QCOMPARE(typeOf("num"), QStringLiteral("decimal(65,30)"));
    QCOMPARE(typeOf("bits"), QStringLiteral("bit(64)"));
    QCOMPARE(typeOf("big_u"), QStringLiteral("bigint(20) unsigned"));

    // The order numbers then binaries matches the columns of the shown table after id.
    const QList<QString> numbers = {"big_u", "big_s", "dbl", "flt", "num"};
    const QList<QString> binaries = {"blb", "vb", "bits"};
    // Quotes the database name and the value table's name, doubling any backtick in the table
    // name.
    const QString table =
        QStringLiteral("`%1`.`%2`")
            .arg(m_db->name(),
                 QString(ValueTable::name()).replace(QLatin1String("`"), QLatin1String("``")));
    // Everything runs in one exclusive session, because the temporary table exists only in the
    // session that created it.
    const QString mismatch = m_bridge.runExclusiveSync([&](BridgeSession &session) -> QString {
        const StatusResult created =
            session.script(QStringLiteral("CREATE TEMPORARY TABLE %1.shown (id INT PRIMARY KEY, "
                                          "big_u TEXT, big_s TEXT, dbl TEXT, flt TEXT, "
                                          "num TEXT, blb TEXT, vb TEXT, bits TEXT)")
                               .arg(m_db->quotedName()));
        if (!created.ok())
            return created.error;
        for (const QList<QVariant> &row : bundle.rows.rows) {
            // Each shown row holds the id, then the editor text of every number and binary column,
            // in the shown table's column order.
            QList<QVariant> shown = {row[0]};
            for (const QString &column : numbers + binaries) {
                const QVariant value = row[metadata.columnNames.indexOf(column)];
                // NULL cells stay SQL NULL instead of going through cellEditText.
                shown.append(value.isValid() ? QVariant(cellEditText(value)) : QVariant());
            }
            const StatusResult inserted =
                session.update(QStringLiteral("INSERT INTO %1.shown VALUES (?, ?, ?, ?, ?, ?, "
                                              "?, ?, ?)")
                                   .arg(m_db->quotedName()),
                               shown);
            if (!inserted.ok())
                return inserted.error;
        }
        // Selects the ids of rows where any value differs. <=> treats two NULLs as equal. Each
        // number text is cast back to its column's type, and each binary is compared as 0x plus
        // the server's HEX.
        const QueryResult differing = session.query(
            QStringLiteral(
                "SELECT t.id FROM %1 t JOIN %2.shown s ON s.id = t.id WHERE NOT ("
                "t.big_u <=> CAST(s.big_u AS UNSIGNED) AND t.big_s <=> CAST(s.big_s AS SIGNED) "
                "AND t.dbl <=> CAST(s.dbl AS DOUBLE) AND t.flt <=> CAST(s.flt AS FLOAT) "
                "AND t.num <=> CAST(s.num AS DECIMAL(65,30)) "
                "AND CONCAT('0x', HEX(t.blb)) <=> s.blb AND CONCAT('0x', HEX(t.vb)) <=> s.vb "
                "AND CONCAT('0x', HEX(CAST(t.bits AS BINARY))) <=> s.bits)")
                .arg(table, m_db->quotedName()));
        (void)session.script(
            QStringLiteral("DROP TEMPORARY TABLE %1.shown").arg(m_db->quotedName()));
        if (!differing.error.isEmpty())
            return differing.error;
        QList<QString> ids;
        for (const QList<QVariant> &row : differing.rows)
            ids.append(row[0].toString());
        // An empty string means every row matched. Otherwise the result lists the differing ids,
        // for example "rows differ: 2,5".
        return ids.isEmpty() ? QString() : QStringLiteral("rows differ: ") + ids.join(u',');
    });
    QCOMPARE(mismatch, QString());
}

void tst_TableDataLoad::failuresCarryTheServerMessage()
{
    VADREL_REQUIRE_TEST_DATABASE();
    const TablePageResult missing =
        loadTable(m_bridge, m_db->name(), QStringLiteral("no_such_table"));
    // The server's own message is passed through in the error text.
    QVERIFY2(missing.rows.error.contains(QLatin1String("doesn't exist")),
             qPrintable(missing.rows.error));
    QVERIFY(missing.rows.rows.isEmpty());
    // A failed load brings no metadata.
    QVERIFY(!missing.metadata);
    // Columns and keys that cannot be read are an error, not a table without columns or keys.
    const TableMetadata unread = m_bridge.runExclusiveSync([&](BridgeSession &session) {
        return readTableMetadata(session, m_db->name(), QStringLiteral("no_such_table"));
    });
    QVERIFY2(unread.error.contains(QLatin1String("doesn't exist")), qPrintable(unread.error));

    // A bridge that was never connected fails with the exact text "Not connected" and a total of
    // 0.
    DatabaseBridge unconnected;
    const TablePageResult offline = loadTable(unconnected, m_db->name(), QStringLiteral("plain"));
    QCOMPARE(offline.rows.error, QStringLiteral("Not connected"));
    QCOMPARE(offline.paging.totalRows, 0);
}

// MariaDB calls a JSON column a longtext held to valid JSON by a check of its own; the grid goes
// by its type, which has no empty value. A longtext without that check (or with another) stays
// a text.
void tst_TableDataLoad::jsonColumnsAreNamedSo()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // j is a plain JSON column. `odd``name` is JSON with a backtick in its name. t is a longtext
    // with no check, checked has a JSON_VALID check, other has an unrelated check, and m is a
    // mediumtext.
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE documents (id INT PRIMARY KEY, j JSON, `odd``name` JSON NOT NULL, "
        "t LONGTEXT, checked LONGTEXT CHECK (JSON_VALID(checked)), "
        "other LONGTEXT CHECK (other <> 'x'), m MEDIUMTEXT)")));
    const TablePageResult bundle = loadTable(m_bridge, m_db->name(), QStringLiteral("documents"));
    QCOMPARE(bundle.rows.error, QString());
    QVERIFY(bundle.metadata);
    QCOMPARE(bundle.metadata->columnTypes, QList<QString>({"int(11)", "json", "json", "longtext",
                                                           "json", "longtext", "mediumtext"}));
    // Only id and the NOT NULL JSON column reject NULL.
    QCOMPARE(bundle.metadata->columnNullable,
             QList<bool>({false, true, false, true, true, true, true}));
}

void tst_TableDataLoad::pageLoadRecountsAndFollowsShapeChanges()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE shape (id INT PRIMARY KEY, a TEXT);"
                                      "INSERT INTO shape VALUES (1,'a'),(2,'b'),(3,'c'),(4,'d')")));
    TablePageRequest request;
    request.database = m_db->name();
    request.table = QStringLiteral("shape");
    request.paging.pageSize = 2;
    request.paging.currentPage = 5; // beyond the end once counted
    // A stale total of 10 rows.
    request.paging.totalRows = 10;
    // The known columns match the table, so no metadata is expected unless something changed.
    request.knownColumns = {QStringLiteral("id"), QStringLiteral("a")};

    const TablePageResult unchanged = m_bridge.runExclusiveSync(
        [&](BridgeSession &session) { return loadTablePageSync(session, request); });
    // Without recount the stale page is used as asked: page 5 of size 2 gives offset (5 - 1) * 2 =
    // 8, which lies past the table's 4 rows, so the page is empty.
    QCOMPARE(unchanged.statement,
             QStringLiteral("SELECT * FROM `%1`.`shape` LIMIT 2 OFFSET 8").arg(m_db->name()));
    QVERIFY(unchanged.rows.rows.isEmpty());
    QVERIFY(!unchanged.metadata);

    // The recount and the new first column are what this second load must pick up.
    request.recount = true;
    QVERIFY(m_db->exec(QStringLiteral("ALTER TABLE shape ADD COLUMN b INT FIRST")));
    const TablePageResult changed = m_bridge.runExclusiveSync(
        [&](BridgeSession &session) { return loadTablePageSync(session, request); });
    // Recounting finds 4 rows, which is 2 pages of 2, so the requested page 5 is moved back to
    // page 2 and its 2 rows are read.
    QCOMPARE(changed.paging.totalRows, 4);
    QCOMPARE(changed.paging.currentPage, 2);
    QCOMPARE(changed.rows.rows.size(), 2);
    QVERIFY(changed.metadata);
    // ADD COLUMN ... FIRST puts b before id.
    QCOMPARE(changed.metadata->columnNames, QList<QString>({"b", "id", "a"}));
    QCOMPARE(changed.metadata->columnTypes, QList<QString>({"int(11)", "int(11)", "text"}));
    QCOMPARE(changed.metadata->columnNullable, QList<bool>({true, false, true}));
    QCOMPARE(changed.metadata->primaryKeyColumns, QList<QString>({"id"}));
}

// The server prints a FLOAT with 6 significant digits; a page holds the float stored, sorted
// by it, in the columns the grid knows.
void tst_TableDataLoad::pageLoadReadsFloatsExactly()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE floaty (id INT PRIMARY KEY, f FLOAT, "
                                      "g FLOAT(9,2) UNSIGNED, d DOUBLE);"
                                      "INSERT INTO floaty VALUES (1, 16777216, 1234567.25, 0.1),"
                                      "(2, 3.14, NULL, 2), (3, NULL, 0, 3)")));
    TablePageRequest request;
    request.database = m_db->name();
    request.table = QStringLiteral("floaty");
    request.paging.sortColumn = QStringLiteral("f");
    // 1 gives DESC, as the statement rows in tst_TablePaging show.
    request.paging.sortOrder = 1;
    request.paging.sortEnabled = true;
    request.knownColumns = {QStringLiteral("id"), QStringLiteral("f"), QStringLiteral("g"),
                            QStringLiteral("d")};
    // floatColumnsOf keeps the columns whose type is float, including float(9,2) unsigned, but not
    // double.
    request.floatColumns = floatColumnsOf(
        request.knownColumns, {QStringLiteral("int(11)"), QStringLiteral("float"),
                               QStringLiteral("float(9,2) unsigned"), QStringLiteral("double")});
    QCOMPARE(request.floatColumns, QList<QString>({"f", "g"}));

    const TablePageResult page = m_bridge.runExclusiveSync(
        [&](BridgeSession &session) { return loadTablePageSync(session, request); });
    QCOMPARE(page.rows.error, QString());
    // The page's columns equal the known columns, so any extra select added for the float columns
    // does not appear in the rows.
    QCOMPARE(page.rows.columns, request.knownColumns);
    QVERIFY(!page.metadata);
    // Descending by f: 16777216 first, then 3.14, then the NULL last. 16777216 and 1234567.25 have
    // more than the 6 digits the server prints, yet arrive exactly as floats.
    const QList<QList<QVariant>> expected = {
        {qlonglong(1), QVariant(16777216.0f), QVariant(1234567.25f), 0.1},
        {qlonglong(2), QVariant(3.14f), QVariant(), 2.0},
        {qlonglong(3), QVariant(), QVariant(0.0f), 3.0},
    };
    QCOMPARE(page.rows.rows, expected);

    // A first load, with no known columns, also reads f exactly and returns metadata.
    const TablePageResult first = loadTable(m_bridge, m_db->name(), request.table);
    QCOMPARE(first.rows.rows.value(0).value(1), QVariant(16777216.0f));
    QVERIFY(first.metadata);
    QCOMPARE(first.metadata->columnNames, request.knownColumns);
}

// A page whose statement fails on a FLOAT column that was renamed meanwhile is sent once more
// with the columns the table has now; when the renamed column is the sort's, the sort is dropped.
void tst_TableDataLoad::pageFailingAfterARenameIsSentAgainOnce()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // The rename has already happened before the request is built, so the request below still
    // names f.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE renamed (id INT PRIMARY KEY, f FLOAT);"
                                      "INSERT INTO renamed VALUES (1, 16777216);"
                                      "ALTER TABLE renamed CHANGE f g FLOAT")));
    TablePageRequest request;
    request.database = m_db->name();
    request.table = QStringLiteral("renamed");
    request.knownColumns = {QStringLiteral("id"), QStringLiteral("f")};
    // f is the stale name of the column the table now calls g.
    request.floatColumns = {QStringLiteral("f")};

    const TablePageResult page = m_bridge.runExclusiveSync(
        [&](BridgeSession &session) { return loadTablePageSync(session, request); });
    QCOMPARE(page.rows.error, QString());
    // After one retry with the current columns, the row arrives with its float exact.
    QCOMPARE(page.rows.rows, QList<QList<QVariant>>({{qlonglong(1), QVariant(16777216.0f)}}));
    QVERIFY(page.metadata);
    // The metadata reports the current names, so the caller can replace its stale ones.
    QCOMPARE(page.metadata->columnNames, QList<QString>({"id", "g"}));

    // A sort on the vanished column f.
    request.paging.sortColumn = QStringLiteral("f");
    request.paging.sortEnabled = true;
    const TablePageResult sorted = m_bridge.runExclusiveSync(
        [&](BridgeSession &session) { return loadTablePageSync(session, request); });
    QCOMPARE(sorted.rows.error, QString());
    QCOMPARE(sorted.rows.rows, page.rows.rows);
    // The result names the dropped sort column and returns with sorting switched off.
    QCOMPARE(sorted.droppedSortColumn, QStringLiteral("f"));
    QVERIFY(!sorted.paging.sortEnabled);
    // The resent statement reads g exactly, has no ORDER BY, and uses the default page of 1000 at
    // offset 0.
    QCOMPARE(sorted.statement,
             QStringLiteral("SELECT *, `g` + 0e0 FROM `%1`.`renamed` LIMIT 1000 OFFSET 0")
                 .arg(m_db->name()));

    // A first load asked with a sort on a column that is gone reads the page without it.
    request.knownColumns.clear();
    request.floatColumns.clear();
    const TablePageResult first = m_bridge.runExclusiveSync(
        [&](BridgeSession &session) { return loadTablePageSync(session, request); });
    QCOMPARE(first.rows.error, QString());
    QCOMPARE(first.droppedSortColumn, QStringLiteral("f"));
    // The error text is empty, so the statement is printed on failure to show what was sent.
    QVERIFY2(!first.statement.contains(QLatin1String("ORDER BY")), qPrintable(first.statement));
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(tst_TableDataLoad)
#include "tst_TableDataLoad.moc"
