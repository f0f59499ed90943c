/*
 * Hides and shows the items of a QTreeWidget by a case-insensitive substring of their first
 * column, keeping each match's ancestors in sight, and keeps that filter in step with a search
 * box. The helpers recurse over items: one tests a whole subtree for a match, one applies the
 * result level by level, and one clears it. The bound filter runs at once on each text change and,
 * through a zero-interval timer, once more after items are inserted.
 */
#include "TreeSearchFilter.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

namespace {

bool matchesOrHasMatch(const QTreeWidgetItem *item, const QString &text)
{
    // Only column 0 is compared.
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
        // Only visible children are descended into; an item whose own text matches still has its
        // non-matching children hidden.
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
        // An empty text clears the hidden flag at every depth, undoing any earlier filter.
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

bool isShownInTree(const QTreeWidgetItem *item)
{
    // Walks up to the top level; a hidden flag at any level puts the item out of sight.
    for (; item; item = item->parent()) {
        if (item->isHidden())
            return false;
    }
    return true;
}

QList<QTreeWidgetItem *> shownSelectedTreeItems(const QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> shown = tree->selectedItems();
    shown.removeIf([](const QTreeWidgetItem *item) { return !isShownInTree(item); });
    return shown;
}

void bindTreeSearchFilter(QTreeWidget *tree, QLineEdit *search)
{
    QObject::connect(search, &QLineEdit::textChanged, tree,
                     [tree](const QString &text) { applyTreeSearchFilter(tree, text); });
    // Items often come one by one: the filter runs once they are all in.
    auto *refilter = new QTimer(tree);
    refilter->setSingleShot(true);
    // Several rowsInserted signals in one pass of the event loop restart the same single-shot
    // timer, so the filter runs once after control returns to the loop.
    refilter->setInterval(0);
    // The box may be deleted before the tree; the callbacks then do nothing.
    const QPointer<QLineEdit> box(search);
    QObject::connect(refilter, &QTimer::timeout, tree, [tree, box] {
        if (box)
            applyTreeSearchFilter(tree, box->text());
    });
    QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted, refilter, [refilter, box] {
        // With an empty text nothing is hidden, and new items start shown, so no refilter is
        // needed.
        if (box && !box->text().isEmpty())
            refilter->start();
    });
}
