#pragma once

#include "ConnectionTreeItems.h"

#include <QString>

class QTreeWidgetItem;

// Where a database or table item sits: its connection item and the names on the way. Tabs and
// pending requests keep this instead of the item, because the items under a connection are
// replaced whenever a list is read again; only connection items live as long as their profile.
struct TreeItemPath
{
    QTreeWidgetItem *connection = nullptr;
    TreeItemKind kind = TreeItemKind::Connection;
    QString db;
    QString table;

    bool isValid() const { return connection != nullptr; }
    friend bool operator==(const TreeItemPath &, const TreeItemPath &) = default;
};

// The path of a connection, database or table item; an invalid path for anything else.
TreeItemPath treeItemPath(QTreeWidgetItem *item);
// The item the path names in the tree as it is now, or null.
QTreeWidgetItem *findTreeItem(const TreeItemPath &path);
// The first child of kind Table of `databaseItem` named exactly `name`, or null.
QTreeWidgetItem *findTableItem(const QTreeWidgetItem *databaseItem, const QString &name);
