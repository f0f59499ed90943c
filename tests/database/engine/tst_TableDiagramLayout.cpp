/*
 * Checks the pure functions of TableDiagramLayout and the layout they produce together.
 * assignLayers gives each table a layer from its references, and layerForTable reads that layer
 * back. chooseGridColumns arranges each layer's boxes in a grid whose shape follows targetAspect
 * of the viewport. computeLayout places the layers left to right, with box heights from
 * estimateTableHeight. The expected positions are exact numbers traced from the shown cases, and
 * verifyNoOverlap checks that no boxes overlap and that each stays within the scene margin.
 */
#include "TableDiagramLayout.h"

#include <QRandomGenerator>
#include <QTest>

using namespace TableDiagramLayout;

namespace {

using Columns = QHash<QString, QList<DiagramColumnInfo>>;

// The column lists of the named tables, `count` plain columns each.
Columns columnsOf(const QList<QString> &tables, int count)
{
    // Column 0 of each table has its third field set and no other column does; the tests depend
    // only on how many columns there are.
    Columns columns;
    for (const QString &table : tables) {
        for (int i = 0; i < count; ++i)
            columns[table].append(
                {QStringLiteral("c%1").arg(i), QStringLiteral("int"), i == 0, false});
    }
    return columns;
}

// Builds a reference from table to referencedTable through a column named after the referenced
// table with "_id" added.
DiagramRelation ref(const QString &table, const QString &referencedTable)
{
    return {table, referencedTable + QStringLiteral("_id"), referencedTable, QStringLiteral("id")};
}

const QSizeF kWideViewport(1200, 800);

// Indexes boxes by name; a duplicate name keeps only its last box.
QHash<QString, PlacedTable> byName(const Layout &layout)
{
    QHash<QString, PlacedTable> boxes;
    for (const PlacedTable &box : layout.boxes)
        boxes.insert(box.name, box);
    return boxes;
}

QList<QString> namesInOrder(const Layout &layout)
{
    QList<QString> names;
    for (const PlacedTable &box : layout.boxes)
        names.append(box.name);
    return names;
}

// No two boxes overlap and every box lies inside the scene rectangle with its margin.
void verifyNoOverlap(const Layout &layout)
{
    for (qsizetype i = 0; i < layout.boxes.size(); ++i) {
        const PlacedTable &a = layout.boxes.at(i);
        const QRectF ra(a.position, QSizeF(kNodeWidth, a.height));
        QVERIFY2(layout.sceneRect.adjusted(kMargin, kMargin, -kMargin, -kMargin).contains(ra),
                 qPrintable(a.name));
        for (qsizetype j = i + 1; j < layout.boxes.size(); ++j) {
            const PlacedTable &b = layout.boxes.at(j);
            const QRectF rb(b.position, QSizeF(kNodeWidth, b.height));
            QVERIFY2(!ra.intersects(rb), qPrintable(a.name + QStringLiteral(" / ") + b.name));
        }
    }
}

} // namespace

class tst_TableDiagramLayout : public QObject
{
    Q_OBJECT

private slots:
    void tableHeight();
    void targetAspect_data();
    void targetAspect();
    void workedExample();
    void gridColumnsOfSmallLayers();
    void chainOfReferences();
    void layers_data();
    void layers();
    void cyclesAndSelfReferencesDoNotOverlap();
    void unrelatedTablesFormOneSortedGrid();
    void largeModelStaysDisjointAndOrdered();
};

void tst_TableDiagramLayout::tableHeight()
{
    // The expected heights fit 48 plus 18 for each column beyond the first: 3 columns give 48 + 36
    // = 84 and 50 columns give 48 + 882 = 930, while 0 columns get the 48 of one.
    QCOMPARE(estimateTableHeight(0), 48.0);
    QCOMPARE(estimateTableHeight(1), 48.0);
    QCOMPARE(estimateTableHeight(3), 84.0);
    QCOMPARE(estimateTableHeight(50), 930.0);
}

void tst_TableDiagramLayout::targetAspect_data()
{
    QTest::addColumn<QSizeF>("viewport");
    QTest::addColumn<double>("aspect");
    // An empty viewport, 80 by 600 and 600 by 80 all fall back to 1.55, while 81 by 81 already
    // uses its own ratio of 1.0 and 1200 by 800 gives 1.5.
    QTest::newRow("empty") << QSizeF() << 1.55;
    QTest::newRow("narrow") << QSizeF(80, 600) << 1.55;
    QTest::newRow("low") << QSizeF(600, 80) << 1.55;
    QTest::newRow("just_large_enough") << QSizeF(81, 81) << 1.0;
    QTest::newRow("wide") << QSizeF(1200, 800) << 1.5;
}

void tst_TableDiagramLayout::targetAspect()
{
    QFETCH(QSizeF, viewport);
    QFETCH(double, aspect);
    QCOMPARE(TableDiagramLayout::targetAspect(viewport), aspect);
}

