/*
 * Builds, finds and reads the connection tree's items. Each item's kind lives in column 0 under
 * Qt::UserRole, and a group item also keeps its last accepted name under a second role. Groups are
 * looked up only among top-level items and by exact text, and the naming helpers rely on that.
 * Connections hang at the top level or under a group, and databases hang under a connection.
 */
#include "ConnectionTreeItems.h"

#include <QIcon>
#include <QTreeWidget>

namespace {

// The role after Qt::UserRole, so the kind and the accepted name never overwrite each other in
// column 0.
constexpr int AcceptedGroupNameRole = Qt::UserRole + 1;

bool isGroupItem(const QTreeWidgetItem *item)
{
    return item && treeItemKind(item) == TreeItemKind::Group;
}

} // namespace

TreeItemKind treeItemKind(const QTreeWidgetItem *item)
{
    return static_cast<TreeItemKind>(item->data(0, Qt::UserRole).toInt());
}

void setTreeItemKind(QTreeWidgetItem *item, TreeItemKind kind)
{
    item->setData(0, Qt::UserRole, static_cast<int>(kind));
}

QTreeWidgetItem *findGroupItem(const QTreeWidget *tree, const QString &name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        if (isGroupItem(item) && item->text(0) == name)
            return item;
    }
    return nullptr;
}

QTreeWidgetItem *appendGroupItem(QTreeWidget *tree, const QString &name)
{
    auto *item = new QTreeWidgetItem(tree);
    item->setText(0, name);
    item->setIcon(0, QIcon(QStringLiteral(":/icons/folder.svg")));
    // Recorded at once, so a rename refused before any accepted one goes back to the name the
    // group was made with.
    setAcceptedGroupName(item, name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    setTreeItemKind(item, TreeItemKind::Group);
    item->setExpanded(true);
    return item;
}

QTreeWidgetItem *groupItemFor(QTreeWidget *tree, const QString &group, bool *created)
{
    if (created)
        *created = false;
    // An empty name means the top level; `created` stays false and nothing is made.
    if (group.isEmpty())
        return nullptr;
    if (QTreeWidgetItem *found = findGroupItem(tree, group))
        return found;
    if (created)
        *created = true;
    return appendGroupItem(tree, group);
}

QString acceptedGroupName(const QTreeWidgetItem *groupItem)
{
    return groupItem->data(0, AcceptedGroupNameRole).toString();
}

void setAcceptedGroupName(QTreeWidgetItem *groupItem, const QString &name)
{
    groupItem->setData(0, AcceptedGroupNameRole, name);
}

QString nextNewGroupName(const QTreeWidget *tree)
{
    const QString base = QStringLiteral("New Group");
    QString candidate = base;
    // Counting starts at 2: with "New Group" and "New Group 2" taken, the loop tries "New Group
    // 2", then "New Group 3", and returns that.
    for (int n = 2; findGroupItem(tree, candidate); ++n)
        candidate = base + QLatin1Char(' ') + QString::number(n);
    return candidate;
}

QStringList groupNamesInTreeOrder(const QTreeWidget *tree)
{
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        if (isGroupItem(item))
            names.append(item->text(0));
    }
    return names;
}

GroupNameCheck checkGroupName(const QTreeWidget *tree, const QTreeWidgetItem *groupItem,
                              const QString &trimmedName)
{
    if (trimmedName.isEmpty())
        return GroupNameCheck::Empty;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        // The item itself is skipped, so confirming a group's unchanged name is Valid rather than
        // Duplicate.
        if (item != groupItem && isGroupItem(item) && item->text(0) == trimmedName)
            return GroupNameCheck::Duplicate;
    }
    return GroupNameCheck::Valid;
}

QTreeWidgetItem *appendConnectionItem(QTreeWidget *tree, QTreeWidgetItem *groupItem,
                                      const ConnectionInfo &info)
{
    auto *item = groupItem ? new QTreeWidgetItem(groupItem) : new QTreeWidgetItem(tree);
    showConnectionProfile(item, info);
    item->setIcon(0, QIcon(QStringLiteral(":/icons/connection.svg")));
    setTreeItemKind(item, TreeItemKind::Connection);
    return item;
}

void showConnectionProfile(QTreeWidgetItem *item, const ConnectionInfo &info)
{
    item->setText(0, info.displayName);
    item->setToolTip(0, QStringLiteral("Host: ") + info.host);
}

QTreeWidgetItem *connectionItemOf(QTreeWidgetItem *item)
{
    for (; item; item = item->parent()) {
        // Walks up through the parents; a group item and the top level above it hold no
        // Connection, so a group gives null.
        if (treeItemKind(item) == TreeItemKind::Connection)
            return item;
    }
    return nullptr;
}

QTreeWidgetItem *findDatabaseItem(const QTreeWidgetItem *connectionItem, const QString &name)
{
    if (!connectionItem)
        return nullptr;
    for (int i = 0; i < connectionItem->childCount(); ++i) {
        QTreeWidgetItem *child = connectionItem->child(i);
        // Only direct children are searched, and the kind is checked, so a child of another kind
        // with the same text never matches.
        if (treeItemKind(child) == TreeItemKind::Database && child->text(0) == name)
            return child;
    }
    return nullptr;
}

void detachTreeItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // Both removeChild and takeTopLevelItem leave the item alive with its children, and the caller
    // then owns it.
    if (QTreeWidgetItem *parent = item->parent()) {
        parent->removeChild(item);
        return;
    }
    const int index = tree->indexOfTopLevelItem(item);
    // An item that is not in this tree's top level gives -1 and is left alone.
    if (index >= 0)
        tree->takeTopLevelItem(index);
}
