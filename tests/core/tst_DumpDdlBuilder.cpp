/*
 * Checks both ways of getting a table's CREATE TABLE statement against a live server.
 * resolveCreateTableDdl must return exactly the server's SHOW CREATE TABLE text.
 * buildCreateTableFromSchema must rebuild a statement that, run in a fresh database, gives that
 * same text, or else warn about what it left out. Each data row creates its table in a source
 * scratch database and replays both statements into two more scratch databases. Other slots check
 * that a missing table, an unconnected bridge and a null bridge give invalid results, and that
 * both paths refuse views.
 */
#include "DatabaseBridge.h"
#include "DumpDdlBuilder.h"
#include "SqlTextHelpers.h"
#include "TestDatabase.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Returns the second column of the first row, which holds the statement. On a query error or an
// empty result it returns an "<error: ...>" string instead, so a comparison against it fails
// visibly rather than matching an empty value.
QString showCreateTable(DatabaseBridge &bridge, const QString &database, const QString &table)
{
    // Both names are escaped and backtick-quoted, so names holding backticks, quotes or tabs (the
    // odd_names rows) reach the server unchanged.
    const QueryResult result = bridge.executeNativeQuerySync(u"SHOW CREATE TABLE `%1`.`%2`"_s.arg(
        sqlEscapeIdentifier(database), sqlEscapeIdentifier(table)));
    if (!result.error.isEmpty() || result.rows.isEmpty())
        return u"<error: "_s + result.error + u'>';
    return result.rows.first().value(1).toString();
}

} // namespace

class tst_DumpDdlBuilder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rebuildsTable_data();
    void rebuildsTable();
    void failuresAreErrors();
    void viewsAreNotTables();

private:
    // Connected once in initTestCase and shared by failuresAreErrors and viewsAreNotTables.
    // rebuildsTable uses its own bridge because it may change that session's sql_mode.
    DatabaseBridge m_bridge;
};

void tst_DumpDdlBuilder::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
}

