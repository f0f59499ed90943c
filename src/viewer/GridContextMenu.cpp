/*
 * Builds and shows the data grid's context menu, storing each entry's GridMenuEntry value in its
 * action's data so that the chosen action maps straight back to the entry; acting on it is left to
 * the caller.
 */
#include "GridContextMenu.h"

#include "DataTableViewerStyle.h"

#include "UserPrompts.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

namespace {

QAction *addEntry(QMenu &menu, GridMenuEntry entry, const QString &text,
                  const QString &icon = QString())
{
    QAction *action = icon.isEmpty() ? menu.addAction(text) : menu.addAction(QIcon(icon), text);
    // Stored as an int and read back with toInt in execGridContextMenu.
    action->setData(static_cast<int>(entry));
    return action;
}

// Shown beside the entry only: the grid handles the keys itself.
void showShortcut(QAction *action, QKeySequence::StandardKey key)
{
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace

GridMenuEntry execGridContextMenu(QWidget *parent, const QPoint &globalPos)
{
    QMenu menu(parent);
    menu.setStyleSheet(DataTableViewerStyle::contextMenu());
    showShortcut(addEntry(menu, GridMenuEntry::Copy, QStringLiteral("Copy")), QKeySequence::Copy);
    addEntry(menu, GridMenuEntry::CopyFieldName, QStringLiteral("Copy Field Name"));
    showShortcut(addEntry(menu, GridMenuEntry::Paste, QStringLiteral("Paste")),
                 QKeySequence::Paste);
    menu.addSeparator();
    addEntry(menu, GridMenuEntry::Refresh, QStringLiteral("Refresh"),
             QStringLiteral(":/icons/refresh.svg"));
    menu.addSeparator();
    addEntry(menu, GridMenuEntry::DeleteRecord, QStringLiteral("Delete Record"),
             QStringLiteral(":/icons/delete.svg"));
    menu.addSeparator();
    addEntry(menu, GridMenuEntry::TruncateTable, QStringLiteral("Truncate Table"));
    addEntry(menu, GridMenuEntry::ImportWizard, QStringLiteral("Import Wizard"));
    // The menu runs through UserPrompts; a menu closed without a choice gives no action, returned
    // as None.
    const QAction *chosen = UserPrompts::instance().execMenu(&menu, globalPos);
    return chosen ? static_cast<GridMenuEntry>(chosen->data().toInt()) : GridMenuEntry::None;
}
