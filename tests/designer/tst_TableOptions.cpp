/*
 * Checks three table-option helpers with Qt Test. optionClauses compares a loaded TableOptions
 * with an edited one and returns the clause strings the edit needs. readTableOptions turns a
 * QueryResult into options or an error. CollationCatalog lists the collations of a character set,
 * from a built-in list or from entries added with add. clauses_data builds one row per case,
 * holding the loaded options, the edited ones and the expected clauses, and clauses compares them.
 * In these braces the fields go engine, charset, collation, then autoIncrement.
 */
#include "QueryResult.h"
#include "TableOptions.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_TableOptions : public QObject
{
    Q_OBJECT

private slots:
    void clauses_data();
    void clauses();
    void readsTheOptions();
    void collations();
};

void tst_TableOptions::clauses_data()
{
    QTest::addColumn<TableOptions>("loaded");
    QTest::addColumn<TableOptions>("edited");
    QTest::addColumn<QList<QString>>("expected");

    const TableOptions table{u"InnoDB"_s, u"utf8mb4"_s, u"utf8mb4_general_ci"_s, u"7"_s};
    // Copies the fixture and applies one change, so each row's edited options differ from the
    // loaded ones only in the fields its lambda touches.
    const auto with = [&table](auto change) {
        TableOptions edited = table;
        change(edited);
        return edited;
    };
    QTest::newRow("untouched") << table << table << QList<QString>{};
    // Blanks around each value are ignored, so values equal once trimmed give no clause.
    QTest::newRow("blanks around")
        << table << TableOptions{u" InnoDB "_s, u"utf8mb4 "_s, u" utf8mb4_general_ci"_s, u"7 "_s}
        << QList<QString>{};
    // A loaded utf8mb3 and an edited utf8 count as the same character set.
    QTest::newRow("utf8mb3 shown as utf8")
        << TableOptions{u"InnoDB"_s, u"utf8mb3"_s, u"utf8mb3_general_ci"_s, {}}
        << TableOptions{u"InnoDB"_s, u"utf8"_s, u"utf8mb3_general_ci"_s, {}} << QList<QString>{};
    QTest::newRow("engine") << table << with([](auto &o) { o.engine = u"MyISAM"_s; })
                            << QList{u"ENGINE = MyISAM"_s};
    // An emptied engine yields nothing, rather than an ENGINE clause with no value.
    QTest::newRow("engine emptied")
        << table << with([](auto &o) { o.engine.clear(); }) << QList<QString>{};
    QTest::newRow("auto increment") << table << with([](auto &o) { o.autoIncrement = u"100"_s; })
                                    << QList{u"AUTO_INCREMENT = 100"_s};
    // Unlike the engine, a cleared auto increment is expected to become an explicit zero.
    QTest::newRow("auto increment cleared")
        << table << with([](auto &o) { o.autoIncrement.clear(); })
        << QList{u"AUTO_INCREMENT = 0"_s};
    // Text that is not a number gives no clause at all, so none of it reaches the output.
    QTest::newRow("auto increment not a number")
        << table << with([](auto &o) { o.autoIncrement = u"1; DROP TABLE t"_s; })
        << QList<QString>{};
    // A collation change alone still names the unchanged character set in its clause.
    QTest::newRow("collation") << table << with([](auto &o) { o.collation = u"utf8mb4_bin"_s; })
                               << QList{u"CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"_s};
    QTest::newRow("charset") << table << with([](auto &o) {
        o.charset = u"latin1"_s;
        o.collation = u"latin1_swedish_ci"_s;
    }) << QList{u"CONVERT TO CHARACTER SET latin1 COLLATE latin1_swedish_ci"_s};
    // With the collation cleared, only the default character set is set, in the DEFAULT form.
    QTest::newRow("charset without collation") << table << with([](auto &o) {
        o.charset = u"latin1"_s;
        o.collation.clear();
    }) << QList{u"DEFAULT CHARACTER SET = latin1"_s};
    // Expected order is engine, then auto increment, then character set, whatever fields changed.
    QTest::newRow("all, in order")
        << table << TableOptions{u"Aria"_s, u"utf8mb4"_s, u"utf8mb4_bin"_s, u"9"_s}
        << QList{u"ENGINE = Aria"_s, u"AUTO_INCREMENT = 9"_s,
                 u"CONVERT TO CHARACTER SET utf8mb4 COLLATE "
                 "utf8mb4_bin"_s};
}

