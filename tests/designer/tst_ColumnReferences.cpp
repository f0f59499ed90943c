/*
 * Tests the helpers that find and rewrite column names inside constraint text: index field lists
 * and check expressions. For field lists, the cases expect splitting on commas outside backticks,
 * exact-case names, re-quoting on output, and an empty result once any dropped column appears. For
 * check expressions, only backtick-quoted names count, case is ignored and names inside string
 * literals are skipped. The display and format helpers strip and restore the outer parentheses
 * that the server puts around a check expression. The Renames and Names aliases let a QMap of
 * old-to-new names and a QSet of names serve as test table columns.
 */
#include "ColumnReferences.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Renames = QMap<QString, QString>;
using Names = QSet<QString>;

class tst_ColumnReferences : public QObject
{
    Q_OBJECT

private slots:
    void fieldLists_data();
    void fieldLists();
    void fieldsReferenceAny_data();
    void fieldsReferenceAny();
    void checkDisplayAndFormat_data();
    void checkDisplayAndFormat();
    void checkExpressions_data();
    void checkExpressions();
};

// A field list read and rewritten: its columns, and the list after the renames and drops.
void tst_ColumnReferences::fieldLists_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<Renames>("renames");
    QTest::addColumn<Names>("dropped");
    QTest::addColumn<QString>("rewritten");

    QTest::newRow("prefix_and_order_renamed")
        << u"`a`(10) DESC, b"_s << QStringList{u"a"_s, u"b"_s} << Renames{{u"a"_s, u"x"_s}}
        << Names{} << u"`x`(10) DESC, `b`"_s;
    QTest::newRow("blank_in_name") << u"`my col` ASC"_s << QStringList{u"my col"_s} << Renames{}
                                   << Names{} << u"`my col` ASC"_s;
    QTest::newRow("empty_entries")
        << u" , `a`,,"_s << QStringList{u"a"_s} << Renames{} << Names{} << u"`a`"_s;
    QTest::newRow("loaded_list_unchanged")
        << u"`a`, `b`"_s << QStringList{u"a"_s, u"b"_s} << Renames{} << Names{} << u"`a`, `b`"_s;
    QTest::newRow("typed_list_quoted")
        << u"a,b"_s << QStringList{u"a"_s, u"b"_s} << Renames{} << Names{} << u"`a`, `b`"_s;
    QTest::newRow("typed_order_word") << u"id DESC"_s << QStringList{u"id"_s}
                                      << Renames{{u"id"_s, u"key"_s}} << Names{} << u"`key` DESC"_s;
    // A list of blanks alone comes back unchanged, while empty entries inside a list are dropped.
    QTest::newRow("blanks_only_kept")
        << u"   "_s << QStringList{} << Renames{} << Names{} << u"   "_s;
    QTest::newRow("empty") << QString() << QStringList{} << Renames{} << Names{} << QString();
    // One dropped column empties the whole rewrite, even though the rename of a would apply.
    QTest::newRow("dropped_column_abandons")
        << u"`a`, `b`(4)"_s << QStringList{u"a"_s, u"b"_s} << Renames{{u"a"_s, u"x"_s}}
        << Names{u"b"_s} << QString();
    QTest::newRow("drop_is_case_sensitive") << u"`price`"_s << QStringList{u"price"_s} << Renames{}
                                            << Names{u"Price"_s} << u"`price`"_s;
    QTest::newRow("rename_is_case_sensitive")
        << u"`price`"_s << QStringList{u"price"_s} << Renames{{u"Price"_s, u"cost"_s}} << Names{}
        << u"`price`"_s;
    QTest::newRow("backtick_in_name")
        << u"`a``b` DESC"_s << QStringList{u"a`b"_s} << Renames{} << Names{} << u"`a``b` DESC"_s;
    // The backtick in the new name is doubled, so the whole new name stays one quoted identifier.
    QTest::newRow("renamed_to_backtick_name")
        << u"`a`"_s << QStringList{u"a"_s} << Renames{{u"a"_s, u"x`; DROP TABLE t; --"_s}}
        << Names{} << u"`x``; DROP TABLE t; --`"_s;
    QTest::newRow("comma_in_quoted_name")
        << u"`a,b`(3), c"_s << QStringList{u"a,b"_s, u"c"_s} << Renames{{u"c"_s, u"d,e"_s}}
        << Names{} << u"`a,b`(3), `d,e`"_s;
    // Each entry is renamed once, looked up by its original name, so a→b and b→a swap instead of
    // both ending as a.
    QTest::newRow("swap") << u"`a`, `b`"_s << QStringList{u"a"_s, u"b"_s}
                          << Renames{{u"a"_s, u"b"_s}, {u"b"_s, u"a"_s}} << Names{}
                          << u"`b`, `a`"_s;
}

void tst_ColumnReferences::fieldLists()
{
    QFETCH(QString, fields);
    QFETCH(QStringList, columns);
    QFETCH(Renames, renames);
    QFETCH(Names, dropped);
    QFETCH(QString, rewritten);
    QCOMPARE(parseFieldColumns(fields), columns);
    QCOMPARE(rewriteConstraintFields(fields, renames, dropped), rewritten);
}

