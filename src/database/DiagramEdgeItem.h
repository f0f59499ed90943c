#pragma once

#include <QGraphicsPathItem>
#include <QString>

class QGraphicsTextItem;
class TableNodeItem;

// The arrow of one foreign-key column pair, from the referenced column to the referencing one,
// with a small label. Its own position stays (0, 0): path and label are in scene coordinates, and
// the path is rebuilt whenever one of its boxes moves.
class DiagramEdgeItem final : public QGraphicsPathItem
{
public:
    enum { Type = UserType + 2 };

    DiagramEdgeItem(TableNodeItem *from, const QString &fromColumn, TableNodeItem *to,
                    const QString &toColumn, const QString &label);

    int type() const override { return Type; }
    void updateIfLinked(const TableNodeItem *node);
    void applyTheme();
    void rebuildPath();
    // Null when the label is empty.
    QGraphicsTextItem *labelItem() const { return m_labelItem; }

private:
    TableNodeItem *fromNode; // not owned: both boxes live in the same scene as the arrow
    TableNodeItem *toNode;
    QString fromColumn;
    QString toColumn;
    QString label;
    QGraphicsTextItem *m_labelItem = nullptr; // child item
};

// A curve that leaves and enters horizontally (a straight line when the ends are nearly above
// each other), with an open head at `end`.
QPainterPath arrowPath(const QPointF &start, const QPointF &end);

// Rebuilds the path of every arrow of the node's scene that starts or ends at the node.
void refreshDiagramEdgesForNode(TableNodeItem *node);
