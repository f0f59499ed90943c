/*
 * Sorts the main window's filtered events by type. Wheel events go to sideways scrolling of a
 * table list, mouse presses to closing a tab, and key presses on the tree or on a table list to
 * copy, paste and rename. Each handler returns true only when the event is to be consumed;
 * otherwise the widget still receives it. The copying, pasting, renaming and status messages
 * themselves go through the Hooks callbacks. A bridge is looked up at the moment of each key press
 * and is never kept between presses.
 */
#include "WindowShortcuts.h"

#include "ConnectionTreeItems.h"
#include "TreeSearchFilter.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWheelEvent>

#include <set>

using namespace Qt::StringLiterals;

namespace {

// Checks only that Ctrl is among the held modifiers, so Ctrl+Shift+C also matches Ctrl+C.
bool isCtrl(const QKeyEvent *key, int code)
{
    return key->key() == code && key->modifiers().testFlag(Qt::ControlModifier);
}

// The names in column 0 of the rows that hold selected cells, in row order.
QList<QString> selectedTableNames(const QTableWidget *list)
{
    // The set keeps each row once, in ascending order. For example, three cells selected in row 4
    // and one in row 2 give rows {2, 4}. A row whose column 0 has no item is skipped.
    std::set<int> rows;
    for (const QTableWidgetItem *item : list->selectedItems())
        rows.insert(item->row());
    QList<QString> names;
    for (const int row : rows) {
        if (const QTableWidgetItem *name = list->item(row, 0))
            names.append(name->text());
    }
    return names;
}

} // namespace

WindowShortcuts::WindowShortcuts(QTreeWidget *tree, QTabWidget *tabs, Hooks hooks)
    : m_tree(tree)
    , m_tabs(tabs)
    , m_hooks(std::move(hooks))
{}

bool WindowShortcuts::handle(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        return scrollListSideways(watched, event);
    case QEvent::MouseButtonPress:
        return closeTabOnMiddleClick(watched, event);
    case QEvent::KeyPress: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // m_tree is a QPointer, so after the tree is deleted it reads null and this test fails,
        // rather than comparing against a stale address.
        if (m_tree && watched == m_tree)
            return handleTreeKey(key);
        if (auto *list = qobject_cast<QTableWidget *>(watched))
            return handleListKey(list, key);
        return false;
    }
    default:
        return false;
    }
}

bool WindowShortcuts::scrollListSideways(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // Wheel events reach the list's viewport, which is a child widget, so the list is looked for
    // as the watched widget's parent. The "dbName" property marks it as a database page's table
    // list.
    auto *list = widget ? qobject_cast<QTableWidget *>(widget->parentWidget()) : nullptr;
    const auto *wheel = static_cast<const QWheelEvent *>(event);
    if (!list || !list->property("dbName").isValid() ||
        !wheel->modifiers().testFlag(Qt::ShiftModifier))
        return false;
    QScrollBar *bar = list->horizontalScrollBar();
    // The vertical wheel delta drives the horizontal bar. One notch toward the user
    // (angleDelta().y() == -120) raises the value by 120 and scrolls right; QScrollBar keeps the
    // value inside its range.
    bar->setValue(bar->value() - wheel->angleDelta().y());
    return true;
}

bool WindowShortcuts::closeTabOnMiddleClick(QObject *watched, QEvent *event)
{
    if (!m_tabs || watched != m_tabs->tabBar())
        return false;
    const auto *press = static_cast<const QMouseEvent *>(event);
    if (press->button() != Qt::MiddleButton)
        return false;
    // tabAt gives -1 for a point on no tab, such as the empty bar past the last tab, and the press
    // is then left to the bar.
    const int index = m_tabs->tabBar()->tabAt(press->position().toPoint());
    if (index < 0)
        return false;
    // Emitting the tab widget's own signal runs the same handler as the tab's close button.
    emit m_tabs->tabCloseRequested(index);
    return true;
}

bool WindowShortcuts::handleTreeKey(const QKeyEvent *key)
{
    if (isCtrl(key, Qt::Key_C)) {
        copyTreeSelection();
        return true;
    }
    if (isCtrl(key, Qt::Key_V)) {
        pasteIntoTreeSelection();
        return true;
    }
    return false;
}

void WindowShortcuts::copyTreeSelection()
{
    // The tables of the first selected table's database item: a database of the same name
    // on another connection is another database.
    const QTreeWidgetItem *databaseItem = nullptr;
    DatabaseBridge *bridge = nullptr;
    QList<QString> tables;
    // Only shown items are considered. Tables whose parent is not the first database item met are
    // ignored, so a selection spanning two databases copies only from the first.
    for (QTreeWidgetItem *item : shownSelectedTreeItems(m_tree)) {
        if (treeItemKind(item) != TreeItemKind::Table || !item->parent())
            continue;
        if (!databaseItem) {
            databaseItem = item->parent();
            // The bridge is taken once, from the first table found; if it is null, nothing is
            // copied.
            bridge = m_hooks.bridgeForItem(item);
        }
        if (item->parent() == databaseItem)
            tables.append(item->text(0));
    }
    if (!databaseItem || tables.isEmpty() || !bridge)
        return;
    m_hooks.showStatus(u"Copying %1 tables from tree..."_s.arg(tables.size()));
    m_hooks.copyTables(databaseItem->text(0), tables, bridge);
}