// Whole entries are compared with exact case, so a set holding ab or c finds nothing in `a`, `b`.
void tst_ColumnReferences::fieldsReferenceAny_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<Names>("columns");
    QTest::addColumn<bool>("expected");
    QTest::newRow("quoted_hit") << u"`a`(10) DESC, b"_s << Names{u"a"_s} << true;
    QTest::newRow("unquoted_hit") << u"`a`(10) DESC, b"_s << Names{u"b"_s} << true;
    QTest::newRow("miss") << u"`a`, `b`"_s << Names{u"c"_s, u"ab"_s} << false;
    QTest::newRow("case_sensitive") << u"`price`"_s << Names{u"Price"_s} << false;
    QTest::newRow("empty_list") << QString() << Names{u"a"_s} << false;
}

void tst_ColumnReferences::fieldsReferenceAny()
{
    QFETCH(QString, fields);
    QFETCH(Names, columns);
    QFETCH(bool, expected);
    QCOMPARE(::fieldsReferenceAny(fields, columns), expected);
}

// Display trims blanks and removes one outer pair of parentheses without checking that they match
// each other; format trims and adds one pair. In the example "(a > 0) AND (b > 0)", display gives
// "a > 0) AND (b > 0" and format restores the original.
void tst_ColumnReferences::checkDisplayAndFormat_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("displayed");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("server_form") << u"(`price` > 0)"_s << u"`price` > 0"_s << u"(`price` > 0)"_s;
    QTest::newRow("unmatched_pair")
        << u"(a > 0) AND (b > 0)"_s << u"a > 0) AND (b > 0"_s << u"(a > 0) AND (b > 0)"_s;
    QTest::newRow("blanks") << u"  x > 1 "_s << u"x > 1"_s << u"(x > 1)"_s;
    // A lone "(" is not stripped, since the same character cannot be both the opening and the
    // closing parenthesis; format still wraps it, giving "(()".
    QTest::newRow("one_parenthesis") << u"("_s << u"("_s << u"(()"_s;
    QTest::newRow("empty") << QString() << QString() << QString();
}

void tst_ColumnReferences::checkDisplayAndFormat()
{
    QFETCH(QString, expression);
    QFETCH(QString, displayed);
    QFETCH(QString, formatted);
    QCOMPARE(displayCheckExpression(expression), displayed);
    QCOMPARE(formatCheckExpression(expression), formatted);
    // What the page shows goes back into the clause as the server had it.
    QCOMPARE(formatCheckExpression(displayCheckExpression(u"(a > 0) AND (b > 0)"_s)),
             u"(a > 0) AND (b > 0)"_s);
}

// Each row checks both the reference test against columns and the rewrite with columns as the
// dropped set: any reference to a dropped column gives an empty rewrite.
void tst_ColumnReferences::checkExpressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<Names>("columns");
    QTest::addColumn<bool>("references");
    QTest::addColumn<Renames>("renames");
    QTest::addColumn<QString>("rewritten"); // with `columns` dropped

    QTest::newRow("rename_ignores_case") << u"`PRICE` > 0"_s << Names{u"qty"_s} << false
                                         << Renames{{u"price"_s, u"cost"_s}} << u"`cost` > 0"_s;
    QTest::newRow("dropped_quoted")
        << u"`a` > 0 AND `b` < 5"_s << Names{u"B"_s} << true << Renames{} << QString();
    // Bare names are not recognised in check expressions, so neither the reference test nor the
    // rename touches a.
    QTest::newRow("unquoted_not_recognised")
        << u"a > 0"_s << Names{u"a"_s} << false << Renames{{u"a"_s, u"x"_s}} << u"a > 0"_s;
    // As with field lists, each quoted name is renamed once from its original, so both references
    // to a become b and `b` becomes `a`.
    QTest::newRow("swap_once_each")
        << u"`a` < `b` AND `a` > 0"_s << Names{} << false
        << Renames{{u"a"_s, u"b"_s}, {u"b"_s, u"a"_s}} << u"`b` < `a` AND `b` > 0"_s;
    // The renames are not chained: a goes to b and b to c, giving `b` + `c`, not `c` + `c`.
    QTest::newRow("rename_chain") << u"`a` + `b`"_s << Names{} << false
                                  << Renames{{u"a"_s, u"b"_s}, {u"b"_s, u"c"_s}} << u"`b` + `c`"_s;
    QTest::newRow("name_inside_string_untouched")
        << u"`a` <> 'say `a`'"_s << Names{} << false << Renames{{u"a"_s, u"x"_s}}
        << u"`x` <> 'say `a`'"_s;
    QTest::newRow("string_mention_is_no_reference")
        << u"`b` <> '`a`'"_s << Names{u"a"_s} << false << Renames{} << u"`b` <> '`a`'"_s;
    QTest::newRow("backtick_in_name")
        << u"`a``b` > 1"_s << Names{u"a`b"_s} << true << Renames{} << QString();
    // Whole quoted names are compared, so a is no reference to `ab`.
    QTest::newRow("longer_name_not_prefix")
        << u"`ab` > 1"_s << Names{u"a"_s} << false << Renames{{u"a"_s, u"x"_s}} << u"`ab` > 1"_s;
}

void tst_ColumnReferences::checkExpressions()
{
    QFETCH(QString, expression);
    QFETCH(Names, columns);
    QFETCH(bool, references);
    QFETCH(Renames, renames);
    QFETCH(QString, rewritten);
    QCOMPARE(expressionReferencesAny(expression, columns), references);
    QCOMPARE(rewriteCheckExpression(expression, renames, columns), rewritten);
}

QTEST_APPLESS_MAIN(tst_ColumnReferences)
#include "tst_ColumnReferences.moc"
