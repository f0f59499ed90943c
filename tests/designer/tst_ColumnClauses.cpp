/*
 * Tests columnClauses, which compares the columns as loaded with the edited grid rows and yields
 * ALTER TABLE pieces, and checkColumnRows, which refuses rows that cannot be written. Most cases
 * start from `loaded` (key column id, then a, b and c, all int) and change a copy through
 * `edited`. They then compare the drops, column changes and adds, the rename map, the set of
 * dropped columns, the commentsOnly flag, or the error message for a bad row. clauses first
 * requires checkColumnRows to accept its rows, so every row of clauses_data must be writable.
 */
#include "ColumnClauses.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_ColumnClauses : public QObject
{
    Q_OBJECT

private slots:
    void clauses_data();
    void clauses();
    void scaleTypedApartIsNoChange();
    void decimalsThatHaveNoPlace_data();
    void decimalsThatHaveNoPlace();
    void renamesReachChecksAndConstraints();
    void commentsOnly_data();
    void commentsOnly();
};

namespace {

// Setting serverName and name to the same value makes the row read as already on the server and
// not renamed; new columns clear serverName. A key column is also NOT NULL, which is why key
// clauses read "int NOT NULL".
ColumnDefinition column(const QString &name, bool key = false)
{
    ColumnDefinition c;
    c.serverName = c.name = name;
    c.type = u"int"_s;
    c.notNull = key;
    c.primaryKey = key;
    return c;
}

// id (key), a, b, c
const QList<ColumnDefinition> loaded{column(u"id"_s, true), column(u"a"_s), column(u"b"_s),
                                     column(u"c"_s)};

// Works on a copy, so `loaded` stays the unchanged "before" list for every row.
QList<ColumnDefinition> edited(const std::function<void(QList<ColumnDefinition> &)> &change)
{
    QList<ColumnDefinition> rows = loaded;
    change(rows);
    return rows;
}

} // namespace

