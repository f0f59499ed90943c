/*
 * Builds the arrow drawn between two table boxes of the diagram and keeps it in place. The
 * constructor sets the pen and an optional label child, then builds the path once. rebuildPath
 * maps each box's column anchor into scene coordinates, passes the two points to arrowPath and
 * centres the label on the result. When a box moves, refreshDiagramEdgesForNode walks its scene
 * and asks each arrow whether it touches that box. applyTheme only re-reads the theme colours, so
 * it has to run again after each theme change.
 */
#include "DiagramEdgeItem.h"

#include "TableNodeItem.h"

#include "AppTheme.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPen>

#include <cmath>

namespace {

// The horizontal gap under which arrowPath draws a straight line, the length of each head stroke
// in scene units, and the angle in radians between each stroke and the arrow's direction.
constexpr double kStraightBelow = 4;
constexpr double kHeadLength = 7;
constexpr double kHeadSpread = 0.4;

QPen edgePen()
{
    return QPen(QColor(QString(AppTheme::diagramEdge)), 1.5, Qt::SolidLine, Qt::RoundCap,
                Qt::BevelJoin);
}

} // namespace

DiagramEdgeItem::DiagramEdgeItem(TableNodeItem *from, const QString &fromColumn, TableNodeItem *to,
                                 const QString &toColumn, const QString &label)
    : fromNode(from)
    , toNode(to)
    , fromColumn(fromColumn)
    , toColumn(toColumn)
    , label(label)
{
    setPen(edgePen());
    setBrush(Qt::NoBrush);
    setZValue(0);
    // With no accepted buttons, presses on the arrow reach the items beneath it instead of
    // stopping here.
    setAcceptedMouseButtons(Qt::NoButton);
    if (!label.isEmpty()) {
        m_labelItem = new QGraphicsTextItem(label, this); // plain text: names are outside input
        m_labelItem->setDefaultTextColor(QColor(QString(AppTheme::textMuted)));
        QFont font = m_labelItem->font();
        font.setPointSize(7);
        m_labelItem->setFont(font);
        m_labelItem->setZValue(0.5);
        m_labelItem->setAcceptedMouseButtons(Qt::NoButton);
    }
    rebuildPath();
}

void DiagramEdgeItem::updateIfLinked(const TableNodeItem *node)
{
    if (node == fromNode || node == toNode)
        rebuildPath();
}

void DiagramEdgeItem::applyTheme()
{
    setPen(edgePen());
    if (m_labelItem)
        m_labelItem->setDefaultTextColor(QColor(QString(AppTheme::textMuted)));
}

void DiagramEdgeItem::rebuildPath()
{
    // Without both boxes the path is left as it was, which is empty right after construction.
    if (!fromNode || !toNode)
        return;
    // The item itself stays at (0, 0), so these scene points can serve directly as path
    // coordinates; the start asks its box for the anchor with true, the end with false.
    const QPointF start = fromNode->mapToScene(fromNode->anchorForColumn(fromColumn, true));
    const QPointF end = toNode->mapToScene(toNode->anchorForColumn(toColumn, false));
    setPath(arrowPath(start, end));
    if (m_labelItem) {
        // The centre of the whole path's bounding box, which also takes in the head strokes.
        const QPointF centre = path().boundingRect().center();
        const QRectF labelRect = m_labelItem->boundingRect();
        m_labelItem->setPos(centre.x() - labelRect.width() / 2,
                            centre.y() - labelRect.height() / 2);
    }
}

QPainterPath arrowPath(const QPointF &start, const QPointF &end)
{
    QPainterPath path(start);
    // Example: start (0, 0) and end (100, 50) give mid 50 and control points (50, 0) and (50, 50),
    // so the curve leaves and enters horizontally; ends with an x gap under 4 are joined by a
    // straight line.
    if (std::abs(end.x() - start.x()) < kStraightBelow) {
        path.lineTo(end);
    } else {
        const double mid = start.x() + (end.x() - start.x()) / 2;
        path.cubicTo(QPointF(mid, start.y()), QPointF(mid, end.y()), end);
    }
    // The head follows the straight start-to-end direction, not the curve's tangent: for (0, 0) to
    // (100, 50) that is atan2(50, 100), about 0.46 rad.
    const double angle = std::atan2(end.y() - start.y(), end.x() - start.x());
    for (const double side : {-kHeadSpread, kHeadSpread}) {
        // Each stroke starts with its own moveTo, so the two strokes form an open head and are not
        // joined to each other.
        path.moveTo(end);
        path.lineTo(end - kHeadLength * QPointF(std::cos(angle + side), std::sin(angle + side)));
    }
    return path;
}

void refreshDiagramEdgesForNode(TableNodeItem *node)
{
    if (!node || !node->scene())
        return;
    // Every item of the scene is visited, so the cost grows with the whole scene, not just with
    // this node's arrows.
    const QList<QGraphicsItem *> items = node->scene()->items();
    for (QGraphicsItem *item : items) {
        if (auto *edge = qgraphicsitem_cast<DiagramEdgeItem *>(item))
            edge->updateIfLinked(node);
    }
}
