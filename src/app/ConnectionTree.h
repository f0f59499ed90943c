#pragma once

#include <QTreeWidget>

// The connection tree. Connection items can be dragged onto a group or to the top level; the
// tree reports the move with itemMoved and leaves making it to the receiver.
class ConnectionTree final : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ConnectionTree(QWidget *parent = nullptr);

signals:
    // newParent is the group dropped on, or null for the top level.
    void itemMoved(QTreeWidgetItem *item, QTreeWidgetItem *newParent);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &options,
                 const QModelIndex &index) const override;

private:
    bool acceptsDropAt(const QPoint &position, QTreeWidgetItem **newParent) const;
};
