// The clauses the Indexes, Foreign Keys and Checks pages hand to the save, from their rows
// against what was loaded.
#include "CheckDefinition.h"
#include "DesignClausesToString.h"
#include "ForeignKeyDefinition.h"
#include "IndexDefinition.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Renames = QMap<QString, QString>;
using Names = QSet<QString>;
using Indexes = QList<IndexDefinition>;
using ForeignKeys = QList<ForeignKeyDefinition>;
using Checks = QList<CheckDefinition>;

// Each _data slot pairs what was loaded from the server with the rows the page now holds, plus the
// set of dropped columns and the column renames, and states the DesignClauses expected from them.
class tst_ConstraintClauses : public QObject
{
    Q_OBJECT

private slots:
    void indexes_data();
    void indexes();
    void foreignKeys_data();
    void foreignKeys();
    void checks_data();
    void checks();
    void newCheckNames_data();
    void newCheckNames();
};

namespace {

// A loaded index: its first member, the server name, equals its name; empty for rows added on the
// page.
IndexDefinition index(const QString &name, const QString &fields, const QString &kind = u"NORMAL"_s,
                      const QString &method = u"BTREE"_s, const QString &comment = {})
{
    return {name, name, fields, kind, method, comment};
}

// A row added on the page: no server name.
IndexDefinition newIndex(const QString &name, const QString &fields,
                         const QString &kind = u"NORMAL"_s, const QString &method = u"BTREE"_s,
                         const QString &comment = {})
{
    return {QString(), name, fields, kind, method, comment};
}

// As the page reads a row: FULLTEXT and SPATIAL rows have no method.
IndexDefinition asRow(IndexDefinition index)
{
    // Loaded FULLTEXT and SPATIAL indexes carry their kind as the method, so without this the
    // untouched rows would differ from what was loaded.
    if (!indexKindHasMethod(index.kind))
        index.method.clear();
    return index;
}

// Each helper fills one list only, so QCOMPARE also checks that every other list of the expected
// clauses is empty.
DesignClauses drops(const QList<QString> &clauses)
{
    DesignClauses c;
    c.drops = clauses;
    return c;
}

DesignClauses adds(const QList<QString> &clauses)
{
    DesignClauses c;
    c.adds = clauses;
    return c;
}

} // namespace

