#pragma once

#include "TreeMenu.h"
#include "TreeMenuParts.h"

class QPoint;
class QTreeWidgetItem;

// The connection tree's context menu: what lies under the pointer decides the entries, and the
// chosen one runs. Loading rows get no menu.
class TreeContextMenu final
{
public:
    explicit TreeContextMenu(const TreeMenuParts &parts);

    // `pos` is in the tree viewport's coordinates.
    void exec(const QPoint &pos);

    // The menu state of an item (null: the empty area); nothing for an item that has no menu.
    std::optional<TreeMenuState> stateOf(QTreeWidgetItem *item) const;

private:
    void run(TreeMenuCommand command, QTreeWidgetItem *item);

    TreeMenuParts m_parts;
};
