#pragma once

#include <QStringList>

class QTreeWidget;

// The tree as text: one line per item in tree order, children indented by two blanks per level.
QStringList treeOutline(const QTreeWidget *tree);