void tst_DumpDdlBuilder::rebuildsTable_data()
{
    QTest::addColumn<QString>("setup"); // run in the source and in both targets
    QTest::addColumn<QString>("create");
    QTest::addColumn<QString>("table");
    // Empty when the rebuilt statement gives the very same table; else what the warning names.
    QTest::addColumn<QString>("fallbackOmits");
    // The builder's own look-ups run with the sql_mode NO_BACKSLASH_ESCAPES.
    QTest::addColumn<bool>("noBackslashEscapes");

    // The rebuilt statement always spells out USING BTREE and the row format, and lists plain
    // indexes by name, so the tables that it can reproduce exactly are written that way.
    QTest::newRow("composite_keys_and_indexes")
        << QString()
        << u"CREATE TABLE `keys` (a INT NOT NULL, b VARCHAR(20) NOT NULL DEFAULT '', t TEXT, "
           "note VARCHAR(40), PRIMARY KEY (a, b), UNIQUE KEY zz (note) USING BTREE, "
           "KEY aa (t(10)) USING BTREE, KEY bb (b, a) USING BTREE, FULLTEXT KEY ft (t)) "
           "ENGINE=InnoDB ROW_FORMAT=DYNAMIC"_s
        << u"keys"_s << QString() << false;
    // Defaults cover doubled quotes, backslash escapes and a newline, the word NULL as text as
    // distinct from no default, empty and zero values, bit and decimal literals, current-timestamp
    // forms with precision and ON UPDATE, a per-column charset and a column comment.
    QTest::newRow("defaults_and_comments")
        << QString()
        << u"CREATE TABLE defaults (id INT NOT NULL AUTO_INCREMENT, "
           "quoted VARCHAR(20) DEFAULT 'it''s', wrapped VARCHAR(20) DEFAULT '''x''', "
           "backslash VARCHAR(20) DEFAULT 'a\\\\b''', line VARCHAR(20) DEFAULT 'a\\nb', "
           "word_null VARCHAR(20) DEFAULT 'NULL', empty VARCHAR(20) NOT NULL DEFAULT '', "
           "nothing VARCHAR(20), required VARCHAR(20) NOT NULL, zero INT DEFAULT 0, "
           "text_zero VARCHAR(5) DEFAULT '0', flag BIT(1) DEFAULT b'1', "
           "price DECIMAL(8,2) DEFAULT 1.50, "
           "created TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, "
           "changed TIMESTAMP NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP, "
           "precise DATETIME(3) DEFAULT CURRENT_TIMESTAMP(3), "
           "latin VARCHAR(10) CHARACTER SET latin1 COLLATE latin1_swedish_ci DEFAULT 'x', "
           "remark INT COMMENT 'say ''hi'' \\\\ there', PRIMARY KEY (id)) "
           "ENGINE=InnoDB AUTO_INCREMENT=7 ROW_FORMAT=DYNAMIC"_s
        << u"defaults"_s << QString() << false;
    // Generated columns in both storage forms, plus an index on a virtual column.
    QTest::newRow("generated_columns")
        << QString()
        << u"CREATE TABLE gen (a INT, b INT, total INT AS (a + b) VIRTUAL, "
           "label VARCHAR(30) AS (CONCAT('n=', a)) PERSISTENT, "
           "KEY total_idx (total) USING BTREE) ROW_FORMAT=DYNAMIC"_s
        << u"gen"_s << QString() << false;
    // The table and column names hold a backtick, a quote and a backslash. `%1` is a literal
    // column name, because no arg() is applied to this text.
    QTest::newRow("odd_names") << QString()
                               << u"CREATE TABLE `odd``it's\\name` (`it's\\col` INT, `%1` INT, "
                                  "KEY `idx``q` (`%1`) USING BTREE) ROW_FORMAT=DYNAMIC"_s
                               << u"odd`it's\\name"_s << QString() << false;
    QTest::newRow("spatial_index")
        << QString()
        << u"CREATE TABLE places (id INT PRIMARY KEY, g POINT NOT NULL, SPATIAL KEY sp (g)) "
           "ROW_FORMAT=DYNAMIC"_s
        << u"places"_s << QString() << false;
    // The setup creates parent in all three databases so that child's reference resolves in each.
    // The rebuilt statement is expected to drop the foreign key and name "foreign keys" in its
    // warning.
    QTest::newRow("foreign_key")
        << u"CREATE TABLE parent (id INT PRIMARY KEY)"_s
        << u"CREATE TABLE child (id INT PRIMARY KEY, parent_id INT, KEY fk_parent (parent_id), "
           "CONSTRAINT fk_parent FOREIGN KEY (parent_id) REFERENCES parent (id) "
           "ON DELETE CASCADE)"_s
        << u"child"_s << u"foreign keys"_s << false;
    // The rebuilt statement is expected to lose the table comment, so only the warning is checked,
    // not the reproduced text.
    QTest::newRow("table_comment_and_check")
        << QString()
        << u"CREATE TABLE commented (a INT CHECK (a > 0), j JSON) COMMENT 'the ''main'' table'"_s
        << u"commented"_s << u"table comment"_s << false;
    // Same CREATE text as defaults_and_comments; only the builder's session differs, so how
    // defaults are read back must not depend on that mode.
    QTest::newRow("defaults_no_backslash_escapes")
        << QString()
        << u"CREATE TABLE defaults (id INT NOT NULL AUTO_INCREMENT, "
           "quoted VARCHAR(20) DEFAULT 'it''s', wrapped VARCHAR(20) DEFAULT '''x''', "
           "backslash VARCHAR(20) DEFAULT 'a\\\\b''', line VARCHAR(20) DEFAULT 'a\\nb', "
           "word_null VARCHAR(20) DEFAULT 'NULL', empty VARCHAR(20) NOT NULL DEFAULT '', "
           "nothing VARCHAR(20), required VARCHAR(20) NOT NULL, zero INT DEFAULT 0, "
           "text_zero VARCHAR(5) DEFAULT '0', flag BIT(1) DEFAULT b'1', "
           "price DECIMAL(8,2) DEFAULT 1.50, "
           "created TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, "
           "changed TIMESTAMP NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP, "
           "precise DATETIME(3) DEFAULT CURRENT_TIMESTAMP(3), "
           "latin VARCHAR(10) CHARACTER SET latin1 COLLATE latin1_swedish_ci DEFAULT 'x', "
           "remark INT COMMENT 'say ''hi'' \\\\ there', PRIMARY KEY (id)) "
           "ENGINE=InnoDB AUTO_INCREMENT=7 ROW_FORMAT=DYNAMIC"_s
        << u"defaults"_s << QString() << true;
    // Adds a tab inside the table name to the odd_names case under NO_BACKSLASH_ESCAPES.
    QTest::newRow("odd_names_no_backslash_escapes")
        << QString()
        << u"CREATE TABLE `odd``it's\\name\tx` (`it's\\col` INT, `%1` INT, "
           "KEY `idx``q` (`%1`) USING BTREE) ROW_FORMAT=DYNAMIC"_s
        << u"odd`it's\\name\tx"_s << QString() << true;
}