void tst_TableOptions::clauses()
{
    QFETCH(TableOptions, loaded);
    QFETCH(TableOptions, edited);
    QFETCH(QList<QString>, expected);
    QCOMPARE(optionClauses(loaded, edited), expected);
}

void tst_TableOptions::readsTheOptions()
{
    QueryResult result;
    // As filled here, the row's columns are engine, collation and two null values.
    result.rows = {{u"InnoDB"_s, u"utf8mb4_uca1400_ai_ci"_s, QVariant(), QVariant()}};
    OptionsLoad load = readTableOptions(result);
    QVERIFY(load.error.isEmpty());
    // No AUTO_INCREMENT; the character set read from the collation's name.
    QCOMPARE(load.options,
             (TableOptions{u"InnoDB"_s, u"utf8mb4"_s, u"utf8mb4_uca1400_ai_ci"_s, {}}));

    // An empty result with no message still yields an error, and a result's own error message
    // passes through unchanged.
    result.rows = {};
    QVERIFY(!readTableOptions(result).error.isEmpty());
    result.error = u"denied"_s;
    QCOMPARE(readTableOptions(result).error, u"denied"_s);
}

void tst_TableOptions::collations()
{
    // Without the server's list: the built-in default first, and nothing only MySQL has.
    CollationCatalog none;
    // The built-in utf8mb4 list puts general_ci first, then unicode_ci, then bin.
    QCOMPARE(none.collationsOf(u"utf8mb4"_s),
             (QList{u"utf8mb4_general_ci"_s, u"utf8mb4_unicode_ci"_s, u"utf8mb4_bin"_s}));
    QCOMPARE(none.collationsOf(u"sjis"_s), QList{u"sjis_general_ci"_s});
    QCOMPARE(none.defaultCollationOf(u"latin1"_s), u"latin1_swedish_ci"_s);
    // A null character set yields an empty list.
    QCOMPARE(none.collationsOf(QString()), QList<QString>{});

    // The server's list: utf8 gathers utf8mb3's collations, and the server's default counts.
    CollationCatalog server;
    // The arguments are character set, collation and whether the server marks that collation as
    // the default.
    server.add(u"utf8mb3"_s, u"utf8mb3_general_ci"_s, true);
    server.add(u"utf8mb3"_s, u"utf8mb3_bin"_s, false);
    server.add(u"utf8mb4"_s, u"utf8mb4_uca1400_ai_ci"_s, true);
    server.add(u"utf8mb4"_s, u"utf8mb4_bin"_s, false);
    // utf8mb3_bin comes before utf8mb3_general_ci although it was added second.
    QCOMPARE(server.collationsOf(u"utf8"_s), (QList{u"utf8mb3_bin"_s, u"utf8mb3_general_ci"_s}));
    // Lookups ignore case.
    QCOMPARE(server.collationsOf(u"UTF8MB3"_s), server.collationsOf(u"utf8"_s));
    QCOMPARE(server.defaultCollationOf(u"utf8"_s), u"utf8mb3_general_ci"_s);
    QCOMPARE(server.defaultCollationOf(u"utf8mb4"_s), u"utf8mb4_uca1400_ai_ci"_s);
    // Once server entries exist, the built-in fallback is not used, unlike latin1 in the catalogue
    // above.
    QCOMPARE(server.collationsOf(u"latin1"_s), QList<QString>{}); // a character set it lacks
}

QTEST_GUILESS_MAIN(tst_TableOptions)
#include "tst_TableOptions.moc"
