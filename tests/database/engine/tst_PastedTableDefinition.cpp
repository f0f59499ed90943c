/*
 * Tests how a pasted CREATE TABLE statement is checked and rewritten before it is used to make
 * another table. checkPastedCreateTable takes the text and the expected table name. It gives
 * either the definition from the column list on, or an error with an empty definition.
 * pastedCreateTableStatement, foreignKeyNames, renameForeignKeys and renameReferencedTables all
 * work on that checked result, so each test checks first and rewrites second. Data rows pair
 * inputs with exact outputs or refusal reasons.
 */
#include "PastedTableDefinition.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_PastedTableDefinition : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void statementUsesTheEscapedTarget();
    void foreignKeysAreRenamed();
    void referencedTablesAreRenamed_data();
    void referencedTablesAreRenamed();
};

void tst_PastedTableDefinition::accepted_data()
{
    QTest::addColumn<QString>("createSql");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("definition");

    // The definition starts at the column list's opening parenthesis and keeps the table options
    // after it.
    QTest::newRow("server_text") << u"CREATE TABLE `t` (\n  `id` int(11) NOT NULL\n) "
                                    "ENGINE=InnoDB"_s
                                 << u"t"_s << u"(\n  `id` int(11) NOT NULL\n) ENGINE=InnoDB"_s;
    // The database before the name is dropped; only t is compared with the expected name.
    QTest::newRow("database_before_the_name")
        << u"CREATE TABLE `shop`.`t` (`a` int)"_s << u"t"_s << u"(`a` int)"_s;
    // The doubled backtick is read as one, and the space and parenthesis inside the quotes belong
    // to the name, not the column list.
    QTest::newRow("awkward_name") << u"CREATE TABLE `a``b (c` (`x` int)"_s << u"a`b (c"_s
                                  << u"(`x` int)"_s;
    // LIKE inside a CHECK is not taken as copying a table, and the partition clause is kept as
    // part of the definition.
    QTest::newRow("check_with_like_and_partitions")
        << u"CREATE TABLE `t` (`e` varchar(9) CHECK (`e` like '%@%'), `y` int) PARTITION BY "
           "RANGE (`y`) (PARTITION `p0` VALUES LESS THAN (10) ENGINE = InnoDB)"_s
        << u"t"_s
        << u"(`e` varchar(9) CHECK (`e` like '%@%'), `y` int) PARTITION BY RANGE (`y`) "
           "(PARTITION `p0` VALUES LESS THAN (10) ENGINE = InnoDB)"_s;
    // A semicolon and a SELECT inside quoted strings are neither a second statement nor a read of
    // another table.
    QTest::newRow("semicolon_and_select_in_strings")
        << u"CREATE TABLE `t` (`a` varchar(9) DEFAULT 'x; SELECT 1') COMMENT='a;b'"_s << u"t"_s
        << u"(`a` varchar(9) DEFAULT 'x; SELECT 1') COMMENT='a;b'"_s;
    // Table options after the column list, such as WITH SYSTEM VERSIONING, stay in the definition.
    QTest::newRow("system_versioning") << u"CREATE TABLE `t` (`a` int) WITH SYSTEM VERSIONING"_s
                                       << u"t"_s << u"(`a` int) WITH SYSTEM VERSIONING"_s;
}

void tst_PastedTableDefinition::accepted()
{
    QFETCH(QString, createSql);
    QFETCH(QString, table);
    QFETCH(QString, definition);
    const PastedTableDefinition checked = checkPastedCreateTable(createSql, table);
    QVERIFY2(checked.ok(), qPrintable(checked.error));
    QCOMPARE(checked.definition, definition);
}

