/*
 * Records a tree item as its connection item plus database and table names, and resolves such a
 * record back into whichever item carries those names in the tree now.
 */
#include "TreeItemPath.h"

#include <QTreeWidgetItem>

TreeItemPath treeItemPath(QTreeWidgetItem *item)
{
    TreeItemPath path;
    if (!item)
        return path;
    // A connection item keeps the default kind Connection and empty names.
    switch (treeItemKind(item)) {
    case TreeItemKind::Connection:
        path.connection = item;
        break;
    case TreeItemKind::Database:
        path.connection = connectionItemOf(item);
        path.kind = TreeItemKind::Database;
        path.db = item->text(0);
        break;
    case TreeItemKind::Table:
        path.connection = connectionItemOf(item);
        path.kind = TreeItemKind::Table;
        // A table with no parent gets an empty database name, which findTreeItem will then fail to
        // find.
        path.db = item->parent() ? item->parent()->text(0) : QString();
        path.table = item->text(0);
        break;
    case TreeItemKind::Group:
        break;
    }
    // Groups, and items whose connection item cannot be found, come back as the default invalid
    // path.
    if (!path.connection)
        return TreeItemPath();
    return path;
}

QTreeWidgetItem *findTreeItem(const TreeItemPath &path)
{
    switch (path.kind) {
    case TreeItemKind::Connection:
        return path.connection;
    case TreeItemKind::Database:
        return findDatabaseItem(path.connection, path.db);
    case TreeItemKind::Table:
        // A missing database item makes findTableItem return null as well.
        return findTableItem(findDatabaseItem(path.connection, path.db), path.table);
    case TreeItemKind::Group:
        break;
    }
    return nullptr;
}

QTreeWidgetItem *findTableItem(const QTreeWidgetItem *databaseItem, const QString &name)
{
    if (!databaseItem)
        return nullptr;
    for (int i = 0; i < databaseItem->childCount(); ++i) {
        QTreeWidgetItem *child = databaseItem->child(i);
        if (treeItemKind(child) == TreeItemKind::Table && child->text(0) == name)
            return child;
    }
    return nullptr;
}
