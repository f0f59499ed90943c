/*
 * Checks the two diagram items on their own, in a bare scene with no server: TableNodeItem boxes,
 * whose column rows supply the points that DiagramEdgeItem arrows attach to, and arrowPath, which
 * shapes those arrows. The anchor cases pin the box geometry: 228 units wide, with a title band
 * and then 18-unit rows. The path cases pin which QPainterPath elements hold the line, the curve
 * and the head. The scene cases check that an edge re-routes when either end box moves, that a
 * double-click reaches the box's callback, and how hover and selection drive the cursor and the
 * painting.
 */
#include "DiagramEdgeItem.h"
#include "TableNodeItem.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Builds plain int(11) columns with both key flags false, so a box's rows are just the given names
// in order.
QList<DiagramColumnInfo> columns(std::initializer_list<const char *> names)
{
    QList<DiagramColumnInfo> list;
    for (const char *name : names)
        list.append({QString::fromUtf8(name), QStringLiteral("int(11)"), false, false});
    return list;
}

// The end points of a path's first element and of its curve (or line).
QPointF pathStart(const QPainterPath &path)
{
    return path.elementAt(0);
}

QPointF curveEnd(const QPainterPath &path)
{
    // A cubic is stored as one CurveToElement followed by two CurveToDataElement entries (second
    // control point, then end point), so a curve ends at element 3, while a straight arrow's
    // LineToElement ends at element 1.
    return path.elementAt(path.elementAt(1).type == QPainterPath::CurveToElement ? 3 : 1);
}

void sendHover(QGraphicsScene &scene, QGraphicsItem *item, QEvent::Type type)
{
    // Delivered through the scene rather than a view, so the item's hover handlers run with no
    // real mouse and no shown window.
    QGraphicsSceneHoverEvent event(type);
    scene.sendEvent(item, &event);
}

} // namespace

class tst_TableDiagramItems : public QObject
{
    Q_OBJECT

private slots:
    void anchors_data();
    void anchors();
    void arrowShapes();
    void arrowsFollowDraggedBoxes();
    void doubleClickOpensTheTable();
    void cursorFollowsHoverAndSelection();
    void highlightedBoxPaintsInsideItsBounds();
};

void tst_TableDiagramItems::anchors_data()
{
    QTest::addColumn<QList<DiagramColumnInfo>>("boxColumns");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QPointF>("anchor");
    const QList<DiagramColumnInfo> three = columns({"id", "name", "owner_id"});
    // Expected anchors follow from the box geometry: x is 0 on the left edge and 228 on the right,
    // and y is 35 for the first row plus 18 for each further row, so owner_id, the third row, sits
    // at 35 + 2 * 18 = 71. Matching ignores case (NAME lands on row two, at 53), and an unknown
    // name or an empty box falls back to the first-row height of 35.
    QTest::newRow("first_row_left") << three << "id" << false << QPointF(0, 35);
    QTest::newRow("third_row_right") << three << "owner_id" << true << QPointF(228, 71);
    QTest::newRow("case_differs") << three << "NAME" << false << QPointF(0, 53);
    QTest::newRow("no_such_column") << three << "gone" << true << QPointF(228, 35);
    QTest::newRow("no_columns") << QList<DiagramColumnInfo>() << "id" << false << QPointF(0, 35);
}

void tst_TableDiagramItems::anchors()
{
    QFETCH(QList<DiagramColumnInfo>, boxColumns);
    QFETCH(QString, column);
    QFETCH(bool, right);
    QFETCH(QPointF, anchor);
    const TableNodeItem node(QStringLiteral("t"), boxColumns, {});
    QCOMPARE(node.anchorForColumn(column, right), anchor);
    QCOMPARE(node.boundingRect().width(), 228.0);
    // These heights fit a 30-unit band plus 18 per row, with room for one row even when there are
    // none: 30 + 3 * 18 = 84, and 30 + 18 = 48.
    QCOMPARE(node.nodeHeight(), boxColumns.isEmpty() ? 48.0 : 84.0);
}

