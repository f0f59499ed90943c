/*
 * Checks the plain functions of TableDiagramLoad, with no server and no QApplication: they turn
 * table names into the two INFORMATION_SCHEMA statements and turn the results back into a
 * LayoutModel. sqlInTableList quotes names into an IN list, columnsSql and foreignKeysSql splice a
 * schema name and that list into fixed statements, and cappedTableList limits how many tables are
 * requested. buildLayoutModel joins column rows with foreign-key rows into per-table columns with
 * key flags, plus relations between listed tables. The model tests feed hand-built QueryResultPair
 * rows, including malformed, failed and over-long results.
 */
#include "TableDiagramLoad.h"

#include <QTest>

using namespace TableDiagramLoad;

namespace {

QList<QVariant> row(std::initializer_list<QVariant> cells)
{
    return QList<QVariant>(cells);
}

// A column-statement row in the order the model reads it: table, column, type, key; the default
// empty key leaves the column without the primary-key mark.
QList<QVariant> columnRow(const QString &table, const QString &column, const QString &key = {})
{
    return row({table, column, QStringLiteral("int(11)"), key});
}

// A foreign-key row: referencing table and column, then referenced table and column; the last two
// are QVariant so that tests can pass NULL.
QList<QVariant> fkRow(const QString &table, const QString &column, const QVariant &referencedTable,
                      const QVariant &referencedColumn)
{
    return row({table, column, referencedTable, referencedColumn});
}

// Zero-padded names t00, t01 and on, so string order matches numeric order and t60 is the 61st
// name.
QList<QString> numberedTables(int count)
{
    QList<QString> names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')));
    return names;
}

// Looks a column up by exact name; a missing table or column yields a default-constructed
// DiagramColumnInfo.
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

void tst_TableDiagramLoad::inList_data()
{
    QTest::addColumn<QList<QString>>("names");
    QTest::addColumn<QString>("body");
    // Names are single-quoted and joined by commas with no spaces; an empty list gives an empty
    // string, and a quote inside a name is doubled.
    QTest::newRow("empty") << QList<QString>() << QString();
    QTest::newRow("plain") << QList<QString>{"a", "b"} << QStringLiteral("'a','b'");
    QTest::newRow("quote") << QList<QString>{"o'neil", "plain"}
                           << QStringLiteral("'o''neil','plain'");
    // A backslash before the quote must not close the literal early, whatever the sql_mode:
    // such a name goes as hexadecimal text.
    QTest::newRow("backslash_quote")
        << QList<QString>{QStringLiteral("x\\'; DROP TABLE victim; #")}
        << QStringLiteral("_utf8mb4 X'785C273B2044524F50205441424C452076696374696D3B2023'");
    // A backtick needs no escaping inside a single-quoted literal, so it passes through unchanged.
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
    // The schema s%2' holds both a literal %2 and a quote: the quote is doubled, and the %2 is
    // kept instead of being replaced by the IN list, which holds only if both placeholders are
    // filled in a single pass.
    const QString columns = columnsSql(QStringLiteral("s%2'"), QStringLiteral("'a'"));
    QCOMPARE(columns, QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, COLUMN_KEY FROM "
                                     "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = 's%2''' AND "
                                     "TABLE_NAME IN ('a') ORDER BY TABLE_NAME, ORDINAL_POSITION"));
    const QString keys = foreignKeysSql(QStringLiteral("s%2"), QStringLiteral("'a'"));
    QVERIFY(keys.contains(QLatin1String("TABLE_SCHEMA = 's%2' AND TABLE_NAME IN ('a')")));
    // Foreign keys are limited to references that stay within the same schema.
    QVERIFY(keys.contains(QLatin1String("REFERENCED_TABLE_SCHEMA = TABLE_SCHEMA")));
}

void tst_TableDiagramLoad::capsTheTableList()
{
    // Sixty-one names against a cap of 60: the first 60 stay in order and t60, the 61st, is absent
    // from the IN list; a list under the cap comes back unchanged.
    const QList<QString> all = numberedTables(61);
    const QList<QString> capped = cappedTableList(all);
    QCOMPARE(capped, all.mid(0, 60));
    QVERIFY(!sqlInTableList(capped).contains(QLatin1String("t60")));
    QCOMPARE(cappedTableList(all.mid(0, 3)), all.mid(0, 3));
}

