#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DatabaseBridge;
class QWidget;
struct TableDumpTarget;

// Where a table's data or design tab stood among the tabs: its kind ("table_data" or
// "table_design"), its index, and whether it was the current tab.
struct TableTabPlace
{
    QString type;
    int index = -1;
    bool current = false;
};

// What the table actions (TableActions) need of the window around them, for the tables of one
// connection. The main window implements it once per connection; tests implement it to watch.
//
// Everything is called on the GUI thread. The host outlives nothing it was given: once its
// connection is closed (or its window gone), bridge() is null and the other calls do nothing.
class TableActionHost
{
public:
    virtual ~TableActionHost() = default;

    // The parent of the actions' dialogs and boxes (the main window); null once it is gone.
    virtual QWidget *dialogParent() const = 0;
    // The connection's bridge as it is now: null once the connection was closed. Ask again
    // after anything that lets the event loop run.
    virtual DatabaseBridge *bridge() const = 0;
    // The key of the connection for the window's shortcuts on a table list (its connection
    // item). Compared, never dereferenced.
    virtual void *connectionKey() const = 0;

    // The window's status bar, without a time-out.
    virtual void showStatus(const QString &message) = 0;

    // The data tab of a table (an open one is brought to the front).
    virtual void openTableData(const QString &db, const QString &table) = 0;
    // The design tab of a table (an open one is brought to the front). `onSchemaUpdated` runs
    // with the table's (possibly new) name after every save of a designer this call created;
    // nothing is attached to an open designer brought to the front.
    virtual void openTableDesign(const QString &db, const QString &table,
                                 std::function<void(const QString &table)> onSchemaUpdated) = 0;

    // For a rename: asks about the unsaved work of the table's data and design tabs as closing
    // them would, then closes them and tells where they were. Nothing (and nothing closed) when
    // the user kept one, or once the connection is closed.
    virtual std::optional<QList<TableTabPlace>> closeTableTabs(const QString &db,
                                                               const QString &table) = 0;
    // After the rename: the closed tabs open again at their places on the table under
    // `newName` (equal to `oldName` when the rename failed), and the tab that was current is
    // again; the table's tree item shows the new name at once. `onSchemaUpdated` is attached to
    // the design tabs, as openTableDesign does.
    virtual void reopenTableTabs(const QString &db, const QString &oldName, const QString &newName,
                                 const QList<TableTabPlace> &places,
                                 std::function<void(const QString &table)> onSchemaUpdated) = 0;

    // The drop-table dialogs; `onDone` runs when the dialogs say so. The tables' data and
    // design tabs come along: nothing is offered while a save in one of them runs, their unsaved
    // work is asked about once the user has confirmed the drop, and those of the tables dropped
    // close.
    virtual void dropTables(const QString &db, const QList<QString> &tables,
                            std::function<void()> onDone) = 0;
    // A change of the tables' rows that their open data tabs then read again (a truncation).
    // Refused while a save in one of those tabs runs (the window says so); else once `confirm`
    // (the action's own question) has agreed, each of those tabs with unsaved edits asks, on
    // show, whether to save or discard them, and `proceed` runs once every one may be read
    // again: at once, or once the save the user chose has succeeded. Nothing runs when the user
    // keeps the edits of one, or once the connection is closed.
    virtual void confirmTableDataChange(const QString &db, const QList<QString> &tables,
                                        const std::function<bool()> &confirm,
                                        std::function<void()> proceed) = 0;
    // Copies the tables to the clipboard in the background.
    virtual void copyTables(const QString &db, const QList<QString> &tables) = 0;
    // Pastes the clipboard's tables into `db`; `onDone` runs once they are in.
    virtual void pasteTables(const QString &db, std::function<void()> onDone) = 0;
    virtual bool hasTablesOnClipboard() const = 0;

    // A table's rows changed: its line on the database page and its open data tabs read it
    // again.
    virtual void tableDataChanged(const QString &db, const QString &table) = 0;

    // The import wizard of one table, window-modal; returns at once. `onFinished` runs when
    // it has closed: true when an import ran, false when the user left it without one.
    virtual void runImportWizard(const QString &db, const QString &table,
                                 std::function<void(bool imported)> onFinished) = 0;
    // Opens the export wizard of one table, window-modal, and returns at once; `onClosed` (may
    // be empty) runs when the wizard has closed, with whether an export ran to its end in it.
    virtual void runExportWizard(const QString &db, const QString &table,
                                 std::function<void(bool exported)> onClosed) = 0;
    // Dumps each table (or view) of `db` into its file, each in a window of its own.
    virtual void dumpTables(const QString &db, const QList<TableDumpTarget> &targets) = 0;
    // Runs an SQL script file against `db` in a window of its own. When it has ended, whatever
    // the outcome, `onFinished` runs with the status line that says how, which is shown after
    // it.
    virtual void executeSqlFile(const QString &db, const QString &path,
                                std::function<void(const QString &endStatus)> onFinished) = 0;
};