void tst_PastedTableDefinition::refused_data()
{
    QTest::addColumn<QString>("createSql");
    QTest::addColumn<QString>("reason");

    // Adds one data row with its tag, the pasted text and the reason expected in the error.
    const auto row = [](const char *tag, const QString &sql, const QString &reason) {
        QTest::newRow(tag) << sql << reason;
    };
    // Text that starts with a column list has no CREATE TABLE at all.
    row("only_a_column_list_and_more", u"(id INT); DROP DATABASE x; #"_s,
        u"it is not a CREATE TABLE statement"_s);
    row("second_statement", u"CREATE TABLE `t` (id INT); DROP DATABASE x; #"_s,
        u"it holds more than one statement"_s);
    row("second_statement_in_a_versioned_comment",
        u"CREATE TABLE `t` (id INT) /*!50100 ; DROP DATABASE x */"_s,
        u"it holds more than one statement"_s);
    row("mariadb_executable_comment", u"CREATE TABLE `t` (id INT) /*M!100100 SELECT 1 */"_s,
        u"it holds an executable comment"_s);
    // A SELECT, AS (SELECT ...), TABLE or VALUES after the column list would fill the table from
    // another source, and each gets the same reason.
    row("create_select", u"CREATE TABLE `t` (id INT) SELECT password FROM mysql.user"_s,
        u"it reads other tables"_s);
    row("create_as_parenthesised_select", u"CREATE TABLE `t` (id INT) AS (SELECT 1)"_s,
        u"it reads other tables"_s);
    row("create_table_statement_query", u"CREATE TABLE `t` (id INT) TABLE mysql.user"_s,
        u"it reads other tables"_s);
    row("create_values", u"CREATE TABLE `t` (id INT) VALUES ROW(1)"_s, u"it reads other tables"_s);
    // LIKE as the first thing in the column list copies another table.
    row("like_another_table", u"CREATE TABLE `t` (LIKE mysql.user)"_s,
        u"it copies another table"_s);
    row("another_name", u"CREATE TABLE `other` (id INT)"_s,
        u"it does not create the table it names"_s);
    // OR REPLACE and TEMPORARY are not accepted forms of the statement.
    row("or_replace", u"CREATE OR REPLACE TABLE `t` (id INT)"_s,
        u"it is not a CREATE TABLE statement"_s);
    row("temporary", u"CREATE TEMPORARY TABLE `t` (id INT)"_s,
        u"it is not a CREATE TABLE statement"_s);
    // With IF NOT EXISTS, the word after TABLE is not `t`, so the name check refuses it.
    row("if_not_exists", u"CREATE TABLE IF NOT EXISTS `t` (id INT)"_s,
        u"it does not create the table it names"_s);
    row("view", u"CREATE ALGORITHM=UNDEFINED VIEW `t` AS select 1"_s,
        u"it is not a CREATE TABLE statement"_s);
    row("no_column_list", u"CREATE TABLE `t` ENGINE=InnoDB"_s, u"it has no column list"_s);
    // Both an unclosed and an over-closed list are refused.
    row("unbalanced", u"CREATE TABLE `t` (id INT"_s, u"its parentheses do not match"_s);
    row("closed_too_often", u"CREATE TABLE `t` (id INT))"_s, u"its parentheses do not match"_s);
    // An empty text gets the same reason as any other text that is not a CREATE TABLE.
    row("empty", QString(), u"it is not a CREATE TABLE statement"_s);
}

void tst_PastedTableDefinition::refused()
{
    QFETCH(QString, createSql);
    QFETCH(QString, reason);
    const PastedTableDefinition checked = checkPastedCreateTable(createSql, u"t"_s);
    // Every refusal is the same sentence with the table name and a reason, and leaves no
    // definition.
    QCOMPARE(checked.error, u"Invalid CREATE TABLE statement for t: %1."_s.arg(reason));
    QVERIFY(checked.definition.isEmpty());
}