void tst_TableDiagramItems::arrowShapes()
{
    // Nearly above each other: a straight line, the head pointing down the line.
    const QPainterPath straight = arrowPath(QPointF(100, 10), QPointF(102, 110));
    QCOMPARE(straight.elementAt(1).type, QPainterPath::LineToElement);
    QCOMPARE(QPointF(straight.elementAt(1)), QPointF(102, 110));

    // Far apart sideways, the arrow is a cubic whose two control points share the horizontal
    // midpoint x = (0 + 200) / 2 = 100, each at its own end's height, which gives horizontal
    // tangents at both ends.
    const QPainterPath curve = arrowPath(QPointF(0, 0), QPointF(200, 100));
    QCOMPARE(curve.elementAt(1).type, QPainterPath::CurveToElement);
    QCOMPARE(QPointF(curve.elementAt(1)), QPointF(100, 0));   // leaves horizontally
    QCOMPARE(QPointF(curve.elementAt(2)), QPointF(100, 100)); // enters horizontally
    QCOMPARE(curveEnd(curve), QPointF(200, 100));

    // A self-reference runs from the right edge back to the left: the head points left, so
    // both strokes of the head end right of the tip.
    const QPainterPath self = arrowPath(QPointF(228, 35), QPointF(0, 35));
    const int count = self.elementCount();
    // The head is the last three elements: one stroke's far end, a move back to the tip at (0,
    // 35), and the other stroke's far end. Both ends must lie right of x = 6.4 and mirror each
    // other about y = 35, so their heights add up to 70.
    QCOMPARE(self.elementAt(count - 2).type, QPainterPath::MoveToElement);
    QCOMPARE(QPointF(self.elementAt(count - 2)), QPointF(0, 35));
    QVERIFY(self.elementAt(count - 1).x > 6.4 && self.elementAt(count - 3).x > 6.4);
    QCOMPARE(self.elementAt(count - 1).y + self.elementAt(count - 3).y, 70.0); // symmetric
}

void tst_TableDiagramItems::arrowsFollowDraggedBoxes()
{
    QGraphicsScene scene;
    auto *parent = new TableNodeItem(QStringLiteral("customers"), columns({"id", "email"}), {});
    auto *child = new TableNodeItem(QStringLiteral("orders"), columns({"id", "customer_id"}), {});
    auto *other = new TableNodeItem(QStringLiteral("other"), {}, {});
    // The parent and child boxes sit side by side, with the child to the right; other has no
    // columns and only carries an edge that must ignore the other boxes' moves.
    parent->setPos(32, 32);
    child->setPos(308, 32);
    for (TableNodeItem *node : {parent, child, other})
        scene.addItem(node);
    auto *edge =
        new DiagramEdgeItem(parent, QStringLiteral("id"), child, QStringLiteral("customer_id"),
                            QStringLiteral("customer_id → customers.id"));
    // An edge from other to itself, with unknown column names and an empty label: it gets no label
    // item, and its path is a reference that moving the other two boxes must leave unchanged.
    auto *unrelated =
        new DiagramEdgeItem(other, QStringLiteral("x"), other, QStringLiteral("y"), QString());
    scene.addItem(edge);
    scene.addItem(unrelated);
    QVERIFY(!unrelated->labelItem());
    const QPainterPath unrelatedPath = unrelated->path();

    // Start: the parent's right edge, 32 + 228 = 260, at the id row, 32 + 35 = 67. End: the
    // child's left edge, 308, at the customer_id row, 32 + 53 = 85.
    QCOMPARE(pathStart(edge->path()), QPointF(260, 67));
    QCOMPARE(curveEnd(edge->path()), QPointF(308, 85));

    // Moving either box re-routes the edge at once with no explicit update call: the moved child
    // gives (500, 300 + 53), and the parent moved to the origin gives (228, 35).
    child->setPos(500, 300);
    QCOMPARE(curveEnd(edge->path()), QPointF(500, 353));
    parent->setPos(0, 0);
    QCOMPARE(pathStart(edge->path()), QPointF(228, 35));
    QCOMPARE(unrelated->path(), unrelatedPath);

    QGraphicsTextItem *label = edge->labelItem();
    QVERIFY(label);
    QCOMPARE(label->toPlainText(), QStringLiteral("customer_id → customers.id"));
    // The label is centred on the path's bounds and stacked above the edge, while boxes also stack
    // above edges, so arrows pass under them.
    QCOMPARE(label->sceneBoundingRect().center(), edge->path().boundingRect().center());
    QVERIFY(label->zValue() > edge->zValue() && parent->zValue() > edge->zValue());
}