void tst_ColumnClauses::clauses_data()
{
    QTest::addColumn<QList<ColumnDefinition>>("rows");
    QTest::addColumn<QList<QString>>("drops");
    QTest::addColumn<QList<QString>>("columns");
    QTest::addColumn<QList<QString>>("adds");
    using L = QList<QString>;

    QTest::newRow("untouched") << loaded << L{} << L{} << L{};
    QTest::newRow("comment") << edited([](auto &r) { r[2].comment = u"it's \\"_s; }) << L{}
                             << L{u"CHANGE COLUMN `b` `b` int NULL COMMENT 'it''s \\\\'"_s} << L{};
    // A backtick in the new name is doubled inside the quoted identifier.
    QTest::newRow("renamed") << edited([](auto &r) { r[1].name = u"x`y"_s; }) << L{}
                             << L{u"CHANGE COLUMN `a` `x``y` int NULL"_s} << L{};
    QTest::newRow("dropped") << edited([](auto &r) { r.removeAt(2); }) << L{u"DROP COLUMN `b`"_s}
                             << L{} << L{};
    // Dropping the key column drops the primary key first, and no new key is added.
    QTest::newRow("key column dropped")
        << edited([](auto &r) { r.removeAt(0); }) << L{u"DROP PRIMARY KEY"_s, u"DROP COLUMN `id`"_s}
        << L{} << L{};
    // Widening the key drops it and adds it back with the key columns in grid order, (id, a).
    QTest::newRow("key widened") << edited([](auto &r) { r[1].primaryKey = true; })
                                 << L{u"DROP PRIMARY KEY"_s} << L{}
                                 << L{u"ADD PRIMARY KEY (`id`, `a`)"_s};
    QTest::newRow("key cleared") << edited([](auto &r) { r[0].primaryKey = false; })
                                 << L{u"DROP PRIMARY KEY"_s} << L{} << L{};
    // A key column moving in the grid leaves the key as it is.
    QTest::newRow("key column moved")
        << edited([](auto &r) { r.move(0, 3); }) << L{}
        << L{u"CHANGE COLUMN `id` `id` int NOT NULL AFTER `c`"_s} << L{};
    // A new row at the top is added FIRST; elsewhere it goes AFTER the row above it.
    QTest::newRow("new first column") << edited([](auto &r) {
        ColumnDefinition n = column(u"n"_s);
        n.serverName.clear();
        r.prepend(n);
    }) << L{} << L{u"ADD COLUMN `n` int NULL FIRST"_s}
                                      << L{};
    // Inserted at index 2, the new column goes AFTER `a`, and the key is rebuilt as (id, n).
    QTest::newRow("new key column") << edited([](auto &r) {
        ColumnDefinition n = column(u"n"_s, true);
        n.serverName.clear();
        r.insert(2, n);
    }) << L{u"DROP PRIMARY KEY"_s} << L{u"ADD COLUMN `n` int NOT NULL AFTER `a`"_s}
                                    << L{u"ADD PRIMARY KEY (`id`, `n`)"_s};
    // One column moved up: only it is written, with the row above it.
    QTest::newRow("moved up") << edited([](auto &r) { r.move(3, 1); }) << L{}
                              << L{u"CHANGE COLUMN `c` `c` int NULL AFTER `id`"_s} << L{};
    // Reversed to c, b, a, id: c moves FIRST, b after c, and a after b. id then ends up last
    // without being written itself.
    QTest::newRow("reversed") << edited([](auto &r) { std::reverse(r.begin(), r.end()); }) << L{}
                              << L{u"CHANGE COLUMN `c` `c` int NULL FIRST"_s,
                                   u"CHANGE COLUMN `b` `b` int NULL AFTER `c`"_s,
                                   u"CHANGE COLUMN `a` `a` int NULL AFTER `b`"_s}
                              << L{};
    // A cell the save does not write is no change.
    QTest::newRow("virtual cell") << edited([](auto &r) { r[1].isVirtual = true; }) << L{} << L{}
                                  << L{};
    // Decimals go into the type's parentheses after the Length.
    const auto scaled = [](const QString &type, const QString &length, const QString &decimals) {
        return edited([=](auto &r) {
            r[1].type = type;
            r[1].length = length;
            r[1].decimals = decimals;
        });
    };
    QTest::newRow("decimal 12 and 2") << scaled(u"decimal"_s, u"12"_s, u"2"_s) << L{}
                                      << L{u"CHANGE COLUMN `a` `a` decimal(12,2) NULL"_s} << L{};
    // Blanks around the decimals are trimmed, and the type keeps the case it was typed in.
    QTest::newRow("DOUBLE 16 and 6, blanks around")
        << scaled(u"DOUBLE"_s, u"16"_s, u" 6 "_s) << L{}
        << L{u"CHANGE COLUMN `a` `a` DOUBLE(16,6) NULL"_s} << L{};
    QTest::newRow("double precision 10 and 0")
        << scaled(u"double precision"_s, u"10"_s, u"0"_s) << L{}
        << L{u"CHANGE COLUMN `a` `a` double precision(10,0) NULL"_s} << L{};
    // Decimals made only of blanks count as none, so only the Length goes inside the parentheses.
    QTest::newRow("blank decimals are none")
        << scaled(u"decimal"_s, u"12"_s, u"  "_s) << L{}
        << L{u"CHANGE COLUMN `a` `a` decimal(12) NULL"_s} << L{};
    QTest::newRow("new numeric column") << edited([](auto &r) {
        ColumnDefinition n = column(u"n"_s);
        n.serverName.clear();
        n.type = u"numeric"_s;
        n.length = u"8"_s;
        n.decimals = u"3"_s;
        r.append(n);
    }) << L{} << L{u"ADD COLUMN `n` numeric(8,3) NULL AFTER `c`"_s}
                                        << L{};
}

void tst_ColumnClauses::clauses()
{
    QFETCH(QList<ColumnDefinition>, rows);
    QFETCH(QList<QString>, drops);
    QFETCH(QList<QString>, columns);
    QFETCH(QList<QString>, adds);
    QVERIFY(checkColumnRows(rows).ok());
    const ColumnClauses result = columnClauses(loaded, rows);
    QCOMPARE(result.drops, drops);
    QCOMPARE(result.columns, columns);
    QCOMPARE(result.adds, adds);
}

