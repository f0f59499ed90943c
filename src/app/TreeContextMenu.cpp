#include "TreeContextMenu.h"

#include "ConnectionMenuActions.h"
#include "ConnectionSessions.h"
#include "DatabaseMenuActions.h"
#include "MainWindow.h"
#include "TabArea.h"
#include "UserPrompts.h"

#include <QTreeWidget>

using Target = TreeMenuState::Target;

namespace {

// Loading rows carry no kind of their own.
bool hasKind(const QTreeWidgetItem *item)
{
    return item->data(0, Qt::UserRole).isValid();
}

} // namespace

TreeContextMenu::TreeContextMenu(const TreeMenuParts &parts)
    : m_parts(parts)
{}

std::optional<TreeMenuState> TreeContextMenu::stateOf(QTreeWidgetItem *item) const
{
    TreeMenuState state;
    if (!item)
        return state;
    if (!hasKind(item))
        return std::nullopt;
    QTreeWidgetItem *connection = connectionItemOf(item);
    switch (treeItemKind(item)) {
    case TreeItemKind::Group:
        state.target = Target::Group;
        return state;
    case TreeItemKind::Connection:
        if (!m_parts.profiles->contains(item))
            return std::nullopt;
        state.target = Target::Connection;
        state.connected = m_parts.sessions->bridge(item) != nullptr;
        return state;
    case TreeItemKind::Database:
        state.target = Target::Database;
        state.databasePageOpen = m_parts.tabs->indexOfDatabasePage(connection, item->text(0)) >= 0;
        state.clipboardHasTables = m_parts.window->hasValidClipboardData();
        return state;
    case TreeItemKind::Table:
        return std::nullopt;
    }
    return std::nullopt;
}

void TreeContextMenu::exec(const QPoint &pos)
{
    QTreeWidgetItem *item = m_parts.tree->itemAt(pos);
    const std::optional<TreeMenuState> state = stateOf(item);
    if (!state)
        return;
    TreeMenu menu(*state);
    const QAction *chosen =
        UserPrompts::instance().execMenu(menu.menu(), m_parts.tree->viewport()->mapToGlobal(pos));
    if (chosen)
        run(menu.commandOf(chosen), item);
}

void TreeContextMenu::run(TreeMenuCommand command, QTreeWidgetItem *item)
{
    ConnectionMenuActions connections(m_parts);
    switch (command) {
    case TreeMenuCommand::None:
        return;
    case TreeMenuCommand::NewConnection:
        m_parts.newConnectionInGroup(item ? item->text(0) : QString());
        return;
    case TreeMenuCommand::NewGroup:
        m_parts.newGroup();
        return;
    case TreeMenuCommand::RefreshAll:
        connections.refreshAll(!item);
        return;
    case TreeMenuCommand::RenameGroup:
        connections.renameGroup(item);
        return;
    case TreeMenuCommand::DeleteGroup:
        connections.deleteGroup(item);
        return;
    case TreeMenuCommand::Connect:
        m_parts.activate(item);
        return;
    case TreeMenuCommand::Disconnect:
        connections.disconnect(item);
        return;
    case TreeMenuCommand::NewDatabase:
        m_parts.window->newDatabase(item);
        return;
    case TreeMenuCommand::RefreshDatabases:
        connections.refreshDatabases(item);
        return;
    case TreeMenuCommand::EditConnection:
        m_parts.window->editConnection(item);
        return;
    case TreeMenuCommand::DeleteConnection:
        connections.deleteConnection(item);
        return;
    default:
        break;
    }

    DatabaseMenuActions database(m_parts, item);
    switch (command) {
    case TreeMenuCommand::OpenDatabase:
        database.open();
        return;
    case TreeMenuCommand::CloseDatabase:
        database.close();
        return;
    case TreeMenuCommand::RefreshDatabase:
        database.refresh();
        return;
    case TreeMenuCommand::ExecuteSqlFile:
        database.executeSqlFile();
        return;
    case TreeMenuCommand::DumpDatabase:
        database.dump();
        return;
    case TreeMenuCommand::PasteTables:
        database.pasteTables();
        return;
    case TreeMenuCommand::DropDatabase:
        database.drop();
        return;
    default:
        return;
    }
}
