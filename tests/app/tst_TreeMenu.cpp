/*
 * Checks the context menu that TreeMenu builds for a tree item: which entries appear, in what
 * order, and with which labels, keys and enabled state. It also checks that each entry maps to its
 * own command. entries() flattens a menu into readable strings, so one data-driven test can
 * compare a whole menu per TreeMenuState row. state() sets only the target, and each row switches
 * on the flags it tests. The second test walks every action, submenus included, through commandOf.
 */
#include "TreeMenu.h"

#include <QAction>
#include <QTest>

using namespace Qt::StringLiterals;
using Target = TreeMenuState::Target;

namespace {

// The entries as a user reads them: "-" for a separator, "(x)" for a disabled entry, "x [key]"
// for one that shows a key, "x > a | b" for a submenu.
QStringList entries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            texts << u"-"_s;
            continue;
        }
        QString text = action->text();
        if (!action->shortcut().isEmpty())
            text += u" ["_s + action->shortcut().toString() + u']';
        // Recursion puts a submenu inline, joined by " | ", as in "Duplicate Table > Structure and
        // Data | Structure Only".
        if (action->menu())
            text += u" > "_s + entries(action->menu()).join(u" | "_s);
        // The parentheses go on last, around the key too, so a disabled entry reads "(Paste Tables
        // [Ctrl+V])".
        texts << (action->isEnabled() ? text : u'(' + text + u')');
    }
    return texts;
}

// All fields other than target keep what a default-constructed TreeMenuState holds, so empty_area
// tests the menu with no flags set.
TreeMenuState state(Target target)
{
    TreeMenuState state;
    state.target = target;
    return state;
}

} // namespace

// Lets TreeMenuState travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(TreeMenuState)

class tst_TreeMenu : public QObject
{
    Q_OBJECT

private slots:
    void entriesFollowTheItem_data();
    void entriesFollowTheItem();
    void everyEntryHasItsCommand();
};

void tst_TreeMenu::entriesFollowTheItem_data()
{
    QTest::addColumn<TreeMenuState>("menuState");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty_area") << state(Target::EmptyArea)
                                << QStringList{"New Connection", "New Group", "-", "Refresh"};
    QTest::newRow("group") << state(Target::Group)
                           << QStringList{"New Connection", "New Group",    "-",
                                          "Rename Group",   "Delete Group", "Refresh"};
    // A closed connection offers Connect and Edit Connection.... The open row below swaps Connect
    // for Disconnect, drops editing and adds New Database.
    QTest::newRow("connection_closed")
        << state(Target::Connection)
        << QStringList{"Connect", "Refresh", "Edit Connection...", "-", "Delete Connection"};
    TreeMenuState connected = state(Target::Connection);
    connected.connected = true;
    QTest::newRow("connection_open")
        << connected
        << QStringList{"Disconnect", "New Database", "Refresh", "-", "Delete Connection"};

    // With no tables on the clipboard, Paste Tables still shows its key but is disabled. The next
    // row also sets databasePageOpen, which turns Open Database into Close Database.
    QTest::newRow("database_closed_empty_clipboard")
        << state(Target::Database) << QStringList{"Open Database",
                                                  "Refresh",
                                                  "Execute SQL File...",
                                                  "Dump SQL File...",
                                                  "New Table...",
                                                  "(Paste Tables [Ctrl+V])",
                                                  "-",
                                                  "Drop Database..."};
    TreeMenuState openDatabase = state(Target::Database);
    openDatabase.databasePageOpen = true;
    openDatabase.clipboardHasTables = true;
    QTest::newRow("database_open_tables_on_clipboard")
        << openDatabase << QStringList{"Close Database",
                                       "Refresh",
                                       "Execute SQL File...",
                                       "Dump SQL File...",
                                       "New Table...",
                                       "Paste Tables [Ctrl+V]",
                                       "-",
                                       "Drop Database..."};

    TreeMenuState oneTable = state(Target::Table);
    oneTable.tableCount = 1;
    QTest::newRow("one_table") << oneTable
                               << QStringList{
                                      "Open Table",
                                      "Design Table",
                                      "New Table",
                                      "Copy Tables [Ctrl+C]",
                                      "(Paste Tables [Ctrl+V])",
                                      "-",
                                      "Drop Table",
                                      "Truncate Table",
                                      "Duplicate Table > Structure and Data | Structure Only",
                                      "-",
                                      "Export Wizard",
                                      "Import Wizard",
                                      "Dump SQL File",
                                      "-",
                                      "Rename Table",
                                      "Refresh"};
    // Copied from the one-table state, so only the open tab and clipboard differ: Open Table
    // becomes Close Table and Paste is enabled.
    TreeMenuState openTable = oneTable;
    openTable.tableTabOpen = true;
    openTable.clipboardHasTables = true;
    QTest::newRow("one_open_table")
        << openTable
        << QStringList{"Close Table",
                       "Design Table",
                       "New Table",
                       "Copy Tables [Ctrl+C]",
                       "Paste Tables [Ctrl+V]",
                       "-",
                       "Drop Table",
                       "Truncate Table",
                       "Duplicate Table > Structure and Data | Structure Only",
                       "-",
                       "Export Wizard",
                       "Import Wizard",
                       "Dump SQL File",
                       "-",
                       "Rename Table",
                       "Refresh"};
    // With tableCount 3, labels turn plural, the wizards run per table and Rename Table is
    // disabled. With a tab open, both Open Tables and Close Tables are listed.
    TreeMenuState severalTables = state(Target::Table);
    severalTables.tableCount = 3;
    severalTables.tableTabOpen = true;
    QTest::newRow("several_tables")
        << severalTables
        << QStringList{"Open Tables",
                       "Close Tables",
                       "Design Tables",
                       "New Table",
                       "Copy Tables [Ctrl+C]",
                       "(Paste Tables [Ctrl+V])",
                       "-",
                       "Drop Tables",
                       "Truncate Tables",
                       "Duplicate Tables > Structure and Data | Structure Only",
                       "-",
                       "Export Wizard (each table)",
                       "Import Wizard (each table)",
                       "Dump SQL Files",
                       "-",
                       "(Rename Table)",
                       "Refresh"};
}