// The load keeps a scale in the Length: the same scale typed into Decimals is the same column.
void tst_ColumnClauses::scaleTypedApartIsNoChange()
{
    QList<ColumnDefinition> before{column(u"price"_s)};
    before[0].type = u"decimal"_s;
    // "10,2" in the Length is written as decimal(10,2) too, so splitting it into Length 10 and
    // Decimals 2 yields no clause.
    before[0].length = u"10,2"_s;
    QList<ColumnDefinition> rows = before;
    rows[0].length = u"10"_s;
    rows[0].decimals = u"2"_s;
    QCOMPARE(columnClauses(before, rows).columns, QList<QString>{});
}

// A Decimals cell that the definition has no place for is refused, by the row's name, rather
// than left out of the clause.
void tst_ColumnClauses::decimalsThatHaveNoPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("error"); // empty: the row can be written

    // The message names the column in backticks. An unnamed row is named by its position counting
    // from 1, which is 2 here because it sits behind id.
    QTest::newRow("no length") << u"price"_s << u"decimal"_s << QString() << u"2"_s
                               << u"Column `price`: Decimals needs a Length."_s;
    QTest::newRow("blank length") << u"price"_s << u"float"_s << u" "_s << u"2"_s
                                  << u"Column `price`: Decimals needs a Length."_s;
    QTest::newRow("length with a scale")
        << u"price"_s << u"decimal"_s << u"10,2"_s << u"2"_s
        << u"Column `price`: Length 10,2 holds the decimals already; leave Decimals empty."_s;
    // Only plain digits pass: a fraction, a sign, a word or an exponent is refused with the value
    // quoted back.
    for (const QString &decimals : {u"2.5"_s, u"-1"_s, u"two"_s, u"1e2"_s, u"+2"_s}) {
        QTest::addRow("decimals %s", qPrintable(decimals))
            << u"price"_s << u"decimal"_s << u"12"_s << decimals
            << u"Column `price`: Decimals must be a whole number, not %1."_s.arg(decimals);
    }
    // Types with no scale refuse Decimals whatever their case, and the message repeats the type as
    // typed.
    for (const QString &type : {u"varchar"_s, u"int"_s, u"datetime"_s, u"Bigint"_s}) {
        QTest::addRow("type %s", qPrintable(type))
            << u"amount"_s << type << u"10"_s << u"2"_s
            << u"Column `amount`: type %1 takes no decimals."_s.arg(type);
    }
    QTest::newRow("no type") << u"amount"_s << QString() << u"10"_s << u"2"_s
                             << u"Column `amount`: Decimals needs a Type."_s;
    QTest::newRow("unnamed row") << QString() << u"decimal"_s << QString() << u"2"_s
                                 << u"Row 2: Decimals needs a Length."_s;

    // Types that take a scale pass in any case or inner spacing, and " 2 " is accepted with its
    // blanks.
    for (const QString &type : {u"decimal"_s, u"NUMERIC"_s, u"dec"_s, u"fixed"_s, u"float"_s,
                                u"Double"_s, u"double  precision"_s, u"real"_s}) {
        QTest::addRow("scale of %s", qPrintable(type))
            << u"amount"_s << type << u"10"_s << u" 2 "_s << QString();
    }
    // No decimals, whatever the type and Length.
    QTest::newRow("blank decimals")
        << u"amount"_s << u"varchar"_s << QString() << u"  "_s << QString();
}

void tst_ColumnClauses::decimalsThatHaveNoPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, length);
    QFETCH(QString, decimals);
    QFETCH(QString, error);
    ColumnDefinition row = column(name);
    // A cleared serverName makes the row a new column, so only the checks on its own cells apply.
    row.serverName.clear();
    row.type = type;
    row.length = length;
    row.decimals = decimals;
    // Behind a row that can be written, so that the message names the one that cannot.
    QCOMPARE(checkColumnRows({column(u"id"_s, true), row}).error, error);
}

