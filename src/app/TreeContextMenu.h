#pragma once

#include "TreeMenu.h"
#include "TreeMenuParts.h"

#include <QStringList>

#include <optional>

class QPoint;
class QTreeWidgetItem;
struct TreeItemPath;

// The connection tree's context menu: what lies under the pointer decides the entries, and the
// chosen one runs. Loading rows get no menu.
class TreeContextMenu final
{
public:
    explicit TreeContextMenu(const TreeMenuParts &parts);

    // `pos` is in the tree viewport's coordinates.
    void exec(const QPoint &pos);

private:
    // The menu of an item (null: the empty area); nothing for an item that has no menu. The
    // tables a table's menu acts on go to `tables`.
    std::optional<TreeMenuState> stateOf(QTreeWidgetItem *item, QStringList *tables) const;
    // The item the menu was opened on, found again after the menu ran its event loop (lists
    // that arrived meanwhile replace the items under a connection); null when it is gone.
    QTreeWidgetItem *findAgain(QTreeWidgetItem *item, const TreeItemPath &path) const;
    void runConnectionCommand(TreeMenuCommand command, QTreeWidgetItem *item);
    void runDatabaseCommand(TreeMenuCommand command, QTreeWidgetItem *item);
    void runTableCommand(TreeMenuCommand command, QTreeWidgetItem *item, const QStringList &tables);

    TreeMenuParts m_parts;
};
