/*
 * Draws each column section as two lines: a bold name, with a sort arrow while it is the sorted
 * section, over the type glyph and SQL type, inside a frame in theme colours. The section on which
 * the pointer rests also shows three dots where the menu button sits. Every section is a fixed 42
 * pixels high. neededSectionWidth uses the same fonts, margins and arrow width as paintSection, so
 * a width it returns fits what is painted. A press inside menuButtonRect is reported through
 * menuButtonClicked and goes no further. Mouse moves keep hoveredSection current, leaving the
 * header clears it, and setSortMarker sets what both painting and width measuring read.
 */
#include "TableColumnHeader.h"

#include "AppTheme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace {

// Both text lines share this height, split at its middle by paintSection.
constexpr int kSectionHeight = 42;
constexpr int kTextLeftMargin = 8;
// Leaves room for the 20-pixel menu button, which menuButtonRect places 25 pixels in from the
// section's right edge.
constexpr int kTextRightMargin = 30;
// Taken from the name line only, and only for the section marked as sorted.
constexpr int kSortArrowWidth = 14;

// For example, icon "#" and type "int(11)" give "#  int(11)", and an empty type reads "#
// unknown".
QString typeLineText(const TableColumnHeader::ColumnMetadata &meta)
{
    return QStringLiteral("%1  %2").arg(
        meta.typeIcon, meta.sqlType.isEmpty() ? QStringLiteral("unknown") : meta.sqlType);
}

} // namespace

TableColumnHeader::TableColumnHeader(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Without tracking, move events arrive only while a button is held, and the hover dots could
    // not follow the pointer.
    setMouseTracking(true);
}

TableColumnHeader::~TableColumnHeader() = default;

QSize TableColumnHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The height is forced whatever the base class computes, so the header never grows or shrinks
    // with its text.
    size.setHeight(kSectionHeight);
    return size;
}

QSize TableColumnHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    size.setHeight(kSectionHeight);
    return size;
}

QFont TableColumnHeader::nameFont() const
{
    // Both fonts start from the viewport's font, and painting and width measuring ask for them the
    // same way so that the two agree.
    QFont name = viewport()->font();
    name.setBold(true);
    name.setPointSize(9);
    return name;
}

QFont TableColumnHeader::typeFont() const
{
    QFont type = viewport()->font();
    type.setBold(false);
    type.setPointSize(8);
    return type;
}

TableColumnHeader::ColumnMetadata TableColumnHeader::shownMetadata(int logicalIndex) const
{
    // value() gives empty metadata for a section absent from the map, so such a section still
    // shows the model's header text as its name.
    ColumnMetadata meta = columnMetadata.value(logicalIndex);
    if (meta.name.isEmpty() && model())
        meta.name = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    return meta;
}

int TableColumnHeader::neededSectionWidth(int logicalIndex) const
{
    const ColumnMetadata meta = shownMetadata(logicalIndex);
    // Worked example: a 60-pixel name on the sorted section needs 74, and a 90-pixel type line
    // wins, giving 8 + 90 + 30 = 128.
    const int sortArrow = logicalIndex == m_sortSection ? kSortArrowWidth : 0;
    const int name = QFontMetrics(nameFont()).horizontalAdvance(meta.name) + sortArrow;
    const int type = QFontMetrics(typeFont()).horizontalAdvance(typeLineText(meta));
    return kTextLeftMargin + std::max(name, type) + kTextRightMargin;
}

QRect TableColumnHeader::menuButtonRect(const QRect &sectionRect) const
{
    // A 20 by 20 square, 5 pixels below the top, whose right side lies a few pixels inside the
    // section's right edge.
    return QRect(sectionRect.right() - 25, sectionRect.top() + 5, 20, 20);
}

void TableColumnHeader::setSortMarker(int logicalIndex, Qt::SortOrder order)
{
    m_sortSection = logicalIndex;
    m_sortOrder = order;
    viewport()->update();
}

void TableColumnHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int section = logicalIndexAt(pos);
    if (section != -1) {
        // Built in viewport coordinates, like the press position, so that menuButtonRect can be
        // tested against it directly.
        const QRect sectionRect(sectionViewportPosition(section), 0, sectionSize(section),
                                height());
        if (menuButtonRect(sectionRect).contains(pos)) {
            // The press opens the menu only: no selection, resize or move starts.
            emit menuButtonClicked(section, event->globalPosition().toPoint());
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void TableColumnHeader::mouseMoveEvent(QMouseEvent *event)
{
    const int section = logicalIndexAt(event->position().toPoint());
    // Repaints only when the pointer crosses into another section; -1 means it is over no section.
    if (section != hoveredSection) {
        hoveredSection = section;
        viewport()->update();
    }
    QHeaderView::mouseMoveEvent(event);
}

void TableColumnHeader::leaveEvent(QEvent *event)
{
    // Clears the hover so that the dots disappear once the pointer leaves the header.
    hoveredSection = -1;
    viewport()->update();
    QWidget::leaveEvent(event);
}

void TableColumnHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    // Sections beyond the model's columns, or with no model, get the default painting.
    if (!model() || logicalIndex < 0 || logicalIndex >= model()->columnCount()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }

    painter->save();
    painter->fillRect(rect, QColor(QString(AppTheme::bgControl)));
    painter->setPen(QPen(QColor(QString(AppTheme::border)), 1));
    // The rectangle is shrunk by one pixel so that the 1-pixel frame stays inside the section.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();

    const ColumnMetadata meta = shownMetadata(logicalIndex);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The name is bottom-aligned in the upper half and the type line is top-aligned in the lower
    // half, so the two lines meet at the middle.
    const int half = rect.height() / 2;
    const bool sorted = logicalIndex == m_sortSection;
    // The name stops before the arrow on the sorted section.
    const int nameRightMargin = kTextRightMargin + (sorted ? kSortArrowWidth : 0);

    painter->setFont(nameFont());
    painter->setPen(QColor(QString(AppTheme::textWhite)));
    painter->drawText(rect.adjusted(kTextLeftMargin, 4, -nameRightMargin, -half),
                      Qt::AlignLeft | Qt::AlignBottom, meta.name);
    if (sorted) {
        // The arrow gets the last 10 pixels of the name line's width that ends before the menu
        // margin, starting 3 pixels after that 14-pixel slot begins.
        const QRect nameLine = rect.adjusted(0, 4, -kTextRightMargin, -half);
        paintSortArrow(painter, QRect(nameLine.right() - kSortArrowWidth + 3, nameLine.top(),
                                      kSortArrowWidth - 4, nameLine.height()));
    }

    painter->setFont(typeFont());
    painter->setPen(QColor(QLatin1String(AppTheme::accentHover)));
    painter->drawText(rect.adjusted(kTextLeftMargin, half, -kTextRightMargin, -4),
                      Qt::AlignLeft | Qt::AlignTop, typeLineText(meta));

    // Three dots, 5 pixels apart, centred on the menu button of the hovered section only.
    if (hoveredSection == logicalIndex) {
        const QPoint center = menuButtonRect(rect).center();
        QPen dots(QColor(QLatin1String(AppTheme::accentHover)), 2, Qt::SolidLine, Qt::SquareCap,
                  Qt::BevelJoin);
        painter->setPen(dots);
        painter->drawPoint(center.x() - 5, center.y());
        painter->drawPoint(center);
        painter->drawPoint(center.x() + 5, center.y());
    }
    painter->restore();
}

// A small filled triangle, pointing up for ascending and down for descending, at the bottom of
// the name line.
void TableColumnHeader::paintSortArrow(QPainter *painter, const QRect &area) const
{
    const int width = area.width();
    // For a 10-pixel area the triangle is 10 wide and 6 high, with its base or point 2 pixels
    // above the area's bottom.
    const int height = width / 2 + 1;
    const int left = area.left();
    const int bottom = area.bottom() - 2;
    const int top = bottom - height;
    QPolygon arrow;
    // Ascending puts the flat side at the bottom and the point at the top; descending flips it.
    if (m_sortOrder == Qt::AscendingOrder)
        arrow << QPoint(left, bottom) << QPoint(left + width, bottom)
              << QPoint(left + width / 2, top);
    else
        arrow << QPoint(left, top) << QPoint(left + width, top) << QPoint(left + width / 2, bottom);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(QLatin1String(AppTheme::accentHover)));
    painter->drawPolygon(arrow);
}
