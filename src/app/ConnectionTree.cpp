#include "ConnectionTree.h"

#include "ConnectionTreeItems.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

ConnectionTree::ConnectionTree(QWidget *parent)
    : QTreeWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setAllColumnsShowFocus(false);
}

// Only the current item counts as dragged, and only a connection moves: onto a group, onto empty
// space or onto a top-level connection (both mean the top level).
bool ConnectionTree::acceptsDropAt(const QPoint &position, QTreeWidgetItem **newParent) const
{
    const QTreeWidgetItem *dragged = currentItem();
    if (!dragged || treeItemKind(dragged) != TreeItemKind::Connection)
        return false;
    QTreeWidgetItem *target = itemAt(position);
    if (!target) {
        *newParent = nullptr;
        return true;
    }
    if (treeItemKind(target) == TreeItemKind::Group) {
        *newParent = target;
        return true;
    }
    if (treeItemKind(target) == TreeItemKind::Connection && !target->parent()) {
        *newParent = nullptr;
        return true;
    }
    return false;
}

void ConnectionTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ConnectionTree::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidgetItem *newParent = nullptr;
    if (acceptsDropAt(event->position().toPoint(), &newParent))
        event->accept();
    else
        event->ignore();
}

void ConnectionTree::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *newParent = nullptr;
    if (!acceptsDropAt(event->position().toPoint(), &newParent)) {
        event->ignore();
        return;
    }
    // IgnoreAction keeps the drag source from removing the item as a finished move would.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    emit itemMoved(currentItem(), newParent);
}

void ConnectionTree::drawRow(QPainter *painter, const QStyleOptionViewItem &options,
                             const QModelIndex &index) const
{
    QStyleOptionViewItem option(options);
    option.showDecorationSelected = false;
    QTreeWidget::drawRow(painter, option, index);
}
