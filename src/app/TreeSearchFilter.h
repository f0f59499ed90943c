#pragma once

#include <QList>

class QLineEdit;
class QString;
class QTreeWidget;
class QTreeWidgetItem;

// Shows the items whose text contains `text` (ignoring case) and every ancestor of such an item;
// an empty text shows every item. Only hides and shows: expansion is left as it is.
void applyTreeSearchFilter(QTreeWidget *tree, const QString &text);

// Filters `tree` by the text of `search` whenever that text changes, and again once items came
// into the tree while it holds a text (tables listed again, say), so that the tree always shows
// what the search box says.
void bindTreeSearchFilter(QTreeWidget *tree, QLineEdit *search);

// Whether the item is in sight as far as the filter goes: neither it nor an item above it is
// hidden. A selection outlives the filter's changes, so that a selected item may be out of sight.
bool isShownInTree(const QTreeWidgetItem *item);
// The selected items in sight, in the order of the selection: what keys acting on the tree's
// selection take.
QList<QTreeWidgetItem *> shownSelectedTreeItems(const QTreeWidget *tree);