void tst_DumpDdlBuilder::rebuildsTable()
{
    QFETCH(QString, setup);
    QFETCH(QString, create);
    QFETCH(QString, table);
    QFETCH(QString, fallbackOmits);
    QFETCH(bool, noBackslashEscapes);

    // A fresh bridge keeps the sql_mode change below from reaching m_bridge.
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    if (noBackslashEscapes) {
        // Appends to the current mode rather than replacing it, so the other mode flags stay in
        // force.
        QVERIFY(bridge.executeScriptSync(
            u"SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"_s, false));
    }
    ScratchDatabase source(u"ddl_src"_s);
    ScratchDatabase viaShow(u"ddl_show"_s);
    ScratchDatabase viaSchema(u"ddl_schema"_s);
    QVERIFY(source.isValid() && viaShow.isValid() && viaSchema.isValid());
    if (!setup.isEmpty())
        QVERIFY(source.exec(setup) && viaShow.exec(setup) && viaSchema.exec(setup));
    QVERIFY(source.exec(create));
    // The server's own text for the source table is the reference for both paths.
    const QString expected = showCreateTable(bridge, source.name(), table);

    const CreateTableDdl shown = resolveCreateTableDdl(&bridge, source.name(), table);
    QVERIFY2(shown.isValid(), qPrintable(shown.error));
    // The resolve path never warns for a plain table.
    QVERIFY(shown.warning.isEmpty());
    QCOMPARE(shown.statement, expected);
    // Running the returned statement in viaShow proves it executes and reproduces itself.
    QVERIFY(viaShow.exec(shown.statement));
    QCOMPARE(showCreateTable(bridge, viaShow.name(), table), expected);

    const CreateTableDdl built = buildCreateTableFromSchema(&bridge, source.name(), table);
    QVERIFY2(built.isValid(), qPrintable(built.error));
    QVERIFY2(viaSchema.exec(built.statement), qPrintable(built.statement));
    // The builder warns on every success, naming the table in its escaped backtick form, even when
    // nothing is lost.
    QVERIFY(built.warning.contains(u'`' + sqlEscapeIdentifier(table) + u'`'));
    // An empty fallbackOmits demands an exact reproduction; otherwise the warning must name what
    // was dropped.
    if (fallbackOmits.isEmpty())
        QCOMPARE(showCreateTable(bridge, viaSchema.name(), table), expected);
    else
        QVERIFY2(built.warning.contains(fallbackOmits), qPrintable(built.warning));
}

void tst_DumpDdlBuilder::failuresAreErrors()
{
    ScratchDatabase source(u"ddl_missing"_s);
    QVERIFY(source.isValid());
    // A missing table gives no statement, and the error names the table in backticks.
    const CreateTableDdl missing = resolveCreateTableDdl(&m_bridge, source.name(), u"nope"_s);
    QVERIFY(!missing.isValid());
    QVERIFY(missing.statement.isEmpty());
    QVERIFY2(missing.error.contains(u"`nope`"_s), qPrintable(missing.error));

    // Default-constructed and never connected, so the lookup must fail without a statement.
    DatabaseBridge unconnected;
    const CreateTableDdl offline = resolveCreateTableDdl(&unconnected, source.name(), u"t"_s);
    QVERIFY(!offline.isValid());
    QVERIFY(offline.statement.isEmpty());

    // With a null bridge only invalidity is required.
    const CreateTableDdl noBridge = buildCreateTableFromSchema(nullptr, source.name(), u"t"_s);
    QVERIFY(!noBridge.isValid());
}

void tst_DumpDdlBuilder::viewsAreNotTables()
{
    ScratchDatabase source(u"ddl_view"_s);
    // Both statements go in one exec call, separated by a semicolon.
    QVERIFY(source.exec(u"CREATE TABLE t (a INT); CREATE VIEW v AS SELECT a FROM t"_s));
    const CreateTableDdl shown = resolveCreateTableDdl(&m_bridge, source.name(), u"v"_s);
    const CreateTableDdl built = buildCreateTableFromSchema(&m_bridge, source.name(), u"v"_s);
    // Both paths must flag the view, return no statement and say that `v` is a view.
    for (const CreateTableDdl &ddl : {shown, built}) {
        QVERIFY(!ddl.isValid());
        QVERIFY(ddl.isView);
        QVERIFY(ddl.statement.isEmpty());
        QVERIFY2(ddl.error.contains(u"`v` is a view"_s), qPrintable(ddl.error));
    }
    // A plain table in the same database is not flagged as a view.
    QVERIFY(!resolveCreateTableDdl(&m_bridge, source.name(), u"t"_s).isView);
}

QTEST_GUILESS_MAIN(tst_DumpDdlBuilder)
#include "tst_DumpDdlBuilder.moc"
