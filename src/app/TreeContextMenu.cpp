/*
 * Turns a right-click on the connection tree into a command. stateOf reads what lies under the
 * pointer into a TreeMenuState, TreeMenu builds the entries from it, and the chosen command goes
 * to the connection, database or table actions. The item's TreeItemPath is taken before the menu
 * runs its event loop and is resolved again by findAgain afterwards, because lists that arrive
 * meanwhile can replace the items under a connection. A command whose item is gone is dropped;
 * only the empty area acts without an item.
 */
#include "TreeContextMenu.h"

#include "ConnectionMenuActions.h"
#include "ConnectionProfiles.h"
#include "ConnectionSessions.h"
#include "ConnectionTreeItems.h"
#include "DatabaseMenuActions.h"
#include "SessionTableClipboard.h"
#include "TabArea.h"
#include "TableContextTargets.h"
#include "TableMenuActions.h"
#include "TreeItemPath.h"
#include "UserPrompts.h"

#include <QTreeWidget>

using Target = TreeMenuState::Target;

namespace {

// Loading rows carry no kind of their own.
bool hasKind(const QTreeWidgetItem *item)
{
    // Any item with no value under column 0's user role counts as kindless, and stateOf gives it
    // no menu.
    return item->data(0, Qt::UserRole).isValid();
}

} // namespace

TreeContextMenu::TreeContextMenu(const TreeMenuParts &parts)
    : m_parts(parts)
{}

std::optional<TreeMenuState> TreeContextMenu::stateOf(QTreeWidgetItem *item,
                                                      QStringList *tables) const
{
    TreeMenuState state;
    // A null item is the empty area below the rows: the default state, whose target is EmptyArea,
    // so its menu still opens.
    if (!item)
        return state;
    if (!hasKind(item))
        return std::nullopt;
    // Looked up once for every case, but only the Database case uses it, to find the page opened
    // for this connection and database name.
    QTreeWidgetItem *connection = connectionItemOf(item);
    switch (treeItemKind(item)) {
    case TreeItemKind::Group:
        state.target = Target::Group;
        return state;
    case TreeItemKind::Connection:
        // When the profiles do not contain the item, no menu opens.
        if (!m_parts.profiles->contains(item))
            return std::nullopt;
        state.target = Target::Connection;
        // Connected is only whether the sessions hold a bridge for the item.
        state.connected = m_parts.sessions->bridge(item) != nullptr;
        return state;
    case TreeItemKind::Database:
        state.target = Target::Database;
        // A negative index means no page is open for this connection and database name.
        state.databasePageOpen = m_parts.tabs->indexOfDatabasePage(connection, item->text(0)) >= 0;
        state.clipboardHasTables = m_parts.clipboard->hasTables();
        return state;
    // `tables` must point to a list here; it is written before the checks below, so it may hold
    // names even when no menu opens.
    case TreeItemKind::Table:
        *tables = resolveTreeTableContextTargets(m_parts.tree, item);
        if (tables->isEmpty() || !item->parent())
            return std::nullopt;
        state.target = Target::Table;
        // Three selected tables give a tableCount of 3, which makes TreeMenu choose its plural
        // entries.
        state.tableCount = int(tables->size());
        state.tableTabOpen = m_parts.tabs->indexForTreeItem(item) >= 0;
        state.clipboardHasTables = m_parts.clipboard->hasTables();
        return state;
    }
    // Reached only when treeItemKind returns a value outside the four cases.
    return std::nullopt;
}

QTreeWidgetItem *TreeContextMenu::findAgain(QTreeWidgetItem *item, const TreeItemPath &path) const
{
    if (!item)
        return nullptr;
    if (path.isValid()) {
        // Connection items live as long as their profile; the items below them are replaced.
        if (!m_parts.profiles->contains(path.connection))
            return nullptr;
        return findTreeItem(path);
    }
    // An invalid path is what treeItemPath gives a group item, which is returned only while the
    // tree still has it at the top level.
    return m_parts.tree->indexOfTopLevelItem(item) >= 0 ? item : nullptr;
}

void TreeContextMenu::exec(const QPoint &pos)
{
    // itemAt gives null over the empty area, which stateOf turns into the EmptyArea menu.
    QTreeWidgetItem *item = m_parts.tree->itemAt(pos);
    QStringList tables;
    const std::optional<TreeMenuState> state = stateOf(item, &tables);
    if (!state)
        return;
    // Taken before the menu opens, since the menu's event loop may let new listings replace the
    // item.
    const TreeItemPath path = treeItemPath(item);
    TreeMenu menu(*state);
    const QAction *chosen =
        UserPrompts::instance().execMenu(menu.menu(), m_parts.tree->viewport()->mapToGlobal(pos));
    // An action the menu did not record, or none at all, gives None, and nothing runs.
    const TreeMenuCommand command = menu.commandOf(chosen);
    if (command == TreeMenuCommand::None)
        return;
    // From here on `item` is null when the clicked item is gone, and the Group, Connection,
    // Database and Table cases then do nothing.
    item = findAgain(item, path);
    switch (state->target) {
    case Target::EmptyArea:
        // With no item, New Connection goes to no group and refreshAll is passed true.
        runConnectionCommand(command, nullptr);
        return;
    case Target::Group:
    case Target::Connection:
        if (item)
            runConnectionCommand(command, item);
        return;
    case Target::Database:
        if (item)
            runDatabaseCommand(command, item);
        return;
    case Target::Table:
        // `tables` was read before the menu opened, so it lists the targets as they were then.
        if (item)
            runTableCommand(command, item, tables);
        return;
    }
}

