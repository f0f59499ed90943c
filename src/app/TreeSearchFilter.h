#pragma once

class QLineEdit;
class QString;
class QTreeWidget;

// Shows the items whose text contains `text` (ignoring case) and every ancestor of such an item;
// an empty text shows every item. Only hides and shows: expansion is left as it is.
void applyTreeSearchFilter(QTreeWidget *tree, const QString &text);

// Filters `tree` by the text of `search` whenever that text changes, and again once items came
// into the tree while it holds a text (tables listed again, say), so that the tree always shows
// what the search box says.
void bindTreeSearchFilter(QTreeWidget *tree, QLineEdit *search);