void tst_PastedTableDefinition::statementUsesTheEscapedTarget()
{
    const PastedTableDefinition checked =
        checkPastedCreateTable(u"CREATE TABLE `src`.`t` (`a` int)"_s, u"t"_s);
    // Both target names are quoted with doubled backticks, so the text after x stays inside the
    // name; the definition comes from a paste that named `src`.
    QCOMPARE(pastedCreateTableStatement(u"d`b"_s, u"x`; DROP TABLE y; --"_s, checked),
             u"CREATE TABLE `d``b`.`x``; DROP TABLE y; --` (`a` int)"_s);
}

// Only the names of foreign-key constraints are found and renamed: not a CHECK constraint's,
// not text in a comment or a default that looks like one.
void tst_PastedTableDefinition::foreignKeysAreRenamed()
{
    // The string default and the table comment hold text that looks like a foreign-key constraint.
    const QString createSql = uR"(CREATE TABLE `t` (
  `a` int(11) DEFAULT NULL,
  `b` varchar(40) DEFAULT 'CONSTRAINT `s` FOREIGN KEY',
  KEY `a` (`a`),
  CONSTRAINT `f``k 1` FOREIGN KEY (`a`) REFERENCES `p` (`id`),
  CONSTRAINT `fk2` FOREIGN KEY (`a`) REFERENCES `q` (`id`) ON DELETE CASCADE,
  CONSTRAINT `chk` CHECK (`a` > 0)
) ENGINE=InnoDB COMMENT='CONSTRAINT `c` FOREIGN KEY')"_s;
    const PastedTableDefinition checked = checkPastedCreateTable(createSql, u"t"_s);
    QVERIFY2(checked.ok(), qPrintable(checked.error));
    // Names come back unescaped, in the order they appear.
    QCOMPARE(foreignKeyNames(checked), QList<QString>({u"f`k 1"_s, u"fk2"_s}));

    // The chk entry is ignored because chk is a CHECK, and fk2, which is not in the map, keeps its
    // name.
    const PastedTableDefinition renamed =
        renameForeignKeys(checked, {{u"f`k 1"_s, u"f`k 1_copy"_s}, {u"chk"_s, u"x"_s}});
    QCOMPARE(foreignKeyNames(renamed), QList<QString>({u"f`k 1_copy"_s, u"fk2"_s}));
    // Only that one constraint's name differs from the checked definition.
    QCOMPARE(renamed.definition,
             QString(checked.definition)
                 .replace(u"CONSTRAINT `f``k 1` FOREIGN"_s, u"CONSTRAINT `f``k 1_copy` FOREIGN"_s));
    // An empty map leaves the definition as it was.
    QCOMPARE(renameForeignKeys(checked, {}).definition, checked.definition);
}