// Four boxes of three columns with the default aspect cost 1410.13, 1045.53, 2279.53 and
// 10253.66 for one to four grid columns: two columns win.
void tst_TableDiagramLayout::workedExample()
{
    const QList<double> heights(4, 84.0);
    QCOMPARE(chooseGridColumns(4, heights, 1.55), 2);

    // As the first layer: boxes at x 32 and 284, y 32 and 136; the next layer starts at 560.
    const QList<QString> four{"a", "b", "c", "d", "z"};
    QList<DiagramRelation> toFirst;
    for (const QString &parent : QList<QString>{"a", "b", "c", "d"})
        toFirst.append(ref("z", parent));
    // A 50 by 50 viewport falls back to the default aspect of 1.55, the same aspect for which the
    // four boxes choose two grid columns.
    const Layout first = computeLayout(four, columnsOf(four, 3), toFirst, QSizeF(50, 50));
    const QHash<QString, PlacedTable> placed = byName(first);
    QCOMPARE(placed["a"].position, QPointF(32, 32));
    QCOMPARE(placed["b"].position, QPointF(284, 32));
    // The rows are 104 apart, which is the box height of 84 plus 20.
    QCOMPARE(placed["c"].position, QPointF(32, 136));
    QCOMPARE(placed["d"].position, QPointF(284, 136));
    QCOMPARE(placed["z"].position, QPointF(560, 32));
}

void tst_TableDiagramLayout::gridColumnsOfSmallLayers()
{
    // One box always takes one column, even at an extreme aspect, and zero boxes still yield 1
    // instead of 0.
    QCOMPARE(chooseGridColumns(1, {930}, 0.01), 1);
    QCOMPARE(chooseGridColumns(0, {}, 1.55), 1);
    // A tall viewport stacks the boxes.
    QCOMPARE(chooseGridColumns(6, QList<double>(6, 48.0), 0.1), 1);
}

void tst_TableDiagramLayout::chainOfReferences()
{
    const QList<QString> tables{"c", "b", "a"};
    const Layout layout =
        computeLayout(tables, columnsOf(tables, 2), {ref("c", "b"), ref("b", "a")}, kWideViewport);
    // The boxes are listed by layer and not in input order: a references nothing, b references a
    // and c references b.
    QCOMPARE(namesInOrder(layout), (QList<QString>{"a", "b", "c"}));
    const QHash<QString, PlacedTable> boxes = byName(layout);
    QCOMPARE(boxes["a"].position, QPointF(32, 32));
    QCOMPARE(boxes["b"].position, QPointF(308, 32));
    QCOMPARE(boxes["c"].position, QPointF(584, 32));
    // 66 is estimateTableHeight(2), and the scene height adds 32 above the box and 64 below it.
    QCOMPARE(layout.sceneRect, QRectF(0, 0, 892, 32 + 66 + 32 + 32));
}

void tst_TableDiagramLayout::layers_data()
{
    QTest::addColumn<QList<QString>>("tables");
    QTest::addColumn<QList<DiagramRelation>>("relations");
    // Layers are read back through layerForTable, which the layers slot also calls for a table
    // that was never assigned.
    QTest::addColumn<QList<int>>("expected"); // layer of each table, in list order

    QTest::newRow("no_relations") << QList<QString>{"a", "b"} << QList<DiagramRelation>()
                                  << QList<int>{0, 0};
    QTest::newRow("self_reference")
        << QList<QString>{"a"} << QList<DiagramRelation>{ref("a", "a")} << QList<int>{0};
    // c is layer 0; x and y reference each other, so they get no layer from the walk and take the
    // next layers in list order.
    QTest::newRow("cycle_after_independent")
        << QList<QString>{"x", "y", "c"} << QList<DiagramRelation>{ref("x", "y"), ref("y", "x")}
        << QList<int>{1, 2, 0};
    QTest::newRow("behind_a_cycle")
        << QList<QString>{"w", "x", "y", "c"}
        << QList<DiagramRelation>{ref("w", "x"), ref("x", "y"), ref("y", "x"), ref("w", "c")}
        // c is layer 0 and gives w a recorded layer 1, so the leftovers start at 2.
        << QList<int>{2, 3, 4, 0};
    // When every table is in the cycle there is no layer 0 from the walk, and the leftovers number
    // from 0.
    QTest::newRow("everything_in_a_cycle")
        << QList<QString>{"x", "y"} << QList<DiagramRelation>{ref("x", "y"), ref("y", "x")}
        << QList<int>{0, 1};
    // d references both a and c; c is layer 2 through b, so d takes layer 3 from the longest path
    // instead of layer 1 from a.
    QTest::newRow("longest_path") << QList<QString>{"d", "a", "b", "c"}
                                  << QList<DiagramRelation>{ref("b", "a"), ref("c", "b"),
                                                            ref("d", "a"), ref("d", "c")}
                                  << QList<int>{3, 0, 1, 2};
    // Five copies of one reference give the same layer as one copy would.
    QTest::newRow("five_relations_count_once")
        << QList<QString>{"a", "b"} << QList<DiagramRelation>(5, ref("b", "a")) << QList<int>{0, 1};
    // A reference to a table outside the list neither moves the table nor adds a layer.
    QTest::newRow("unlisted_tables_ignored")
        << QList<QString>{"a"} << QList<DiagramRelation>{ref("a", "gone")} << QList<int>{0};
}

