/*
 * Flattens a tree widget depth first, parents before children, into lines of column 0's text
 * indented two spaces per level, e.g. "a", "  b", "    c", "d".
 */
#include "TreeOutline.h"

#include <QTreeWidget>

namespace {

void outlineItem(const QTreeWidgetItem *item, int depth, QStringList &lines)
{
    lines.append(QString(depth * 2, QLatin1Char(' ')) + item->text(0));
    for (int i = 0; i < item->childCount(); ++i)
        outlineItem(item->child(i), depth + 1, lines);
}

} // namespace

QStringList treeOutline(const QTreeWidget *tree)
{
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        outlineItem(tree->topLevelItem(i), 0, lines);
    return lines;
}