void tst_TableDiagramLoad::modelMarksKeys()
{
    QueryResultPair pair;
    // Column rows cover a primary key, a MUL key with a non-default type, a two-column primary
    // key, a lower-case pri, a table outside the list and a two-cell row too short to read.
    pair.columns.rows = {
        columnRow("orders", "id", "PRI"),
        row({"orders", "customer_id", "int(10) unsigned", "MUL"}),
        columnRow("order_items", "order_id", "PRI"),
        columnRow("order_items", "product_id", "PRI"),
        columnRow("lower", "id", "pri"),
        columnRow("not_listed", "id", "PRI"),
        row({"orders", "short"}),
    };
    pair.foreignKeys.rows = {
        fkRow("order_items", "order_id", "orders", "id"),
        fkRow("orders", "customer_id", "customers", "id"), // referenced table beyond the cap
        // A composite key gives one relation per column pair.
        fkRow("pair", "a", "orders", "id"),
        fkRow("pair", "b", "orders", "customer_id"),
    };
    // dropped_meanwhile is listed but has no rows, as with a table removed between listing and
    // loading.
    const QList<QString> tables{"orders", "order_items", "lower", "pair", "dropped_meanwhile"};
    const LayoutModel model = buildLayoutModel(pair, tables);

    QCOMPARE(model.tables, tables);
    // Exactly one entry per listed table: not_listed is left out and dropped_meanwhile gets an
    // empty list.
    QCOMPARE(model.columnsByTable.size(), tables.size());
    QVERIFY(model.columnsByTable.value("dropped_meanwhile").isEmpty());
    // customer_id carries the foreign-key mark from its foreign-key row even though the relation
    // to customers is dropped, and the short orders row added no column.
    QCOMPARE(model.columnsByTable.value("orders"),
             (QList<DiagramColumnInfo>{{"id", "int(11)", true, false},
                                       {"customer_id", "int(10) unsigned", false, true}}));
    const DiagramColumnInfo both = columnOf(model, "order_items", "order_id");
    QVERIFY(both.isPrimaryKey && both.isForeignKey);
    // The key column is compared case-sensitively, so pri does not mark a primary key.
    QVERIFY(!columnOf(model, "lower", "id").isPrimaryKey);
    // Relations keep the order of the foreign-key rows and need both ends listed; pair has no
    // column rows, yet its relations stand.
    QCOMPARE(model.relations, (QList<DiagramRelation>{{"order_items", "order_id", "orders", "id"},
                                                      {"pair", "a", "orders", "id"},
                                                      {"pair", "b", "orders", "customer_id"}}));
}

void tst_TableDiagramLoad::modelCapsColumnsAndRelations()
{
    QueryResultPair pair;
    // Fifty-five columns for one table against a per-table cap of 50, and 450 foreign-key columns
    // against a relation cap of 400.
    for (int i = 0; i < 55; ++i)
        pair.columns.rows.append(columnRow("wide", QStringLiteral("c%1").arg(i)));
    for (int i = 0; i < 450; ++i) {
        const QString column = QStringLiteral("f%1").arg(i);
        pair.columns.rows.append(columnRow("child", column));
        pair.foreignKeys.rows.append(fkRow("child", column, "wide", "c0"));
    }
    const LayoutModel model = buildLayoutModel(pair, {"wide", "child"});

    const QList<DiagramColumnInfo> wide = model.columnsByTable.value("wide");
    QCOMPARE(wide.size(), 50);
    QCOMPARE(wide.first().name, QStringLiteral("c0"));
    QCOMPARE(wide.last().name, QStringLiteral("c49"));
    QCOMPARE(model.relations.size(), 400);
    // The first 400 relations are kept, so the last one is f399.
    QCOMPARE(model.relations.last().column, QStringLiteral("f399"));
    // The child's first 50 columns all carry the mark; rows past the relation cap count too.
    const QList<DiagramColumnInfo> child = model.columnsByTable.value("child");
    QVERIFY(std::all_of(child.cbegin(), child.cend(),
                        [](const DiagramColumnInfo &column) { return column.isForeignKey; }));
    // Here the only column row is f449, whose foreign-key row lies past the relation cap; it is
    // still marked, so marking reads foreign-key rows beyond the cap.
    QueryResultPair late;
    late.columns.rows = {columnRow("child", "f449")};
    late.foreignKeys.rows = pair.foreignKeys.rows;
    QVERIFY(buildLayoutModel(late, {"wide", "child"}).columnsByTable["child"].first().isForeignKey);
}

void tst_TableDiagramLoad::modelRejectsIncompleteRelations()
{
    QueryResultPair pair;
    pair.foreignKeys.rows = {
        fkRow("a", "x", "b", QVariant()),  // NULL referenced column
        fkRow("a", "y", "b", QString()),   // empty referenced column
        fkRow("a", "z", QVariant(), "id"), // NULL referenced table
        fkRow("a", "self_id", "a", "id"),  // a self-reference is a relation like any other
        row({"a", "w", "b"}),              // short row
    };
    pair.columns.rows = {columnRow("a", "x"), columnRow("a", "w")};
    const LayoutModel model = buildLayoutModel(pair, {"a", "b"});
    // Only the complete self-reference becomes a relation; each row missing a referenced table or
    // column is dropped.
    QCOMPARE(model.relations, (QList<DiagramRelation>{{"a", "self_id", "a", "id"}}));
    // x is still marked from its incomplete row, while w's three-cell row is too short to mark
    // anything.
    QVERIFY(columnOf(model, "a", "x").isForeignKey);
    QVERIFY(!columnOf(model, "a", "w").isForeignKey);
}

void tst_TableDiagramLoad::modelSurvivesFailedStatements()
{
    QueryResultPair pair;
    // A failed column statement leaves the listed tables with empty column lists, but they keep
    // their entries and the foreign-key rows still make relations.
    pair.columns.error = QStringLiteral("Table 'x' doesn't exist");
    pair.foreignKeys.rows = {fkRow("a", "b_id", "b", "id")};
    const LayoutModel model = buildLayoutModel(pair, {"a", "b"});
    QVERIFY(model.columnsByTable.value("a").isEmpty());
    QVERIFY(model.columnsByTable.contains("b"));
    QCOMPARE(model.relations.size(), 1);

    // With both results empty, the model still lists the requested tables and has no relations.
    const LayoutModel nothing = buildLayoutModel(QueryResultPair(), {"a"});
    QCOMPARE(nothing.tables, QList<QString>{"a"});
    QVERIFY(nothing.relations.isEmpty());
}

// No QApplication is created, since these tests call only plain functions.
QTEST_APPLESS_MAIN(tst_TableDiagramLoad)
#include "tst_TableDiagramLoad.moc"
