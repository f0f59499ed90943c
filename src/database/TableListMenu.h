#pragma once

#include <QString>

class QPoint;
class QTableWidget;
class TableActions;

// The style sheet of the table menus for the current theme; `withSubmenus` adds the arrow of
// submenu entries.
QString tableMenuStyleSheet(bool withSubmenus);

// The context menu of a database page's table list, for a right click at `pos` (viewport
// coordinates): on a row, the actions on the tables it resolves to (the selection, or the row
// alone), their texts in the plural for several tables; on empty space, New Table, Paste Tables,
// the wizards' hints, Execute SQL File... and Refresh. `canPaste` enables Paste Tables. Returns
// once the chosen action is done; afterwards it touches neither the list nor its page.
void execTableListMenu(QTableWidget *list, const QPoint &pos, const TableActions &actions,
                       bool canPaste);
