/*
 * Decides which table names a context menu acts on, for the flat table list and for the connection
 * tree. A right-click on an item inside the current selection acts on the whole selection,
 * otherwise on that item alone. The list keeps row order, while the tree keeps only table items
 * under the clicked item's parent and sorts their names ignoring case.
 */
#include "TableContextTargets.h"

#include <QSet>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int kTableKind = 2; // the connection tree's kind of table items

} // namespace

QStringList resolveTableListContextTargets(QTableWidget *list, QTableWidgetItem *item)
{
    if (!list || !item)
        return {};
    // A set, since a row with several selected cells would otherwise be counted once per cell.
    QSet<int> rows;
    const QList<QTableWidgetItem *> selected = list->selectedItems();
    for (const QTableWidgetItem *cell : selected)
        rows.insert(cell->row());
    // Example: rows 1 and 3 selected and a right-click on row 5 gives row 5's name alone.
    if (!rows.contains(item->row()))
        rows = {item->row()};
    QList<int> ordered(rows.begin(), rows.end());
    std::sort(ordered.begin(), ordered.end());
    QStringList names;
    for (int row : std::as_const(ordered)) {
        // A row with no item in column 0 is skipped, so fewer names than rows can come back.
        if (const QTableWidgetItem *name = list->item(row, 0))
            names.append(name->text());
    }
    return names;
}

QStringList resolveTreeTableContextTargets(QTreeWidget *tree, QTreeWidgetItem *item)
{
    if (!tree || !item)
        return {};
    // Anything but a table item under a parent, such as a top-level database item, acts on itself
    // only.
    if (!item->parent() || item->data(0, Qt::UserRole).toInt() != kTableKind)
        return {item->text(0)};
    QList<QTreeWidgetItem *> chosen;
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    for (QTreeWidgetItem *candidate : selected) {
        if (candidate->data(0, Qt::UserRole).toInt() == kTableKind &&
            candidate->parent() == item->parent())
            chosen.append(candidate);
    }
    if (!chosen.contains(item))
        chosen = {item};
    QStringList names;
    for (const QTreeWidgetItem *table : std::as_const(chosen))
        names.append(table->text(0));
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}
