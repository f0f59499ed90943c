/*
 * Tests the helpers behind the table diagram's load: quoting table names into the body of an SQL
 * IN list, building the columns and foreign-key statements, capping the table list, and the
 * builder that turns result rows into a layout model. The model tests feed DiagramModelBuilder as
 * a fetch would: every column row, then every foreign-key row, then takeModel. They check which
 * columns get primary-key and foreign-key marks, which relations are kept and in what order, the
 * caps on columns per table and on relations, and what remains when one statement's rows are
 * dropped.
 */
#include "TableDiagramLoad.h"

#include "DiagramModelBuilder.h"

#include <QTest>

#include <array>

using namespace TableDiagramLoad;

namespace {

// A row of either statement, its four cells as the server sends them (NULL as a null array).
using Row = std::array<QByteArray, 4>;

// Every column row built here has the type text "int(11)"; the key cell defaults to empty, so such
// a column has no key of its own.
Row columnRow(const QByteArray &table, const QByteArray &column, const QByteArray &key = {})
{
    return {table, column, "int(11)", key};
}

// Fed as the fetch feeds them: the columns statement first.
LayoutModel buildModel(const QList<QString> &tables, const QList<Row> &columnRows,
                       const QList<Row> &foreignKeyRows)
{
    // The builder is seeded with the listed tables, and only they appear in the model's tables and
    // columnsByTable, even where no row names them.
    DiagramModelBuilder builder(tables);
    for (const Row &row : columnRows)
        builder.addColumnRow(row[0], row[1], row[2], row[3]);
    // The foreign-key rows come after all column rows, so the columns they mark have already been
    // added.
    for (const Row &row : foreignKeyRows)
        builder.addForeignKeyRow(row[0], row[1], row[2], row[3]);
    return builder.takeModel();
}

// Zero-padded to two digits: i = 7 gives "t07", and with a count of 61 the last name is "t60".
QList<QString> numberedTables(int count)
{
    QList<QString> names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')));
    return names;
}

// Finds a column by exact name in the model; for an unknown table or column it returns a
// default-constructed DiagramColumnInfo.
DiagramColumnInfo columnOf(const LayoutModel &model, const QString &table, const QString &name)
{
    for (const DiagramColumnInfo &column : model.columnsByTable.value(table)) {
        if (column.name == name)
            return column;
    }
    return {};
}

} // namespace

class tst_TableDiagramLoad : public QObject
{
    Q_OBJECT

private slots:
    void inList_data();
    void inList();
    void statementsFillBothPlaceholdersInOnePass();
    void capsTheTableList();
    void modelMarksKeys();
    void modelCapsColumnsAndRelations();
    void modelRejectsIncompleteRelations();
    void modelSurvivesFailedStatements();
};

// Each row pairs the names with the expected text between the parentheses of IN (...): an empty
// list gives an empty string, and a single quote inside a name is doubled.
void tst_TableDiagramLoad::inList_data()
{
    QTest::addColumn<QList<QString>>("names");
    QTest::addColumn<QString>("body");
    QTest::newRow("empty") << QList<QString>() << QString();
    QTest::newRow("plain") << QList<QString>{"a", "b"} << QStringLiteral("'a','b'");
    QTest::newRow("quote") << QList<QString>{"o'neil", "plain"}
                           << QStringLiteral("'o''neil','plain'");
    // A backslash before the quote must not close the literal early, whatever the sql_mode:
    // such a name goes as hexadecimal text.
    QTest::newRow("backslash_quote")
        << QList<QString>{QStringLiteral("x\\'; DROP TABLE victim; #")}
        << QStringLiteral("_utf8mb4 X'785C273B2044524F50205441424C452076696374696D3B2023'");
    // A backtick inside a single-quoted literal needs no escape, so the name passes through
    // unchanged.
    QTest::newRow("backtick") << QList<QString>{"we`ird"} << QStringLiteral("'we`ird'");
}

void tst_TableDiagramLoad::inList()
{
    QFETCH(QList<QString>, names);
    QFETCH(QString, body);
    QCOMPARE(sqlInTableList(names), body);
}

