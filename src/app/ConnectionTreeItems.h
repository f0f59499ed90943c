#pragma once

#include "ConnectionInfo.h"

#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

// The items of the connection tree: every item keeps its kind as an int in column 0 under
// Qt::UserRole. Items that store none (the loading placeholders) read as Connection.
enum class TreeItemKind { Connection = 0, Database = 1, Table = 2, Group = 3 };

TreeItemKind treeItemKind(const QTreeWidgetItem *item);
void setTreeItemKind(QTreeWidgetItem *item, TreeItemKind kind);

// The first top-level group item whose text is exactly `name`; null when there is none.
QTreeWidgetItem *findGroupItem(const QTreeWidget *tree, const QString &name);

// Appends an expanded, editable group item at the end of the top level. Its kind is set last, so
// that a tree with live signals reports the new group as one item change.
QTreeWidgetItem *appendGroupItem(QTreeWidget *tree, const QString &name);

// The group item named `group`, appended when there is none (`created` tells which); null for
// the top level (an empty name).
QTreeWidgetItem *groupItemFor(QTreeWidget *tree, const QString &group, bool *created = nullptr);

// The name a group item had when it was made or last renamed successfully: a refused rename
// puts it back.
QString acceptedGroupName(const QTreeWidgetItem *groupItem);
void setAcceptedGroupName(QTreeWidgetItem *groupItem, const QString &name);

// "New Group", or "New Group 2", "New Group 3", ... when taken (exact, case-sensitive).
QString nextNewGroupName(const QTreeWidget *tree);

// Texts of the top-level group items, in tree order.
QStringList groupNamesInTreeOrder(const QTreeWidget *tree);

enum class GroupNameCheck { Valid, Empty, Duplicate };

// Whether `groupItem` may be called `trimmedName`: not empty, and no other group item has it.
GroupNameCheck checkGroupName(const QTreeWidget *tree, const QTreeWidgetItem *groupItem,
                              const QString &trimmedName);

// A connection item for the profile: the last child of `groupItem`, or the last top-level item
// of `tree` when `groupItem` is null.
QTreeWidgetItem *appendConnectionItem(QTreeWidget *tree, QTreeWidgetItem *groupItem,
                                      const ConnectionInfo &info);

// Shows the profile's name and host on its connection item.
void showConnectionProfile(QTreeWidgetItem *item, const ConnectionInfo &info);

// The connection item `item` belongs to (the item itself when it is one); null for a group item
// or an item that hangs under none.
QTreeWidgetItem *connectionItemOf(QTreeWidgetItem *item);

// The first child of `connectionItem` of kind Database named exactly `name`, or null.
QTreeWidgetItem *findDatabaseItem(const QTreeWidgetItem *connectionItem, const QString &name);

// Takes the item out of its parent, or out of the top level of `tree`; keeps its children.
void detachTreeItem(QTreeWidget *tree, QTreeWidgetItem *item);
