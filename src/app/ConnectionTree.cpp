#include "ConnectionTree.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace {

// Item kinds of the connection tree, kept in column 0 under Qt::UserRole.
constexpr int connectionKind = 0;
constexpr int groupKind = 3;

int kindOf(const QTreeWidgetItem *item)
{
    return item->data(0, Qt::UserRole).toInt();
}

} // namespace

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
    if (!dragged || kindOf(dragged) != connectionKind)
        return false;
    QTreeWidgetItem *target = itemAt(position);
    if (!target) {
        *newParent = nullptr;
        return true;
    }
    if (kindOf(target) == groupKind) {
        *newParent = target;
        return true;
    }
    if (kindOf(target) == connectionKind && !target->parent()) {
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