void TreeContextMenu::runConnectionCommand(TreeMenuCommand command, QTreeWidgetItem *item)
{
    ConnectionMenuActions actions(m_parts);
    switch (command) {
    case TreeMenuCommand::NewConnection:
        // Only the empty-area and group menus offer this entry, so the name is the group's text or
        // empty.
        m_parts.newConnectionInGroup(item ? item->text(0) : QString());
        break;
    case TreeMenuCommand::NewGroup:
        m_parts.newGroup();
        break;
    case TreeMenuCommand::RefreshAll:
        // True only from the empty area; from a group menu refreshAll gets false.
        actions.refreshAll(!item);
        break;
    case TreeMenuCommand::RenameGroup:
        m_parts.renameGroup(item);
        break;
    case TreeMenuCommand::DeleteGroup:
        m_parts.deleteGroup(item);
        break;
    case TreeMenuCommand::Connect:
        m_parts.activate(item);
        break;
    case TreeMenuCommand::Disconnect:
        actions.disconnect(item);
        break;
    case TreeMenuCommand::NewDatabase:
        m_parts.newDatabase(item);
        break;
    case TreeMenuCommand::RefreshDatabases:
        actions.refreshDatabases(item);
        break;
    case TreeMenuCommand::EditConnection:
        m_parts.editConnection(item);
        break;
    case TreeMenuCommand::DeleteConnection:
        actions.deleteConnection(item);
        break;
    // exec routes by target, so commands from the other menus end up here and do nothing.
    default:
        break;
    }
}

void TreeContextMenu::runDatabaseCommand(TreeMenuCommand command, QTreeWidgetItem *item)
{
    // The actions are bound to the item found again after the menu, not to the one that was
    // clicked.
    DatabaseMenuActions actions(m_parts, item);
    switch (command) {
    case TreeMenuCommand::OpenDatabase:
        actions.open();
        break;
    case TreeMenuCommand::CloseDatabase:
        actions.close();
        break;
    case TreeMenuCommand::RefreshDatabase:
        actions.refresh();
        break;
    case TreeMenuCommand::ExecuteSqlFile:
        actions.executeSqlFile();
        break;
    case TreeMenuCommand::DumpDatabase:
        actions.dump();
        break;
    case TreeMenuCommand::NewTable:
        actions.createTable();
        break;
    case TreeMenuCommand::PasteTables:
        actions.pasteTables();
        break;
    case TreeMenuCommand::DropDatabase:
        actions.drop();
        break;
    default:
        break;
    }
}

void TreeContextMenu::runTableCommand(TreeMenuCommand command, QTreeWidgetItem *item,
                                      const QStringList &tables)
{
    // `tables` may name several tables when more than one was selected, while `item` is the one
    // under the pointer.
    TableMenuActions actions(m_parts, item, tables);
    switch (command) {
    case TreeMenuCommand::OpenTables:
        actions.open();
        break;
    case TreeMenuCommand::CloseTables:
        actions.close();
        break;
    case TreeMenuCommand::DesignTables:
        actions.design();
        break;
    case TreeMenuCommand::NewTable:
        actions.createTable();
        break;
    case TreeMenuCommand::CopyTables:
        actions.copy();
        break;
    case TreeMenuCommand::PasteTables:
        actions.paste();
        break;
    case TreeMenuCommand::DropTables:
        actions.drop();
        break;
    case TreeMenuCommand::TruncateTables:
        actions.truncate();
        break;
    case TreeMenuCommand::DuplicateWithData:
    case TreeMenuCommand::DuplicateStructureOnly:
        // Both entries share one action; the flag is true only for "Structure and Data".
        actions.duplicate(command == TreeMenuCommand::DuplicateWithData);
        break;
    case TreeMenuCommand::ExportTables:
        actions.exportEach();
        break;
    case TreeMenuCommand::ImportTables:
        actions.importEach();
        break;
    case TreeMenuCommand::DumpTables:
        actions.dump();
        break;
    case TreeMenuCommand::RenameTable:
        actions.rename();
        break;
    case TreeMenuCommand::RefreshTables:
        actions.refresh();
        break;
    default:
        break;
    }
}