void tst_TreeMenu::entriesFollowTheItem()
{
    QFETCH(TreeMenuState, menuState);
    QFETCH(QStringList, expected);

    TreeMenu menu(menuState);
    QCOMPARE(entries(menu.menu()), expected);
}

// Every entry a user can choose, the submenu's included, leads somewhere, and each to another
// command; separators and unknown actions lead nowhere.
void tst_TreeMenu::everyEntryHasItsCommand()
{
    // Every target is built with tableCount 2, so the table menu is in its several-tables form;
    // the other flags keep their defaults.
    for (const Target target :
         {Target::EmptyArea, Target::Group, Target::Connection, Target::Database, Target::Table}) {
        TreeMenuState menuState = state(target);
        menuState.tableCount = 2;
        TreeMenu menu(menuState);
        QList<TreeMenuCommand> seen;
        QList<QAction *> actions = menu.menu()->actions();
        // Indexing rather than a range loop, because submenu actions are appended while the list
        // is walked and the size is read again each pass.
        for (int i = 0; i < actions.size(); ++i) {
            QAction *action = actions[i];
            // An action that only opens a submenu has no command of its own; its children are
            // checked later in the same loop.
            if (action->menu()) {
                actions += action->menu()->actions();
                QCOMPARE(menu.commandOf(action), TreeMenuCommand::None);
                continue;
            }
            const TreeMenuCommand command = menu.commandOf(action);
            // None is allowed for separators and nothing else.
            QCOMPARE(command == TreeMenuCommand::None, action->isSeparator());
            if (!action->isSeparator()) {
                // Commands must differ within one menu, submenu included; the text of the repeated
                // entry is reported.
                QVERIFY2(!seen.contains(command), qPrintable(action->text()));
                seen << command;
            }
        }
        // An action the menu never created must also map to None.
        QAction stranger;
        QCOMPARE(menu.commandOf(&stranger), TreeMenuCommand::None);
    }
}

QTEST_MAIN(tst_TreeMenu)
#include "tst_TreeMenu.moc"
