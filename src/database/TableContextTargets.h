#pragma once

#include <QStringList>

class QTableWidget;
class QTableWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

// The tables a table-list menu opened on `item` acts on: the selected rows when the item's row
// is among them, else that row alone; the names of column 0, in row order.
QStringList resolveTableListContextTargets(QTableWidget *list, QTableWidgetItem *item);
// The tables a tree menu opened on `item` acts on: the selected table items of the item's
// database when the item is among them, else the item alone; sorted ignoring case. An item
// that is not a table (kind 2 under Qt::UserRole) gives its own text.
QStringList resolveTreeTableContextTargets(QTreeWidget *tree, QTreeWidgetItem *item);
