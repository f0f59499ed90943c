#pragma once

#include <QStyledItemDelegate>

// Paints the connection tree's rows with rounded hover and selection backgrounds in the theme's
// colours.
class ConnectionTreeDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