void tst_ConstraintClauses::indexes_data()
{
    QTest::addColumn<Indexes>("loaded");
    QTest::addColumn<Indexes>("rows");
    QTest::addColumn<Names>("dropped");
    QTest::addColumn<Renames>("renames");
    QTest::addColumn<DesignClauses>("expected");

    const IndexDefinition plain = index(u"i"_s, u"`a`"_s);
    const IndexDefinition prefix = index(u"kt"_s, u"`t`(10) DESC, `a`"_s);
    const IndexDefinition fulltext = index(u"ft"_s, u"`body`"_s, u"FULLTEXT"_s, u"FULLTEXT"_s);
    const IndexDefinition spatial = index(u"sp"_s, u"`g`"_s, u"SPATIAL"_s, u"SPATIAL"_s);
    const Indexes loaded{plain, prefix, fulltext, spatial};
    const Indexes untouched{asRow(plain), asRow(prefix), asRow(fulltext), asRow(spatial)};

    // Untouched rows give no clauses, so a method cleared on FULLTEXT and SPATIAL rows is not
    // taken as a change.
    QTest::newRow("untouched") << loaded << untouched << Names{} << Renames{} << DesignClauses{};
    IndexDefinition ascending = plain;
    ascending.fields = u"`a` ASC"_s; // as the index field dialog writes it
    // ASC is the default order, so `a` ASC compares equal to the loaded `a`.
    QTest::newRow("dialog_ascending_is_unchanged")
        << Indexes{plain} << Indexes{ascending} << Names{} << Renames{} << DesignClauses{};

    IndexDefinition renamed = plain;
    renamed.name = u"new"_s;
    // An index rename goes into adds as a DROP and ADD pair, not into drops.
    QTest::newRow("index_renamed")
        << Indexes{plain} << Indexes{renamed} << Names{} << Renames{}
        << adds({u"DROP INDEX `i`"_s, u"ADD INDEX `new` (`a`) USING BTREE"_s});
    // Renaming column t rewrites only kt, keeping the prefix length and DESC; the other indexes
    // give no clause.
    QTest::newRow("column_renamed_keeps_prefix_and_order")
        << loaded << untouched << Names{} << Renames{{u"t"_s, u"title"_s}}
        << adds({u"DROP INDEX `kt`"_s, u"ADD INDEX `kt` (`title`(10) DESC, `a`) USING BTREE"_s});
    QTest::newRow("column_renamed_fulltext_without_using")
        << loaded << untouched << Names{} << Renames{{u"body"_s, u"text"_s}}
        << adds({u"DROP INDEX `ft`"_s, u"ADD FULLTEXT INDEX `ft` (`text`)"_s});
    // Both i and kt use column a, so both are dropped outright with no ADD; the other two are
    // untouched.
    QTest::newRow("dropped_column_drops_whole_index")
        << loaded << untouched << Names{u"a"_s} << Renames{}
        << drops({u"DROP INDEX `i`"_s, u"DROP INDEX `kt`"_s});
    QTest::newRow("deleted_row") << loaded << Indexes{asRow(prefix), asRow(fulltext)} << Names{}
                                 << Renames{} << drops({u"DROP INDEX `i`"_s, u"DROP INDEX `sp`"_s});

    // FULLTEXT and SPATIAL are written without USING. In the comment, the quote and the backslash
    // are each doubled.
    QTest::newRow("new_fulltext_and_unique")
        << Indexes{}
        << Indexes{newIndex(u"ft"_s, u"`body`"_s, u"FULLTEXT"_s, QString()),
                   newIndex(u"u"_s, u"`a`"_s, u"UNIQUE"_s, u"BTREE"_s, u"it's \\ x"_s),
                   newIndex(u"h"_s, u"`a`, `b` DESC"_s, u"NORMAL"_s, u"HASH"_s),
                   newIndex(u"s"_s, u"`g`"_s, u"SPATIAL"_s, QString())}
        << Names{} << Renames{}
        << adds({u"ADD FULLTEXT INDEX `ft` (`body`)"_s,
                 u"ADD UNIQUE INDEX `u` (`a`) USING BTREE COMMENT 'it''s \\\\ x'"_s,
                 u"ADD INDEX `h` (`a`, `b` DESC) USING HASH"_s, u"ADD SPATIAL INDEX `s` (`g`)"_s});
    // A typed list is re-quoted (c becomes `c`), a doubled backtick and a prefix are kept, and the
    // backtick in the index name is doubled.
    QTest::newRow("typed_list_and_odd_names")
        << Indexes{} << Indexes{newIndex(u"a`b"_s, u"c,`d``e`(3)"_s)} << Names{} << Renames{}
        << adds({u"ADD INDEX `a``b` (`c`, `d``e`(3)) USING BTREE"_s});

    // Changing the kind cannot be done in place, so the index is dropped and added again with
    // USING BTREE.
    IndexDefinition kindChanged = asRow(fulltext);
    kindChanged.kind = u"NORMAL"_s;
    kindChanged.method = u"BTREE"_s;
    QTest::newRow("fulltext_made_normal")
        << Indexes{fulltext} << Indexes{kindChanged} << Names{} << Renames{}
        << adds({u"DROP INDEX `ft`"_s, u"ADD INDEX `ft` (`body`) USING BTREE"_s});
    IndexDefinition methodChanged = plain;
    methodChanged.method = u"HASH"_s;
    QTest::newRow("method_changed")
        << Indexes{plain} << Indexes{methodChanged} << Names{} << Renames{}
        << adds({u"DROP INDEX `i`"_s, u"ADD INDEX `i` (`a`) USING HASH"_s});

    // Blank field lists give no clause at all: the loaded index i is neither dropped nor re-added,
    // and the new row is skipped.
    IndexDefinition emptied = plain;
    emptied.fields = u"  "_s;
    QTest::newRow("empty_field_lists_add_nothing")
        << Indexes{plain} << Indexes{emptied, newIndex(u"idx_name"_s, QString())} << Names{}
        << Renames{} << DesignClauses{};
    // A new row using a dropped column gives nothing.
    QTest::newRow("new_row_on_dropped_column") << Indexes{} << Indexes{newIndex(u"n"_s, u"`a`"_s)}
                                               << Names{u"a"_s} << Renames{} << DesignClauses{};
}

