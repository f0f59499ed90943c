#pragma once

class QString;
class QTreeWidget;

// Shows the items whose text contains `text` (ignoring case) and every ancestor of such an item;
// an empty text shows every item. Only hides and shows: expansion is left as it is.
void applyTreeSearchFilter(QTreeWidget *tree, const QString &text);