void tst_TableDiagramItems::doubleClickOpensTheTable()
{
    QGraphicsScene scene;
    QStringList opened;
    // The callback gets the table name exactly as given, quote included; a shown view is needed
    // because the double-click is a real mouse event mapped from the box's centre.
    auto *node = new TableNodeItem(QStringLiteral("o'neil"), columns({"id"}),
                                   [&opened](const QString &table) { opened.append(table); });
    scene.addItem(node);
    QGraphicsView view(&scene);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QPoint centre = view.mapFromScene(node->sceneBoundingRect().center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(opened, QStringList{QStringLiteral("o'neil")});
}

void tst_TableDiagramItems::cursorFollowsHoverAndSelection()
{
    QGraphicsScene scene;
    auto *node = new TableNodeItem(QStringLiteral("t"), columns({"id"}), {});
    scene.addItem(node);
    // A fresh box shows an open hand; a hover leave restores the arrow, and entering again brings
    // the hand back.
    QCOMPARE(node->cursor().shape(), Qt::OpenHandCursor);

    sendHover(scene, node, QEvent::GraphicsSceneHoverLeave);
    QCOMPARE(node->cursor().shape(), Qt::ArrowCursor);
    sendHover(scene, node, QEvent::GraphicsSceneHoverEnter);
    QCOMPARE(node->cursor().shape(), Qt::OpenHandCursor);

    // A selected box keeps its cursor while the mouse comes and goes.
    node->setSelected(true);
    // The closed hand stands in for a cursor set during a drag; while the box is selected, the
    // leave event must not replace it.
    node->setCursor(Qt::ClosedHandCursor);
    sendHover(scene, node, QEvent::GraphicsSceneHoverLeave);
    QCOMPARE(node->cursor().shape(), Qt::ClosedHandCursor);
}

// The outline of a selected box is two pixels wide: drawn on the bounding rectangle itself it
// would spill a pixel outside, and a dragged box would leave a trace behind.
void tst_TableDiagramItems::highlightedBoxPaintsInsideItsBounds()
{
    QGraphicsScene scene;
    auto *node = new TableNodeItem(QStringLiteral("orders"), columns({"id", "customer_id"}), {});
    scene.addItem(node);
    node->setSelected(true);
    const QRect bounds = node->boundingRect().toRect();
    // A 4-pixel transparent margin on every side, with the painter shifted by 4, puts the box at
    // bounds.translated(4, 4), so any opaque pixel outside that rectangle is paint spilling past
    // boundingRect.
    QImage image(bounds.size() + QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.translate(4, 4);
        // Painted directly with null option and widget, so the highlight comes only from the
        // item's own selected state.
        node->paint(&painter, nullptr, nullptr);
    }
    const QRect inside = bounds.translated(4, 4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!inside.contains(x, y))
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        }
    }
    // An opaque centre shows that something was drawn at all, so the empty-margin check cannot
    // pass on a blank image.
    QVERIFY(qAlpha(image.pixel(inside.center())) > 0);
}

QTEST_MAIN(tst_TableDiagramItems)
#include "tst_TableDiagramItems.moc"
