#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DatabaseBridge;
class JobProgressDialog;
class TableActionHost;
class QWidget;
struct JobOutcome;
struct StatusResult;
struct TableDuplicateReport;
struct TableFailure;
struct TableTabPlace;

// The actions on tables of one database, as the database page's toolbar and table-list menu
// and the connection tree's table menu offer them: open, design, create, drop, truncate,
// duplicate, rename, import, export, dump, copy and paste, and running an SQL file. They ask
// through UserPrompts, reach the window through the host and run their statements on the
// connection's bridge as one unit on the pool; long work (duplicates, dumps) runs as a job in a
// window of its own. Every name is escaped. An action returns once its statements are on
// their way, and its outcome is shown when they have run, as long as the window lives (the
// host's dialogParent).
//
// An action that writes on the connection (create, drop, truncate, rename) is refused before its
// first question while a transaction a query tab holds open there would refuse it
// (refusedBeforeAsking).
//
// A TableActions object holds copies only and may outlive whatever started the action (make
// one on the stack per action; the outcome handlers keep their own copy): after each question
// it asks the host for the bridge again, and it touches no widget of its own. Actions that need
// the connection do nothing without it.
class TableActions final
{
public:
    // `reload` runs after an action changed which tables the database holds (created,
    // duplicated, renamed, dropped, pasted, or a script ran): the page reads its list again,
    // the tree its database item. It must cope with its page or item being gone.
    TableActions(std::shared_ptr<TableActionHost> host, const QString &database,
                 std::function<void()> reload);

    const QString &database() const { return m_database; }
    // The parent for boxes of the caller's own (the host's window; null once it is gone).
    QWidget *dialogParent() const;
    // Reads the database's tables again, as after a change.
    void reload() const;

    // A data tab per table.
    void open(const QStringList &tables) const;
    // A design tab per table; a save of such a designer shows `savedStatus` (a "%1" in it
    // replaced by the table's name), then reloads.
    void design(const QStringList &tables, const QString &savedStatus) const;
    // Asks for a name and creates a table with one auto-increment key column.
    void createTable() const;
    // The drop dialogs; once they are done, reloads and shows `doneMessage`.
    void drop(const QStringList &tables, const QString &doneMessage) const;
    // Asks, then about the unsaved edits of the tables' data tabs, truncates each table and
    // reports the ones that failed; the others are read again.
    void truncate(const QStringList &tables) const;
    // One table: asks for the copy's name (table_copy offered). Several: each under the first
    // free name of table_copy, table_copy2 ... table_copy99. Views are not copied. The copies
    // are made by a job in a progress window with Cancel, which this returns (null when nothing
    // started); the outcome is reported once it has ended.
    JobProgressDialog *duplicate(const QStringList &tables, bool withData) const;
    // Asks for the new name, then about the unsaved work of the table's tabs, which follow the
    // table to its new name.
    void rename(const QString &table) const;
    // The import wizard for each table in turn, each once the one before has closed, until
    // one ends without an import. Returns at once.
    void importEach(const QStringList &tables) const;
    // The export wizard for each table in turn; with several tables, until one ends without an
    // export.
    void exportEach(const QStringList &tables) const;
    // One table: asks for the file; several: for a folder (and before replacing files in it).
    // Each dump runs in a window of its own (the host's); false when none started.
    bool dump(const QStringList &tables) const;
    void copy(const QStringList &tables) const;
    void paste() const;
    // Asks for a script file and runs it against the database. When it has ended `refresh` reads
    // the tables again and says the status line it is given once they are read; without one,
    // reloads.
    void executeSqlFile(std::function<void(const QString &endStatus)> refresh = {}) const;
    // Each table's line on the page and its open data tabs read it again.
    void tablesDataChanged(const QStringList &tables) const;

private:
    // Runs `work` on the connection as one unit; `then` gets its result on the GUI thread.
    template <typename Work, typename Then>
    void runOnConnection(DatabaseBridge *bridge, Work work, Then then) const;
    bool confirmTruncate(const QStringList &tables) const;
    void truncateNow(const QStringList &tables) const;
    void reportTruncated(const QStringList &tables, const QList<TableFailure> &failures) const;
    void reportRenamed(const QString &table, const QString &renamed,
                       const QList<TableTabPlace> &tabs, const StatusResult &result) const;
    // Shows `savedStatus` ("%1" the table's name) and reloads, after a design tab's save.
    std::function<void(const QString &table)>
    schemaUpdatedHandler(const QString &savedStatus) const;
    void reportDuplicate(const QStringList &tables, const TableDuplicateReport &report,
                         const JobOutcome &outcome) const;
    void reportDuplicateOfOne(const QString &table, const TableDuplicateReport &report,
                              const JobOutcome &outcome) const;
    void reportDuplicateOfSeveral(const QStringList &tables, const TableDuplicateReport &report,
                                  const JobOutcome &outcome) const;
    void showStatus(const QString &message) const;

    std::shared_ptr<TableActionHost> m_host;
    QString m_database;
    std::function<void()> m_reload;
};