void WindowShortcuts::pasteIntoTreeSelection()
{
    const QList<QTreeWidgetItem *> selected = shownSelectedTreeItems(m_tree);
    // With no shown selection, the current item is the target. It must also be shown, so a current
    // item hidden by the search does nothing.
    QTreeWidgetItem *target = selected.isEmpty() ? m_tree->currentItem() : selected.first();
    if (!target || !isShownInTree(target))
        return;
    QTreeWidgetItem *databaseItem = nullptr;
    if (treeItemKind(target) == TreeItemKind::Database)
        databaseItem = target;
    else if (treeItemKind(target) == TreeItemKind::Table)
        databaseItem = target->parent();
    if (!databaseItem || !m_hooks.bridgeForItem(target))
        return;
    const QString database = databaseItem->text(0);
    // The connection item is taken now, before the paste, because it serves as the reload key once
    // the paste has been committed.
    QTreeWidgetItem *connectionItem = connectionItemOf(databaseItem);
    // The callback captures a copy of the hooks instead of this, so finishing the paste does not
    // depend on this object still existing.
    const Hooks hooks = m_hooks;
    m_hooks.pasteTables(database, connectionItem, [hooks, connectionItem, database] {
        hooks.reloadDatabase(connectionItem, database);
        hooks.showStatus(u"Tables pasted into tree."_s);
    });
}

bool WindowShortcuts::handleListKey(QTableWidget *list, const QKeyEvent *key)
{
    // Ctrl+C and Ctrl+V are consumed even when the list has no bridge or no selection and nothing
    // happens.
    if (isCtrl(key, Qt::Key_C)) {
        copyListSelection(list);
        return true;
    }
    if (isCtrl(key, Qt::Key_V)) {
        pasteIntoList(list);
        return true;
    }
    if (key->key() == Qt::Key_F2) {
        // Not the table of a row the list's filter hides, which the current cell may be in.
        const QTableWidgetItem *current = list->currentItem();
        // Returning false passes F2 on to the list when the current cell is hidden or its row has
        // no name item.
        if (!current || list->isRowHidden(current->row()) || !list->item(current->row(), 0))
            return false;
        renameCurrentTable(list);
        return true;
    }
    return false;
}

DatabaseBridge *WindowShortcuts::listBridge(const QTableWidget *list) const
{
    const QVariant connection = list->property("connectionItem");
    // The connection item is passed only as a key. A list without the property gets a null bridge,
    // and every key action on it then does nothing.
    return connection.isValid() ? m_hooks.bridgeForConnection(connection.value<void *>()) : nullptr;
}

void WindowShortcuts::copyListSelection(QTableWidget *list)
{
    DatabaseBridge *bridge = listBridge(list);
    const QList<QString> tables = selectedTableNames(list);
    if (!bridge || tables.isEmpty())
        return;
    m_hooks.showStatus(u"Copying %1 tables..."_s.arg(tables.size()));
    m_hooks.copyTables(list->property("dbName").toString(), tables, bridge);
}

void WindowShortcuts::pasteIntoList(QTableWidget *list)
{
    if (!listBridge(list))
        return;
    // The value<void *>() of a missing property is null. That case, and a pointer to an empty
    // function, both fall back to the status-only callback.
    const auto *refresh = static_cast<const std::function<void()> *>(
        list->property("performRefresh").value<void *>());
    std::function<void()> onDone;
    const Hooks hooks = m_hooks;
    // A copy of the page's refresh: it stays callable after the page has gone.
    if (refresh && *refresh) {
        // The page's refresh runs before the status message.
        onDone = [hooks, refresh = *refresh] {
            refresh();
            hooks.showStatus(u"Tables pasted into database."_s);
        };
    } else {
        onDone = [hooks] {
            hooks.showStatus(u"Tables pasted. Please Refresh if needed."_s);
        };
    }
    // The raw connection item pointer is the paste's key, the same one listBridge used.
    m_hooks.pasteTables(list->property("dbName").toString(),
                        list->property("connectionItem").value<void *>(), onDone);
}

void WindowShortcuts::renameCurrentTable(QTableWidget *list)
{
    // The bridge is checked again here. The name comes from column 0 of the current row, which
    // handleListKey has already found to exist.
    if (listBridge(list))
        m_hooks.renameTable(list, list->item(list->currentItem()->row(), 0)->text());
}
