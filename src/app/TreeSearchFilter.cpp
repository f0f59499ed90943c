#include "TreeSearchFilter.h"

#include <QTreeWidget>

namespace {

bool matchesOrHasMatch(const QTreeWidgetItem *item, const QString &text)
{
    if (item->text(0).contains(text, Qt::CaseInsensitive))
        return true;
    for (int i = 0; i < item->childCount(); ++i) {
        if (matchesOrHasMatch(item->child(i), text))
            return true;
    }
    return false;
}

void filterChildren(QTreeWidgetItem *item, const QString &text)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        const bool visible = matchesOrHasMatch(child, text);
        child->setHidden(!visible);
        if (visible)
            filterChildren(child, text);
    }
}

void showAll(QTreeWidgetItem *item)
{
    item->setHidden(false);
    for (int i = 0; i < item->childCount(); ++i)
        showAll(item->child(i));
}

} // namespace

void applyTreeSearchFilter(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        if (text.isEmpty()) {
            showAll(item);
            continue;
        }
        const bool visible = matchesOrHasMatch(item, text);
        item->setHidden(!visible);
        if (visible)
            filterChildren(item, text);
    }
}