void tst_ColumnClauses::renamesReachChecksAndConstraints()
{
    // qty and price carry checks and `gone` is left out of rows. Only qty is renamed, to amount,
    // while price stays as it was.
    QList<ColumnDefinition> before{column(u"qty"_s), column(u"price"_s), column(u"gone"_s)};
    before[0].columnCheck = u"`qty` > 0"_s;
    before[1].columnCheck = u"`price` > 0"_s;
    QList<ColumnDefinition> rows = before.mid(0, 2);
    rows[0].name = u"amount"_s;

    const ColumnClauses result = columnClauses(before, rows);
    QCOMPARE(result.nameChanges, (QMap<QString, QString>{{u"qty"_s, u"amount"_s}}));
    // The rename map and the dropped set let the clauses for checks and constraints follow renamed
    // and removed columns.
    QCOMPARE(result.droppedColumns, QSet<QString>{u"gone"_s});
    // The check follows its column's new name; the untouched column is not written.
    QCOMPARE(result.columns,
             QList{u"CHANGE COLUMN `qty` `amount` int NULL CHECK (`amount` > 0)"_s});
}

// A save flagged as changing comments only is not followed by a reload of the checks, indexes,
// keys and options: anything else it changes must clear the flag.
void tst_ColumnClauses::commentsOnly_data()
{
    QTest::addColumn<QList<ColumnDefinition>>("before");
    QTest::addColumn<QList<ColumnDefinition>>("rows");
    QTest::addColumn<bool>("commentsOnly");
    const auto withCheck = [](QList<ColumnDefinition> &r) {
        r[2].columnCheck = u"`b` > 0"_s;
    };
    // Column b carries a check in both "before" and the rows of the two check cases.
    const QList<ColumnDefinition> checked = edited(withCheck);

    QTest::newRow("untouched") << loaded << loaded << true;
    QTest::newRow("two comments") << loaded << edited([](auto &r) {
        r[1].comment = u"x"_s;
        r[3].comment = u"y"_s;
    }) << true;
    QTest::newRow("comment and type") << loaded << edited([](auto &r) {
        r[1].comment = u"x"_s;
        r[1].type = u"bigint"_s;
    }) << false;
    QTest::newRow("comment and rename") << loaded << edited([](auto &r) {
        r[1].comment = u"x"_s;
        r[1].name = u"z"_s;
    }) << false;
    // A comment on a column that has a check rewrites that check too, so the flag is cleared.
    QTest::newRow("comment of a column with a check") << checked << edited([&](auto &r) {
        withCheck(r);
        r[2].comment = u"x"_s;
    }) << false;
    // A comment on a column beside the checked one keeps the flag, because b itself is not
    // written.
    QTest::newRow("comment beside a column with a check") << checked << edited([&](auto &r) {
        withCheck(r);
        r[1].comment = u"x"_s;
    }) << true;
    // A move, a drop, a key change or a new column each clears the flag, even though no type
    // changes.
    QTest::newRow("moved") << loaded << edited([](auto &r) { r.move(3, 1); }) << false;
    QTest::newRow("dropped") << loaded << edited([](auto &r) { r.removeAt(2); }) << false;
    QTest::newRow("key widened") << loaded << edited([](auto &r) { r[1].primaryKey = true; })
                                 << false;
    QTest::newRow("new column") << loaded << edited([](auto &r) {
        ColumnDefinition n = column(u"n"_s);
        n.serverName.clear();
        r.append(n);
    }) << false;
}

void tst_ColumnClauses::commentsOnly()
{
    QFETCH(QList<ColumnDefinition>, before);
    QFETCH(QList<ColumnDefinition>, rows);
    QFETCH(bool, commentsOnly);
    QCOMPARE(columnClauses(before, rows).commentsOnly, commentsOnly);
}

QTEST_GUILESS_MAIN(tst_ColumnClauses)
#include "tst_ColumnClauses.moc"