void tst_ConstraintClauses::indexes()
{
    QFETCH(Indexes, loaded);
    QFETCH(Indexes, rows);
    QFETCH(Names, dropped);
    QFETCH(Renames, renames);
    QFETCH(DesignClauses, expected);
    QCOMPARE(indexClauses(loaded, rows, dropped, renames), expected);
}

void tst_ConstraintClauses::foreignKeys_data()
{
    QTest::addColumn<ForeignKeys>("loaded");
    QTest::addColumn<ForeignKeys>("rows");
    QTest::addColumn<Names>("dropped");
    QTest::addColumn<Renames>("renames");
    QTest::addColumn<DesignClauses>("expected");

    // The members run: server name, name, columns, referenced schema, table and columns, then ON
    // DELETE and ON UPDATE. The referenced columns are typed bare here, yet the loaded clause
    // quotes them.
    const ForeignKeyDefinition fk{u"fk"_s, u"fk"_s,  u"`a`, `b`"_s, u"db"_s,
                                  u"p"_s,  u"x,y"_s, u"RESTRICT"_s, u"NO ACTION"_s};
    const ForeignKeyDefinition other{u"fk2"_s, u"fk2"_s,      u"`c`"_s,     u"other db"_s,
                                     u"q"_s,   u"`or,der`"_s, u"CASCADE"_s, u"CASCADE"_s};
    const QString loadedFkClause = u"ADD CONSTRAINT `fk` FOREIGN KEY (`a`, `b`) REFERENCES "
                                   "`db`.`p` (`x`, `y`) ON DELETE RESTRICT ON UPDATE NO ACTION"_s;

    QTest::newRow("untouched") << ForeignKeys{fk, other} << ForeignKeys{fk, other} << Names{}
                               << Renames{} << DesignClauses{};
    ForeignKeyDefinition typedQuoted = fk;
    typedQuoted.refFields = u"`x`, `y`"_s;
    // Quoting the referenced columns is no change: x,y and `x`, `y` compare equal.
    QTest::newRow("referenced_columns_typed_quoted")
        << ForeignKeys{fk} << ForeignKeys{typedQuoted} << Names{} << Renames{} << DesignClauses{};

    // Any change to a foreign key puts its DROP in separateDrops. restores holds the ADD clause of
    // the loaded definition, restored names it, and adds holds the new clause.
    ForeignKeyDefinition cascade = fk;
    cascade.onDelete = u"CASCADE"_s;
    DesignClauses ruleChanged;
    ruleChanged.separateDrops = {u"DROP FOREIGN KEY `fk`"_s};
    ruleChanged.restores = {loadedFkClause};
    ruleChanged.restored = {u"the foreign key `fk`"_s};
    ruleChanged.adds = {u"ADD CONSTRAINT `fk` FOREIGN KEY (`a`, `b`) REFERENCES `db`.`p` (`x`, "
                        "`y`) ON DELETE CASCADE ON UPDATE NO ACTION"_s};
    QTest::newRow("rule_changed_drops_first")
        << ForeignKeys{fk} << ForeignKeys{cascade} << Names{} << Renames{} << ruleChanged;

    DesignClauses columnRenamed = ruleChanged;
    columnRenamed.adds = {u"ADD CONSTRAINT `fk` FOREIGN KEY (`alpha`, `b`) REFERENCES `db`.`p` "
                          "(`x`, `y`) ON DELETE RESTRICT ON UPDATE NO ACTION"_s};
    // A column rename takes the same path as a rule change, with the renamed column only in the
    // new clause.
    QTest::newRow("column_renamed") << ForeignKeys{fk} << ForeignKeys{fk} << Names{}
                                    << Renames{{u"a"_s, u"alpha"_s}} << columnRenamed;

    ForeignKeyDefinition schemaChanged = other;
    schemaChanged.refSchema = u"db"_s;
    DesignClauses otherSchema;
    otherSchema.separateDrops = {u"DROP FOREIGN KEY `fk2`"_s};
    otherSchema.restored = {u"the foreign key `fk2`"_s};
    // restores keeps the loaded referenced schema `other db`, while adds uses the new one.
    otherSchema.restores = {u"ADD CONSTRAINT `fk2` FOREIGN KEY (`c`) REFERENCES `other db`.`q` "
                            "(`or,der`) ON DELETE CASCADE ON UPDATE CASCADE"_s};
    otherSchema.adds = {u"ADD CONSTRAINT `fk2` FOREIGN KEY (`c`) REFERENCES `db`.`q` (`or,der`) "
                        "ON DELETE CASCADE ON UPDATE CASCADE"_s};
    QTest::newRow("referenced_schema_changed")
        << ForeignKeys{other} << ForeignKeys{schemaChanged} << Names{} << Renames{} << otherSchema;

    // Only fk uses b, and a dropped column gives a plain drop with no separate drop, restore or
    // re-add.
    QTest::newRow("dropped_column")
        << ForeignKeys{fk, other} << ForeignKeys{fk, other} << Names{u"b"_s} << Renames{}
        << drops({u"DROP FOREIGN KEY `fk`"_s});
    QTest::newRow("deleted_row") << ForeignKeys{fk, other} << ForeignKeys{other} << Names{}
                                 << Renames{} << drops({u"DROP FOREIGN KEY `fk`"_s});

    // Deleted and added again under the same name (the server compares without case).
    ForeignKeyDefinition again = cascade;
    again.serverName.clear();
    again.name = u"FK"_s;
    // The expected clauses match the rule change, except that the ADD uses the new spelling FK.
    DesignClauses replaced = ruleChanged;
    replaced.adds = {u"ADD CONSTRAINT `FK` FOREIGN KEY (`a`, `b`) REFERENCES `db`.`p` (`x`, `y`) "
                     "ON DELETE CASCADE ON UPDATE NO ACTION"_s};
    QTest::newRow("deleted_and_added_again")
        << ForeignKeys{fk} << ForeignKeys{again} << Names{} << Renames{} << replaced;

    // A new key: the referenced column order is an SQL reserved word and must be quoted in the
    // clause.
    const ForeignKeyDefinition reserved{QString(), u"fk_t_1"_s, u"o"_s,        u"db"_s,
                                        u"p"_s,    u"order"_s,  u"SET NULL"_s, u"RESTRICT"_s};
    QTest::newRow("new_key_quotes_referenced_columns")
        << ForeignKeys{} << ForeignKeys{reserved} << Names{} << Renames{}
        << adds({u"ADD CONSTRAINT `fk_t_1` FOREIGN KEY (`o`) REFERENCES `db`.`p` (`order`) ON "
                 "DELETE SET NULL ON UPDATE RESTRICT"_s});
}