void tst_TableDiagramLoad::statementsFillBothPlaceholdersInOnePass()
{
    // The schema name holds "%2" and a quote: the expected text keeps "%2" literally and doubles
    // the quote, so the table list must not be substituted into a "%2" that came from the schema.
    const QString columns = columnsSql(QStringLiteral("s%2'"), QStringLiteral("'a'"));
    QCOMPARE(columns, QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, COLUMN_KEY FROM "
                                     "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = 's%2''' AND "
                                     "TABLE_NAME IN ('a') ORDER BY TABLE_NAME, ORDINAL_POSITION"));
    const QString keys = foreignKeysSql(QStringLiteral("s%2"), QStringLiteral("'a'"));
    QVERIFY(keys.contains(QLatin1String("TABLE_SCHEMA = 's%2' AND TABLE_NAME IN ('a')")));
    // The foreign-key statement only reaches referenced tables in the same schema as the
    // referencing table.
    QVERIFY(keys.contains(QLatin1String("REFERENCED_TABLE_SCHEMA = TABLE_SCHEMA")));
}

void tst_TableDiagramLoad::capsTheTableList()
{
    // With 61 names only the first 60 are kept, so "t60" never reaches the IN list; a list of
    // three, under the cap, comes back unchanged.
    const QList<QString> all = numberedTables(61);
    const QList<QString> capped = cappedTableList(all);
    QCOMPARE(capped, all.mid(0, 60));
    QVERIFY(!sqlInTableList(capped).contains(QLatin1String("t60")));
    QCOMPARE(cappedTableList(all.mid(0, 3)), all.mid(0, 3));
}

void tst_TableDiagramLoad::modelMarksKeys()
{
    // The rows cover an upper-case PRI, a MUL, a lower-case "pri" that gives no primary-key mark,
    // a table that is not listed, a table differing only in case, and non-ASCII names.
    const QList<Row> columns{
        columnRow("orders", "id", "PRI"),
        {"orders", "customer_id", "int(10) unsigned", "MUL"},
        columnRow("order_items", "order_id", "PRI"),
        columnRow("order_items", "product_id", "PRI"),
        columnRow("lower", "id", "pri"),
        columnRow("not_listed", "id", "PRI"),
        columnRow("Orders", "id", "PRI"), // names match case-sensitively
        columnRow("bestellung", "stück", "PRI"),
    };
    const QList<Row> foreignKeys{
        {"order_items", "order_id", "orders", "id"},
        {"orders", "customer_id", "customers", "id"}, // referenced table beyond the cap
        // A composite key gives one relation per column pair.
        {"pair", "a", "orders", "id"},
        {"pair", "b", "orders", "customer_id"},
        {"bestellung", "stück", "order_items", "größe"},
    };
    // "dropped_meanwhile" gets no column rows and "customers" is referenced but not listed; "pair"
    // has foreign-key rows but no column rows.
    const QList<QString> tables{"orders", "order_items",       "lower",
                                "pair",   "dropped_meanwhile", QStringLiteral("bestellung")};
    const LayoutModel model = buildModel(tables, columns, foreignKeys);

    QCOMPARE(model.tables, tables);
    // One entry per listed table; the rows of "not_listed" and "Orders" add none.
    QCOMPARE(model.columnsByTable.size(), tables.size());
    QVERIFY(model.columnsByTable.value("dropped_meanwhile").isEmpty());
    // customer_id keeps its own type text and carries the foreign-key mark, though its relation to
    // customers, which is not listed, is missing from relations below.
    QCOMPARE(model.columnsByTable.value("orders"),
             (QList<DiagramColumnInfo>{{"id", "int(11)", true, false},
                                       {"customer_id", "int(10) unsigned", false, true}}));
    const DiagramColumnInfo both = columnOf(model, "order_items", "order_id");
    QVERIFY(both.isPrimaryKey && both.isForeignKey);
    QVERIFY(!columnOf(model, "lower", "id").isPrimaryKey);
    QVERIFY(columnOf(model, "bestellung", QStringLiteral("stück")).isForeignKey);
    // Relations keep the order of their rows, and the composite key of "pair" gives two of them.
    QCOMPARE(model.relations, (QList<DiagramRelation>{{"order_items", "order_id", "orders", "id"},
                                                      {"pair", "a", "orders", "id"},
                                                      {"pair", "b", "orders", "customer_id"},
                                                      {"bestellung", QStringLiteral("stück"),
                                                       "order_items", QStringLiteral("größe")}}));
}

