/*
 * Paints each connection tree row with its own rounded background, then lets the base delegate
 * draw the icon and text over it with the selected flag cleared, so the style adds no highlight of
 * its own and the text takes the theme's colour.
 */
#include "ConnectionTreeDelegate.h"

#include "AppTheme.h"

#include <QPainter>

void ConnectionTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyleOptionViewItem itemOption(option);
    initStyleOption(&itemOption, index);

    const bool selected = itemOption.state.testFlag(QStyle::State_Selected);
    // Hover gives way to selection, so a selected row under the mouse keeps the selection colour.
    const bool hovered = itemOption.state.testFlag(QStyle::State_MouseOver) && !selected;

    if (selected || hovered) {
        QRect background = itemOption.rect;
        // The one-pixel inset at top and bottom leaves a gap between neighbouring rounded rows; a
        // 20-pixel row is painted 18 high, and rows of 2 pixels or less keep their full height.
        if (background.height() > 2)
            background.adjust(0, 1, 0, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(
            QColor(QString(selected ? AppTheme::selectionBg : AppTheme::accentMuted)));
        painter->drawRoundedRect(background, 4, 4);
        painter->restore();
    }

    itemOption.backgroundBrush = Qt::NoBrush;

    const QColor textColor(QString(selected ? AppTheme::selectionText : AppTheme::textPrimary));
    QPalette palette = itemOption.palette;
    palette.setColor(QPalette::Text, textColor);
    palette.setColor(QPalette::HighlightedText, textColor);
    palette.setColor(QPalette::WindowText, textColor);
    itemOption.palette = palette;

    // With the flag still set, the style would paint its own selection over the rounded
    // background; the text keeps the selected colour chosen above.
    itemOption.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, itemOption, index);
}
