/*
 * Draws one table box of the ER diagram as a QGraphicsObject: a rounded frame, a header with the
 * table name, and one row per column with a PK/FK prefix and a shortened type. Its height follows
 * the column count. anchorForColumn gives the points where arrows attach, and moving the box
 * refreshes its arrows through refreshDiagramEdgesForNode. A double click calls the open callback.
 * The highlighted state switches the colors and the cursor.
 */
#include "TableNodeItem.h"

#include "DiagramEdgeItem.h"
#include "TableDiagramLayout.h"

#include "AppTheme.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

using namespace TableDiagramLayout;

namespace {

constexpr double kTextLeft = 8;
constexpr double kTextWidth = 212;
// Caps the name part of a row; for example, a 200-wide name is cut to 141.36 and the type gets the
// remaining 70.64 of 212.
constexpr double kMaxNameWidth = 141.36;

QColor themeColor(const QString &name)
{
    // Any color name QColor can parse; an unknown name yields an invalid color.
    return QColor(name);
}

QColor columnNameColor(const DiagramColumnInfo &column)
{
    // A column that is both a primary and a foreign key is shown as a primary key.
    if (column.isPrimaryKey)
        return themeColor(QLatin1String(AppTheme::accent));
    if (column.isForeignKey)
        return themeColor(AppTheme::diagramFk);
    return themeColor(AppTheme::textPrimary);
}

QString columnPrefix(const DiagramColumnInfo &column)
{
    if (column.isPrimaryKey)
        return QStringLiteral("PK ");
    if (column.isForeignKey)
        return QStringLiteral("FK ");
    return QString();
}

// "varchar(255)" reads as " : varchar", "int(10) unsigned" as " : int".
QString typeLabel(const QString &type)
{
    // Without '(' indexOf returns -1, and left(-1) keeps the whole text, so "text" gives " : text"
    // and "bigint unsigned" stays whole.
    const QString base = type.left(type.indexOf(QLatin1Char('('))).trimmed();
    return base.isEmpty() ? QString() : QStringLiteral(" : ") + base;
}

void drawElided(QPainter *painter, const QRectF &rect, const QString &text)
{
    const QString elided =
        painter->fontMetrics().elidedText(text, Qt::ElideRight, int(rect.width()));
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, elided);
}

} // namespace

TableNodeItem::TableNodeItem(const QString &tableName, const QList<DiagramColumnInfo> &columns,
                             OpenCallback onOpen)
    : name(tableName)
    , columns(columns)
    , onOpen(std::move(onOpen))
{
    // ItemSendsGeometryChanges is what makes itemChange receive ItemPositionHasChanged.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    setCursor(Qt::OpenHandCursor);
    // Puts the box above items that keep the default z of 0.
    setZValue(1);
}

double TableNodeItem::nodeHeight() const
{
    // boundingRect and the painting both use this height, so the box's extent changes only with
    // the column count.
    return estimateTableHeight(int(columns.size()));
}

QPointF TableNodeItem::anchorForColumn(const QString &columnName, bool rightSide) const
{
    // A name that matches no column falls back to row 0, and names are compared
    // case-insensitively.
    qsizetype row = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(columnName, Qt::CaseInsensitive) == 0) {
            row = i;
            break;
        }
    }
    // In item coordinates: x is 0 for the left edge or kNodeWidth for the right, and y is the
    // middle of the row, so row 2 lies 2.5 rows below the header.
    return QPointF(rightSide ? kNodeWidth : 0.0,
                   kHeaderHeight + kColumnRowH * double(row) + kColumnRowH / 2);
}

QRectF TableNodeItem::boundingRect() const
{
    return QRectF(0, 0, kNodeWidth, nodeHeight());
}

void TableNodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const bool highlighted = isHighlighted();
    painter->setRenderHint(QPainter::Antialiasing);

    const double penWidth = highlighted ? 2 : 1;
    QPen outline(
        themeColor(highlighted ? QString::fromLatin1(AppTheme::accent) : QString(AppTheme::border)),
        penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(outline);
    painter->setBrush(
        themeColor(highlighted ? QString(AppTheme::accentMuted) : QString(AppTheme::bgSurface)));
    // Inset by half the pen so the outline stays inside the box: nothing is painted outside the
    // bounding rectangle, which would leave traces behind a dragged box.
    const double inset = penWidth / 2;
    painter->drawRoundedRect(boundingRect().adjusted(inset, inset, -inset, -inset), 6, 6);

    painter->setPen(Qt::NoPen);
    painter->setBrush(themeColor(highlighted ? QString::fromLatin1(AppTheme::accent)
                                             : QString(AppTheme::bgPanel)));
    // Inset by 1 so the header fill stays inside the outline, with a radius one less than the
    // frame's.
    painter->drawRoundedRect(QRectF(1, 1, kNodeWidth - 2, kHeaderHeight - 1), 5, 5);

    QFont font = painter->font();
    font.setBold(true);
    font.setPointSize(9);
    painter->setFont(font);
    painter->setPen(themeColor(highlighted ? QString::fromLatin1(AppTheme::textOnAccent)
                                           : QString(AppTheme::textPrimary)));
    drawElided(painter, QRectF(kTextLeft, 4, kTextWidth, 20), name);

    font.setBold(false);
    font.setPointSize(8);
    painter->setFont(font);
    // A table without columns gets a muted placeholder in the first row instead.
    if (columns.isEmpty()) {
        painter->setPen(themeColor(AppTheme::textMuted));
        drawElided(painter, QRectF(kTextLeft, kHeaderHeight, kTextWidth, kColumnRowH),
                   QStringLiteral("(no columns)"));
        return;
    }
    for (qsizetype i = 0; i < columns.size(); ++i)
        paintColumnRow(painter, columns.at(i), kHeaderHeight + kColumnRowH * double(i));
}

void TableNodeItem::paintColumnRow(QPainter *painter, const DiagramColumnInfo &column,
                                   double top) const
{
    const QString nameText = columnPrefix(column) + column.name;
    // Adds a 4-pixel gap before the type, never wider than kMaxNameWidth.
    const double nameWidth =
        std::min(QFontMetricsF(painter->font()).horizontalAdvance(nameText) + 4, kMaxNameWidth);
    painter->setPen(columnNameColor(column));
    drawElided(painter, QRectF(kTextLeft, top, nameWidth, kColumnRowH), nameText);
    painter->setPen(themeColor(AppTheme::textMuted));
    // The type takes whatever width the name leaves.
    drawElided(painter, QRectF(kTextLeft + nameWidth, top, kTextWidth - nameWidth, kColumnRowH),
               typeLabel(column.type));
}

void TableNodeItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setCursor(Qt::ClosedHandCursor);
    QGraphicsObject::mousePressEvent(event);
}

void TableNodeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mouseReleaseEvent(event);
    // Called after the base release so the cursor reflects the state after the drag.
    setCursor(isHighlighted() ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void TableNodeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    if (!onOpen)
        return;
    // Copies: whoever opens the table may clear the scene, and this box with it.
    const OpenCallback open = onOpen;
    const QString table = name;
    open(table);
}

void TableNodeItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    hovered = true;
    // A selected box keeps its current cursor.
    if (!isSelected())
        setCursor(Qt::OpenHandCursor);
    update();
}

void TableNodeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    hovered = false;
    if (!isSelected())
        setCursor(Qt::ArrowCursor);
    update();
}

QVariant TableNodeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Without a scene there are no arrows to refresh, for example while the position is set before
    // the box is added.
    if (change == ItemPositionHasChanged && scene())
        refreshDiagramEdgesForNode(this);
    return QGraphicsObject::itemChange(change, value);
}