void tst_TableDiagramLoad::modelCapsColumnsAndRelations()
{
    QList<Row> columns;
    QList<Row> foreignKeys;
    for (int i = 0; i < 55; ++i)
        columns.append(columnRow("wide", "c" + QByteArray::number(i)));
    for (int i = 0; i < 450; ++i) {
        const QByteArray column = "f" + QByteArray::number(i);
        columns.append(columnRow("child", column));
        foreignKeys.append({"child", column, "wide", "c0"});
    }
    const LayoutModel model = buildModel({"wide", "child"}, columns, foreignKeys);

    const QList<DiagramColumnInfo> wide = model.columnsByTable.value("wide");
    // Of 55 columns of "wide" only the first 50, c0 to c49, are kept.
    QCOMPARE(wide.size(), 50);
    QCOMPARE(wide.first().name, QStringLiteral("c0"));
    QCOMPARE(wide.last().name, QStringLiteral("c49"));
    // Of 450 foreign-key rows only the first 400 become relations, the last being f399.
    QCOMPARE(model.relations.size(), 400);
    QCOMPARE(model.relations.last().column, QStringLiteral("f399"));
    // The child's first 50 columns all carry the mark; rows past the relation cap count too.
    const QList<DiagramColumnInfo> child = model.columnsByTable.value("child");
    QVERIFY(std::all_of(child.cbegin(), child.cend(),
                        [](const DiagramColumnInfo &column) { return column.isForeignKey; }));
    // Here the only column row is f449, the 450th foreign-key row, far past the relation cap, and
    // its column is still marked.
    const LayoutModel late =
        buildModel({"wide", "child"}, {columnRow("child", "f449")}, foreignKeys);
    QVERIFY(late.columnsByTable["child"].first().isForeignKey);
}

void tst_TableDiagramLoad::modelRejectsIncompleteRelations()
{
    // A relation needs both a referenced table and a referenced column; a NULL or empty one drops
    // that row's relation.
    const QList<Row> foreignKeys{
        {"a", "x", "b", QByteArray()},  // NULL referenced column
        {"a", "y", "b", ""},            // empty referenced column
        {"a", "z", QByteArray(), "id"}, // NULL referenced table
        {"a", "self_id", "a", "id"},    // a self-reference is a relation like any other
    };
    const LayoutModel model =
        buildModel({"a", "b"}, {columnRow("a", "x"), columnRow("a", "w")}, foreignKeys);
    QCOMPARE(model.relations, (QList<DiagramRelation>{{"a", "self_id", "a", "id"}}));
    // x keeps its mark though its relation was rejected; w has no foreign-key row at all.
    QVERIFY(columnOf(model, "a", "x").isForeignKey);
    QVERIFY(!columnOf(model, "a", "w").isForeignKey);
}

void tst_TableDiagramLoad::modelSurvivesFailedStatements()
{
    // The columns statement broke off after a row: its rows go, the arrows stay.
    DiagramModelBuilder builder({"a", "b"});
    builder.addColumnRow("a", "b_id", "int(11)", "");
    // Discards the column rows added so far; the listed tables keep their entries, and foreign-key
    // rows added afterwards still give relations.
    builder.dropColumnRows();
    builder.addForeignKeyRow("a", "b_id", "b", "id");
    const LayoutModel model = builder.takeModel();
    QVERIFY(model.columnsByTable.value("a").isEmpty());
    QVERIFY(model.columnsByTable.contains("b"));
    QCOMPARE(model.relations.size(), 1);

    // The foreign-key statement broke off: neither arrows nor marks.
    DiagramModelBuilder keysFailed({"a", "b"});
    keysFailed.addColumnRow("a", "b_id", "int(11)", "");
    keysFailed.addForeignKeyRow("a", "b_id", "b", "id");
    // Discards the relations and the marks the foreign-key rows had set, leaving the columns
    // themselves.
    keysFailed.dropForeignKeyRows();
    const LayoutModel columnsOnly = keysFailed.takeModel();
    QVERIFY(columnsOnly.relations.isEmpty());
    QVERIFY(!columnOf(columnsOnly, "a", "b_id").isForeignKey);

    // With no rows at all the model still lists its tables and has no relations.
    const LayoutModel nothing = buildModel({"a"}, {}, {});
    QCOMPARE(nothing.tables, QList<QString>{"a"});
    QVERIFY(nothing.relations.isEmpty());
}

QTEST_APPLESS_MAIN(tst_TableDiagramLoad)
#include "tst_TableDiagramLoad.moc"
