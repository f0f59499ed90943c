#pragma once

#include "TableDiagramLoad.h"

#include <QGraphicsObject>
#include <QList>
#include <QString>

#include <functional>

// The box of one table in the ER diagram: title and column rows, highlighted while hovered or
// selected, movable, and opened by a double-click. Colours come from the theme at paint time.
class TableNodeItem final : public QGraphicsObject
{
    Q_OBJECT

public:
    enum { Type = UserType + 1 };

    using OpenCallback = std::function<void(const QString &tableName)>;

    TableNodeItem(const QString &tableName, const QList<DiagramColumnInfo> &columns,
                  OpenCallback onOpen);

    QString tableName() const { return name; }
    double nodeHeight() const;
    // Where an arrow attaches, in box coordinates: the middle of the row of the first column
    // whose name matches ignoring case (the first row when none does), on the chosen side.
    QPointF anchorForColumn(const QString &columnName, bool rightSide) const;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    bool isHighlighted() const { return isSelected() || hovered; }
    void paintColumnRow(QPainter *painter, const DiagramColumnInfo &column, double top) const;

    QString name;
    QList<DiagramColumnInfo> columns;
    OpenCallback onOpen;
    bool hovered = false;
};