void tst_TableDiagramLayout::layers()
{
    QFETCH(QList<QString>, tables);
    QFETCH(QList<DiagramRelation>, relations);
    QFETCH(QList<int>, expected);
    const QHash<QString, int> assigned = assignLayers(tables, relations);
    QList<int> actual;
    for (const QString &table : tables)
        actual.append(layerForTable(table, assigned));
    QCOMPARE(actual, expected);
    // A table missing from the result defaults to layer 0.
    QCOMPARE(layerForTable("unknown", assigned), 0);
}

void tst_TableDiagramLayout::cyclesAndSelfReferencesDoNotOverlap()
{
    const QList<QString> tables{"x", "y", "c", "self", "w"};
    const QList<DiagramRelation> relations{ref("x", "y"), ref("y", "x"), ref("self", "self"),
                                           ref("w", "x")};
    // Four tables reference others here; only c references nothing, and self references only
    // itself.
    const Layout layout = computeLayout(tables, columnsOf(tables, 4), relations, kWideViewport);
    QCOMPARE(layout.boxes.size(), tables.size());
    verifyNoOverlap(layout);
    // Independent tables share the first grid; each leftover gets a column of its own.
    const QHash<QString, PlacedTable> boxes = byName(layout);
    QCOMPARE(boxes["c"].layer, 0);
    QCOMPARE(boxes["self"].layer, 0);
    QVERIFY(boxes["x"].position.x() < boxes["y"].position.x());
    QVERIFY(boxes["y"].position.x() < boxes["w"].position.x());
}

void tst_TableDiagramLayout::unrelatedTablesFormOneSortedGrid()
{
    // Users and users differ in case alone: both are placed, in list order.
    const QList<QString> tables{"orders", "Users", "users", "Accounts", "empty"};
    Columns columns = columnsOf(tables, 3);
    columns.remove("empty"); // a table missing from the hash counts as having no columns
    const Layout layout = computeLayout(tables, columns, {}, kWideViewport);
    // The names sort without regard to case, and the two tables whose names differ only in case
    // keep their list order.
    QCOMPARE(namesInOrder(layout),
             (QList<QString>{"Accounts", "empty", "orders", "Users", "users"}));
    QCOMPARE(layout.boxes.first().position, QPointF(32, 32));
    // Having no entry in the hash gives the height of zero columns, which is 48.
    QCOMPARE(byName(layout)["empty"].height, 48.0);
    for (const PlacedTable &box : layout.boxes)
        QCOMPARE(box.layer, 0);
    verifyNoOverlap(layout);
}

// 60 tables with 120 references, cycles and self-references included: no box overlaps another,
// and a table placed by the walk stands right of every table it references.
void tst_TableDiagramLayout::largeModelStaysDisjointAndOrdered()
{
    // The fixed seed 15 makes the random model the same on each run.
    QRandomGenerator random(15);
    QList<QString> tables;
    for (int i = 0; i < 60; ++i)
        tables.append(QStringLiteral("t%1").arg(i));
    Columns columns;
    for (const QString &table : tables)
        columns.insert(table, columnsOf({table}, random.bounded(0, 15)).value(table));
    QList<DiagramRelation> relations;
    for (int i = 0; i < 120; ++i) {
        const int child = random.bounded(60);
        // Mostly references to earlier tables, some backwards (cycles) and some to itself.
        const int parent = i % 10 == 0 ? random.bounded(60) : random.bounded(child + 1);
        relations.append(ref(tables.at(child), tables.at(parent)));
    }
    const Layout layout = computeLayout(tables, columns, relations, QSizeF(1400, 900));
    QCOMPARE(layout.boxes.size(), 60);
    verifyNoOverlap(layout);

    const QHash<QString, PlacedTable> boxes = byName(layout);
    int highestAcyclic = 0;
    for (const DiagramRelation &relation : relations) {
        if (relation.table == relation.referencedTable)
            continue;
        const PlacedTable child = boxes.value(relation.table);
        const PlacedTable parent = boxes.value(relation.referencedTable);
        // Only pairs placed in ascending layers are checked, because tables left over from cycles
        // need not stand right of what they reference.
        if (child.layer > parent.layer)
            QVERIFY(child.position.x() > parent.position.x() + kNodeWidth);
        highestAcyclic = std::max(highestAcyclic, parent.layer);
    }
    // At least one referenced table must sit beyond layer 0, which shows that the walk produced
    // more than one layer.
    QVERIFY(highestAcyclic > 0);
}

QTEST_APPLESS_MAIN(tst_TableDiagramLayout)
#include "tst_TableDiagramLayout.moc"