void tst_ConstraintClauses::foreignKeys()
{
    QFETCH(ForeignKeys, loaded);
    QFETCH(ForeignKeys, rows);
    QFETCH(Names, dropped);
    QFETCH(Renames, renames);
    QFETCH(DesignClauses, expected);
    QCOMPARE(foreignKeyClauses(loaded, rows, dropped, renames), expected);
}

void tst_ConstraintClauses::checks_data()
{
    QTest::addColumn<Checks>("loaded");
    QTest::addColumn<Checks>("rows");
    QTest::addColumn<Names>("dropped");
    QTest::addColumn<Renames>("renames");
    QTest::addColumn<DesignClauses>("expected");

    // The members run: server name, name, expression, and a flag. In the rows below, a check with
    // the flag set never gives a clause, even when its column is renamed or dropped or its row is
    // deleted.
    const CheckDefinition price{u"c"_s, u"c"_s, u"`price` > 0"_s, false};
    const CheckDefinition q{u"a"_s, u"a"_s, u"`q` > 0"_s, false};
    const CheckDefinition column{u"qty"_s, u"qty"_s, u"`qty` > 0"_s, true};
    const Checks loaded{q, price, column};

    QTest::newRow("untouched") << loaded << loaded << Names{} << Renames{} << DesignClauses{};
    // The expression goes inside the parentheses as typed, with qty left unquoted.
    QTest::newRow("new_check") << Checks{}
                               << Checks{{QString(), u"chk_t_1"_s, u"qty >= 0"_s, false}} << Names{}
                               << Renames{}
                               << adds({u"ADD CONSTRAINT `chk_t_1` CHECK (qty >= 0)"_s});

    CheckDefinition renamed = q;
    renamed.name = u"b"_s;
    // A renamed check puts its DROP CONSTRAINT in drops and the ADD in adds, unlike an index
    // rename, which puts both in adds.
    DesignClauses renamedClauses = drops({u"DROP CONSTRAINT `a`"_s});
    renamedClauses.adds = {u"ADD CONSTRAINT `b` CHECK (`q` > 0)"_s};
    QTest::newRow("check_renamed")
        << Checks{q} << Checks{renamed} << Names{} << Renames{} << renamedClauses;

    DesignClauses columnRenamed = drops({u"DROP CONSTRAINT `c`"_s});
    columnRenamed.adds = {u"ADD CONSTRAINT `c` CHECK (`cost` > 0)"_s};
    // Only c is redone with `cost`; the qty rename touches only the flagged check, which gives
    // nothing.
    QTest::newRow("column_renamed")
        << loaded << loaded << Names{} << Renames{{u"price"_s, u"cost"_s}, {u"qty"_s, u"n"_s}}
        << columnRenamed;
    // Dropped names compare without case: PRICE matches `price`, so c is dropped, while the
    // flagged qty check gives no drop although its row is gone.
    QTest::newRow("dropped_column") << loaded << Checks{q, price} << Names{u"PRICE"_s, u"qty"_s}
                                    << Renames{} << drops({u"DROP CONSTRAINT `c`"_s});
    QTest::newRow("deleted_row") << loaded << Checks{price, column} << Names{} << Renames{}
                                 << drops({u"DROP CONSTRAINT `a`"_s});

    CheckDefinition cleared = price;
    cleared.expression.clear();
    // Clearing an expression gives neither a drop nor an add, and a new row with no expression is
    // skipped.
    QTest::newRow("empty_expressions_add_nothing")
        << Checks{price} << Checks{cleared, {QString(), u"chk_t_2"_s, QString(), false}} << Names{}
        << Renames{} << DesignClauses{};
    // A new check using a dropped column gives nothing.
    QTest::newRow("new_row_on_dropped_column")
        << Checks{} << Checks{{QString(), u"n"_s, u"`a` > 1"_s, false}} << Names{u"a"_s}
        << Renames{} << DesignClauses{};
}

void tst_ConstraintClauses::checks()
{
    QFETCH(Checks, loaded);
    QFETCH(Checks, rows);
    QFETCH(Names, dropped);
    QFETCH(Renames, renames);
    QFETCH(DesignClauses, expected);
    QCOMPARE(checkClauses(loaded, rows, dropped, renames), expected);
}

// The expected name is chk_<table>_N, with N one above the highest taken number, compared without
// case. Gaps are not filled, and names of another form such as x are ignored.
void tst_ConstraintClauses::newCheckNames_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QStringList{} << u"chk_t_1"_s;
    QTest::newRow("taken_ignoring_case") << QStringList{u"CHK_T_3"_s, u"x"_s} << u"chk_t_4"_s;
    QTest::newRow("gap_skipped") << QStringList{u"chk_t_1"_s, u"chk_t_2"_s, u"chk_t_4"_s}
                                 << u"chk_t_5"_s;
}

void tst_ConstraintClauses::newCheckNames()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, name);
    // The table name t becomes the middle part of every expected name.
    QCOMPARE(nextCheckName(u"t"_s, taken), name);
}

QTEST_APPLESS_MAIN(tst_ConstraintClauses)
#include "tst_ConstraintClauses.moc"
