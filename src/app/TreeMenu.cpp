/*
 * Builds the connection tree's context menu for one TreeMenuState and remembers the command each
 * entry stands for. The constructor picks one build method by target. Every entry goes through
 * add, which records its action in m_commands, so commandOf can map the action the caller got back
 * to a command, and anything unrecorded to None. The entries and their wording follow the state:
 * whether the connection has a session, whether a page or tab is open, how many tables, and
 * whether the clipboard holds tables.
 */
#include "TreeMenu.h"

#include "AppTheme.h"
#include "MainWindowStyle.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>

using namespace Qt::StringLiterals;

namespace {

// The keys are the window's own (its event filter on the tree handles them); the entries only
// show them.
void showKey(QAction *action, QKeySequence::StandardKey key)
{
    // WidgetShortcut confines the key to the widget the action is added to, the menu, so it does
    // not compete with the window's own handling of the same keys in the tree.
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace

TreeMenu::TreeMenu(const TreeMenuState &state)
{
    // Without the last rule a disabled entry would look like any other.
    m_menu.setStyleSheet(
        MainWindowStyle::treeContextMenu() +
        u"QMenu::item:disabled { color: %1; }"_s.arg(QString(AppTheme::textDisabled)));
    // Only the builder for the state's target runs, and each one reads only the state fields it
    // needs.
    switch (state.target) {
    case TreeMenuState::Target::EmptyArea:
        buildEmptyArea();
        break;
    case TreeMenuState::Target::Group:
        buildGroup();
        break;
    case TreeMenuState::Target::Connection:
        buildConnection(state.connected);
        break;
    case TreeMenuState::Target::Database:
        buildDatabase(state);
        break;
    case TreeMenuState::Target::Table:
        buildTable(state);
        break;
    }
}

TreeMenuCommand TreeMenu::commandOf(const QAction *action) const
{
    // A null action, or one the menu did not record, is not a key and gives None.
    return m_commands.value(action, TreeMenuCommand::None);
}

QAction *TreeMenu::add(const QString &text, TreeMenuCommand command, const QString &icon)
{
    return add(&m_menu, text, command, icon);
}

QAction *TreeMenu::add(QMenu *menu, const QString &text, TreeMenuCommand command,
                       const QString &icon)
{
    // An empty icon path adds a text-only entry; the database and table entries are all built this
    // way.
    QAction *action = icon.isEmpty() ? menu->addAction(text) : menu->addAction(QIcon(icon), text);
    // Submenu entries are recorded here too, so commandOf knows them even though they live in
    // another QMenu.
    m_commands.insert(action, command);
    return action;
}

void TreeMenu::buildEmptyArea()
{
    add(u"New Connection"_s, TreeMenuCommand::NewConnection, u":/icons/new_connection.svg"_s);
    add(u"New Group"_s, TreeMenuCommand::NewGroup, u":/icons/folder.svg"_s);
    m_menu.addSeparator();
    add(u"Refresh"_s, TreeMenuCommand::RefreshAll, u":/icons/refresh.svg"_s);
}

void TreeMenu::buildGroup()
{
    add(u"New Connection"_s, TreeMenuCommand::NewConnection, u":/icons/new_connection.svg"_s);
    add(u"New Group"_s, TreeMenuCommand::NewGroup, u":/icons/folder.svg"_s);
    m_menu.addSeparator();
    add(u"Rename Group"_s, TreeMenuCommand::RenameGroup, u":/icons/rename.svg"_s);
    add(u"Delete Group"_s, TreeMenuCommand::DeleteGroup, u":/icons/delete.svg"_s);
    add(u"Refresh"_s, TreeMenuCommand::RefreshAll, u":/icons/refresh.svg"_s);
}

void TreeMenu::buildConnection(bool connected)
{
    // Disconnect and New Database show only with a session, Connect and Edit Connection only
    // without one; Refresh and Delete Connection show in both.
    if (connected) {
        add(u"Disconnect"_s, TreeMenuCommand::Disconnect, u":/icons/disconnect.svg"_s);
        add(u"New Database"_s, TreeMenuCommand::NewDatabase, u":/icons/database_add.svg"_s);
    } else {
        add(u"Connect"_s, TreeMenuCommand::Connect, u":/icons/connect.svg"_s);
    }
    add(u"Refresh"_s, TreeMenuCommand::RefreshDatabases, u":/icons/refresh.svg"_s);
    if (!connected)
        add(u"Edit Connection..."_s, TreeMenuCommand::EditConnection, u":/icons/edit.svg"_s);
    m_menu.addSeparator();
    add(u"Delete Connection"_s, TreeMenuCommand::DeleteConnection, u":/icons/delete.svg"_s);
}

void TreeMenu::buildDatabase(const TreeMenuState &state)
{
    // The open/close entry follows whether the page is open; either one gives a command that
    // runDatabaseCommand handles.
    if (state.databasePageOpen)
        add(u"Close Database"_s, TreeMenuCommand::CloseDatabase);
    else
        add(u"Open Database"_s, TreeMenuCommand::OpenDatabase);
    add(u"Refresh"_s, TreeMenuCommand::RefreshDatabase);
    add(u"Execute SQL File..."_s, TreeMenuCommand::ExecuteSqlFile);
    add(u"Dump SQL File..."_s, TreeMenuCommand::DumpDatabase);
    add(u"New Table..."_s, TreeMenuCommand::NewTable);
    QAction *paste = add(u"Paste Tables"_s, TreeMenuCommand::PasteTables);
    // Paste always shows, but it stays disabled when the clipboard holds no tables, and the
    // constructor's rule greys it.
    paste->setEnabled(state.clipboardHasTables);
    showKey(paste, QKeySequence::Paste);
    m_menu.addSeparator();
    add(u"Drop Database..."_s, TreeMenuCommand::DropDatabase);
}

void TreeMenu::buildTable(const TreeMenuState &state)
{
    // A tableCount of 3 gives both Open Tables and Close Tables; a count of 1 gives a single
    // entry, chosen by whether a tab shows the table.
    const bool plural = state.tableCount > 1;
    if (plural) {
        add(u"Open Tables"_s, TreeMenuCommand::OpenTables);
        add(u"Close Tables"_s, TreeMenuCommand::CloseTables);
    } else if (state.tableTabOpen) {
        add(u"Close Table"_s, TreeMenuCommand::CloseTables);
    } else {
        add(u"Open Table"_s, TreeMenuCommand::OpenTables);
    }
    add(plural ? u"Design Tables"_s : u"Design Table"_s, TreeMenuCommand::DesignTables);
    add(u"New Table"_s, TreeMenuCommand::NewTable);
    showKey(add(u"Copy Tables"_s, TreeMenuCommand::CopyTables), QKeySequence::Copy);
    QAction *paste = add(u"Paste Tables"_s, TreeMenuCommand::PasteTables);
    paste->setEnabled(state.clipboardHasTables);
    showKey(paste, QKeySequence::Paste);
    m_menu.addSeparator();
    add(plural ? u"Drop Tables"_s : u"Drop Table"_s, TreeMenuCommand::DropTables);
    add(plural ? u"Truncate Tables"_s : u"Truncate Table"_s, TreeMenuCommand::TruncateTables);
    // A child of the menu, so that it takes the menu's style sheet.
    QMenu *duplicate = m_menu.addMenu(plural ? u"Duplicate Tables"_s : u"Duplicate Table"_s);
    add(duplicate, u"Structure and Data"_s, TreeMenuCommand::DuplicateWithData);
    add(duplicate, u"Structure Only"_s, TreeMenuCommand::DuplicateStructureOnly);
    m_menu.addSeparator();
    add(plural ? u"Export Wizard (each table)"_s : u"Export Wizard"_s,
        TreeMenuCommand::ExportTables);
    add(plural ? u"Import Wizard (each table)"_s : u"Import Wizard"_s,
        TreeMenuCommand::ImportTables);
    add(plural ? u"Dump SQL Files"_s : u"Dump SQL File"_s, TreeMenuCommand::DumpTables);
    m_menu.addSeparator();
    // Renaming works on one table only, so with two or more tables the entry shows disabled.
    add(u"Rename Table"_s, TreeMenuCommand::RenameTable)->setEnabled(!plural);
    add(u"Refresh"_s, TreeMenuCommand::RefreshTables);
}