void tst_PastedTableDefinition::referencedTablesAreRenamed_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("renamed");

    // A renamed reference is written with backticks, here `cats` becoming `cats_copy`.
    QTest::newRow("server_text")
        << u"(\n  `id` int(11) NOT NULL,\n  `parent_id` int(11) DEFAULT NULL,\n  PRIMARY KEY "
           "(`id`),\n  KEY `parent_id` (`parent_id`),\n  CONSTRAINT `cats_ibfk_1` FOREIGN KEY "
           "(`parent_id`) REFERENCES `cats` (`id`) ON DELETE CASCADE\n) ENGINE=InnoDB"_s
        << u"(\n  `id` int(11) NOT NULL,\n  `parent_id` int(11) DEFAULT NULL,\n  PRIMARY KEY "
           "(`id`),\n  KEY `parent_id` (`parent_id`),\n  CONSTRAINT `cats_ibfk_1` FOREIGN KEY "
           "(`parent_id`) REFERENCES `cats_copy` (`id`) ON DELETE CASCADE\n) ENGINE=InnoDB"_s;
    // Only a name without a database is one of the paste's tables; a name is compared exactly.
    QTest::newRow("bare_and_qualified")
        << u"(a int, b int, c int, FOREIGN KEY (a) REFERENCES cats (id), FOREIGN KEY (b) "
           "REFERENCES shop.cats (id), FOREIGN KEY (c) REFERENCES `shop` . `cats` (id), FOREIGN "
           "KEY (c) REFERENCES `Cats` (id))"_s
        << u"(a int, b int, c int, FOREIGN KEY (a) REFERENCES `cats_copy` (id), FOREIGN KEY (b) "
           "REFERENCES shop.cats (id), FOREIGN KEY (c) REFERENCES `shop` . `cats` (id), FOREIGN "
           "KEY (c) REFERENCES `Cats` (id))"_s;
    // o`k is matched after unescaping, and the new name is escaped again when written.
    QTest::newRow("escaped_backticks")
        << u"(a int, FOREIGN KEY (a) REFERENCES `o``k` (`id`))"_s
        << u"(a int, FOREIGN KEY (a) REFERENCES `o``k_copy` (`id`))"_s;
    // Text that reads like a reference, and the referenced columns, are not names of tables.
    QTest::newRow("strings_and_columns")
        << u"(`a` int COMMENT 'REFERENCES `cats` (id)', `b` varchar(40) DEFAULT 'REFERENCES cats', "
           "CONSTRAINT `fk` FOREIGN KEY (`a`) REFERENCES `customers` (`cats`)) COMMENT='x "
           "REFERENCES `cats`'"_s
        << u"(`a` int COMMENT 'REFERENCES `cats` (id)', `b` varchar(40) DEFAULT 'REFERENCES cats', "
           "CONSTRAINT `fk` FOREIGN KEY (`a`) REFERENCES `customers_copy` (`cats`)) COMMENT='x "
           "REFERENCES `cats`'"_s;
    // Tables that keep their name, and those outside the paste, keep their spelling too.
    QTest::newRow("several_keys")
        << u"(a int, b int, c int, d int, CONSTRAINT `f1` FOREIGN KEY (a) REFERENCES `cats` (id), "
           "CONSTRAINT `f2` FOREIGN KEY (b) REFERENCES kept (id), CONSTRAINT `f3` FOREIGN KEY (c) "
           "REFERENCES `orders` (id), CONSTRAINT `f4` FOREIGN KEY (d) REFERENCES customers (id) "
           "ON UPDATE CASCADE)"_s
        << u"(a int, b int, c int, d int, CONSTRAINT `f1` FOREIGN KEY (a) REFERENCES `cats_copy` "
           "(id), CONSTRAINT `f2` FOREIGN KEY (b) REFERENCES kept (id), CONSTRAINT `f3` FOREIGN "
           "KEY (c) REFERENCES `orders` (id), CONSTRAINT `f4` FOREIGN KEY (d) REFERENCES "
           "`customers_copy` (id) ON UPDATE CASCADE)"_s;
}

// The paste's tables cats, customers, o`k and kept, of which kept keeps its name.
void tst_PastedTableDefinition::referencedTablesAreRenamed()
{
    QFETCH(QString, definition);
    QFETCH(QString, renamed);
    const PastedTableDefinition checked =
        checkPastedCreateTable(u"CREATE TABLE `t` "_s + definition, u"t"_s);
    QVERIFY2(checked.ok(), qPrintable(checked.error));
    // kept maps to itself, so its reference keeps its original unquoted spelling.
    const QHash<QString, QString> targets = {{u"cats"_s, u"cats_copy"_s},
                                             {u"customers"_s, u"customers_copy"_s},
                                             {u"o`k"_s, u"o`k_copy"_s},
                                             {u"kept"_s, u"kept"_s}};
    const PastedTableDefinition result = renameReferencedTables(checked, targets);
    QCOMPARE(result.definition, renamed);
    QVERIFY(result.ok());
    // Renaming referenced tables leaves the constraints' own names as they were.
    QCOMPARE(foreignKeyNames(result), foreignKeyNames(checked));
}

QTEST_GUILESS_MAIN(tst_PastedTableDefinition)
#include "tst_PastedTableDefinition.moc"
