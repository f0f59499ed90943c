#pragma once

#include <QHash>
#include <QMenu>

class QAction;

// What the connection tree's context menu can ask for.
enum class TreeMenuCommand {
    None,
    // empty area and groups
    NewConnection,
    NewGroup,
    RefreshAll,
    RenameGroup,
    DeleteGroup,
    // connections
    Connect,
    Disconnect,
    NewDatabase,
    RefreshDatabases,
    EditConnection,
    DeleteConnection,
    // databases
    OpenDatabase,
    CloseDatabase,
    RefreshDatabase,
    ExecuteSqlFile,
    DumpDatabase,
    NewTable,
    PasteTables,
    DropDatabase,
    // tables (NewTable and PasteTables as well)
    OpenTables,
    CloseTables,
    DesignTables,
    CopyTables,
    DropTables,
    TruncateTables,
    DuplicateWithData,
    DuplicateStructureOnly,
    ExportTables,
    ImportTables,
    DumpTables,
    RenameTable,
    RefreshTables,
};

// What lies under the pointer, and what the menu's entries depend on.
struct TreeMenuState
{
    enum class Target { EmptyArea, Group, Connection, Database, Table };

    Target target = Target::EmptyArea;
    // A connection: it has a session (also while its connect still runs).
    bool connected = false;
    // A database: its page is open on its connection.
    bool databasePageOpen = false;
    // A table: the number of tables the menu acts on, and, for one, whether a tab shows it.
    int tableCount = 0;
    bool tableTabOpen = false;
    bool clipboardHasTables = false;
};

// The context menu of one kind of tree item (or of the empty area), built for the current theme.
// The caller runs menu() and asks commandOf() what the chosen entry means.
class TreeMenu final
{
public:
    explicit TreeMenu(const TreeMenuState &state);
    TreeMenu(const TreeMenu &) = delete;
    TreeMenu &operator=(const TreeMenu &) = delete;

    QMenu *menu() { return &m_menu; }
    TreeMenuCommand commandOf(const QAction *action) const;

private:
    QAction *add(const QString &text, TreeMenuCommand command, const QString &icon = {});
    QAction *add(QMenu *menu, const QString &text, TreeMenuCommand command,
                 const QString &icon = {});
    void buildEmptyArea();
    void buildGroup();
    void buildConnection(bool connected);
    void buildDatabase(const TreeMenuState &state);
    void buildTable(const TreeMenuState &state);

    QMenu m_menu;
    QHash<const QAction *, TreeMenuCommand> m_commands;
};
