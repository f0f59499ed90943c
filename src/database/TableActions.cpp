/*
 * Runs the table actions of one database. Each action first checks that the host still has a
 * bridge, then asks its questions through UserPrompts. It then either hands the work to the host
 * (drop dialogs, wizards, dumps, clipboard, scripts) or runs statements on the bridge through
 * runOnConnection, whose result reaches a report method. Handlers capture a copy of this object
 * (host pointer, database name, reload function), so they still work once the caller's object is
 * gone. The bridge is asked for again after each question, since the connection may have closed
 * while a box was open.
 */
#include "TableActions.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "DumpFileNames.h"
#include "JobProgressDialog.h"
#include "RefusedBeforeAsking.h"
#include "SafeFileNames.h"
#include "TableActionHost.h"
#include "TableDuplicateJob.h"
#include "TableOperations.h"
#include "TableRename.h"
#include "UserPrompts.h"
#include "WhenFinished.h"

#include "JobContext.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Shorthand for the shared UserPrompts instance that asks every question and shows every box in
// this file.
UserPrompts &prompts()
{
    return UserPrompts::instance();
}

// The export wizard for tables[index], then, once it has closed, for the next table. With
// several tables a wizard closed without an export ends the sequence.
void exportFrom(const std::shared_ptr<TableActionHost> &host, const QString &database,
                const QStringList &tables, qsizetype index)
{
    // Stops once past the last table, or when the connection is gone before the next wizard would
    // open; the callback holds the host by shared pointer, which keeps it alive between wizards.
    if (index >= tables.size() || !host->bridge())
        return;
    host->runExportWizard(database, tables[index], [host, database, tables, index](bool exported) {
        // With one table, index + 1 equals the size, so the next call just returns. With three
        // tables, closing the second wizard without an export stops before the third.
        if (exported || tables.size() == 1)
            exportFrom(host, database, tables, index + 1);
    });
}

// Why the rows of the copy a lost connection cut short stopped, then `separator` and what became
// of that copy when it is gone; left behind, its own warning says so.
QString cutCopyText(const TableDuplicateReport &report, QStringView separator)
{
    QString text = report.cut.dataError;
    // An empty leftover means no separate warning names the unfinished copy, so this text says it
    // was dropped; the separator is "\n\n" in the one-table box and " " in a line of the
    // several-tables list.
    if (report.leftover.isEmpty())
        text += separator + u"The unfinished copy '%1' was dropped."_s.arg(report.cut.copyName);
    return text;
}

} // namespace

// When the host's window is gone, neither `work` nor `then` runs: nothing is sent to the
// connection at all.
template <typename Work, typename Then>
void TableActions::runOnConnection(DatabaseBridge *bridge, Work work, Then then) const
{
    // The window owns the wait: its outcome is shown as long as there is a window to show it in.
    if (QWidget *window = m_host->dialogParent())
        whenFinished(window, bridge->runExclusive(std::move(work)), std::move(then));
}

// Keeps copies only; the host is shared, so every handler holding a copy of this object keeps the
// host alive too.
TableActions::TableActions(std::shared_ptr<TableActionHost> host, const QString &database,
                           std::function<void()> reload)
    : m_host(std::move(host))
    , m_database(database)
    , m_reload(std::move(reload))
{}

QWidget *TableActions::dialogParent() const
{
    return m_host->dialogParent();
}

void TableActions::reload() const
{
    m_reload();
}

void TableActions::showStatus(const QString &message) const
{
    m_host->showStatus(message);
}

void TableActions::open(const QStringList &tables) const
{
    for (const QString &table : tables)
        m_host->openTableData(m_database, table);
}

void TableActions::design(const QStringList &tables, const QString &savedStatus) const
{
    // Without a connection no designer opens; each designer gets its own handler from
    // schemaUpdatedHandler.
    if (!m_host->bridge())
        return;
    for (const QString &table : tables)
        m_host->openTableDesign(m_database, table, schemaUpdatedHandler(savedStatus));
}

std::function<void(const QString &)>
TableActions::schemaUpdatedHandler(const QString &savedStatus) const
{
    // Captures the host and reload by value rather than `this`, so the handler still works after
    // this object is gone.
    return [host = m_host, reload = m_reload, savedStatus](const QString &saved) {
        // Copies savedStatus first, because replace changes the string in place; every "%1" is
        // replaced, e.g. "Saved %1" and "orders" give "Saved orders".
        host->showStatus(QString(savedStatus).replace("%1"_L1, saved));
        reload();
    };
}

void TableActions::createTable() const
{
    // The refusal comes before the name box, so no name is asked for that could not be used while
    // an open transaction blocks the write.
    if (!m_host->bridge() || refusedBeforeAsking(m_host->bridge(), m_host->dialogParent(),
                                                 u"Error"_s, u"Failed to create table: "_s))
        return;
    const std::optional<QString> name =
        prompts().getText(m_host->dialogParent(), u"New Table"_s, u"Enter table name:"_s);
    // Reads the bridge again after the name box, since the connection may have gone while it was
    // open.
    DatabaseBridge *bridge = m_host->bridge();
    if (!name || name->isEmpty() || !bridge)
        return;
    const QString statement = createTableStatement(m_database, *name);
    // The handler gets a copy of this object because it may run after the caller's object is gone.
    const TableActions actions = *this;
    runOnConnection(
        bridge, [statement](BridgeSession &session) { return session.update(statement).error; },
        [actions, name = *name](const QString &error) {
            // An empty error string means the statement succeeded.
            if (!error.isEmpty()) {
                prompts().critical(actions.dialogParent(), u"Error"_s,
                                   u"Failed to create table: "_s + error);
                return;
            }
            actions.reload();
            actions.showStatus(u"Created table: "_s + name);
        });
}

void TableActions::drop(const QStringList &tables, const QString &doneMessage) const
{
    // An empty list or a missing connection does nothing; otherwise the host's drop dialogs take
    // over and are given the callback that reloads and shows doneMessage.
    if (tables.isEmpty() || !m_host->bridge())
        return;
    const std::shared_ptr<TableActionHost> host = m_host;
    const std::function<void()> reload = m_reload;
    m_host->dropTables(m_database, tables, [host, reload, doneMessage] {
        reload();
        host->showStatus(doneMessage);
    });
}

void TableActions::truncate(const QStringList &tables) const
{
    // The refusal message is singular or plural to match how many tables were chosen.
    if (tables.isEmpty() || !m_host->bridge() ||
        refusedBeforeAsking(m_host->bridge(), m_host->dialogParent(), u"Error"_s,
                            tables.size() == 1 ? u"Failed to truncate table: "_s
                                               : u"Failed to truncate tables: "_s))
        return;
    const TableActions actions = *this;
    // The host receives the question and the truncation as two functions and decides when to call
    // them; the truncation runs only through the second.
    m_host->confirmTableDataChange(
        m_database, tables, [actions, tables] { return actions.confirmTruncate(tables); },
        [actions, tables] { actions.truncateNow(tables); });
}

bool TableActions::confirmTruncate(const QStringList &tables) const
{
    const bool several = tables.size() > 1;
    // For several tables, at most five names are listed through formatTableNamesForConfirm.
    const QString text =
        several ? u"Are you sure you want to TRUNCATE %1 tables?\n\n(%2)\n\nAll data will be "
                  "permanently deleted!"_s.arg(tables.size())
                      .arg(formatTableNamesForConfirm(tables, 5))
                : u"Are you sure you want to TRUNCATE table '%1'?\n\nAll data will be "
                  "permanently deleted!"_s.arg(tables.first());
    // No is the default button, so pressing Enter does not truncate.
    return prompts().question(
               m_host->dialogParent(), several ? u"Truncate Tables"_s : u"Truncate Table"_s, text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TableActions::truncateNow(const QStringList &tables) const
{
    // Reads the bridge again, since the connection may have gone during the confirmation.
    DatabaseBridge *bridge = m_host->bridge();
    if (!bridge)
        return;
    const QString db = m_database;
    const TableActions actions = *this;
    runOnConnection(
        bridge,
        [db, tables](BridgeSession &session) { return truncateTables(session, db, tables); },
        [actions, tables](const QList<TableFailure> &failures) {
            actions.reportTruncated(tables, failures);
        });
}

void TableActions::reportTruncated(const QStringList &tables,
                                   const QList<TableFailure> &failures) const
{
    if (failures.isEmpty()) {
        showStatus(tables.size() > 1 ? u"Truncated %1 tables."_s.arg(tables.size())
                                     : u"Table truncated."_s);
        tablesDataChanged(tables);
        return;
    }
    // Each failure becomes a "table: error" line, and its table goes into a set so that the tables
    // that succeeded can be picked out.
    QStringList lines;
    QSet<QString> failed;
    for (const TableFailure &failure : failures) {
        lines.append(failure.table + u": "_s + failure.error);
        failed.insert(failure.table);
    }
    prompts().critical(m_host->dialogParent(), u"Error"_s,
                       u"Failed to truncate some tables:\n"_s + lines.join(u'\n'));
    // E.g. tables a, b and c with b failing: the box lists b, and only a and c are read again.
    QStringList truncated;
    for (const QString &table : tables) {
        if (!failed.contains(table))
            truncated.append(table);
    }
    tablesDataChanged(truncated);
}

JobProgressDialog *TableActions::duplicate(const QStringList &tables, bool withData) const
{
    if (tables.isEmpty() || !m_host->bridge())
        return nullptr;
    TableDuplicateRequest request;
    request.database = m_database;
    request.tables = tables;
    request.withData = withData;
    // Only a single table asks for the copy's name; with several, copyName stays empty.
    if (tables.size() == 1) {
        const std::optional<QString> name =
            prompts().getText(m_host->dialogParent(), u"Duplicate Table"_s,
                              u"Enter name for the copy:"_s, tables.first() + u"_copy"_s);
        if (!name || name->isEmpty())
            return nullptr;
        request.copyName = *name;
    }
    // Reads the bridge again after the name box.
    DatabaseBridge *bridge = m_host->bridge();
    if (!bridge)
        return nullptr;
    // The request carries the connection's profile, taken from the bridge, for the job to use.
    request.profile = bridge->connectionInfo();

    auto *window = new JobProgressDialog(
        m_host->dialogParent(), tables.size() == 1 ? u"Duplicate Table"_s : u"Duplicate Tables"_s);
    const TableActions actions = *this; // the window outlives this object
    window->start([request](JobContext &context) { return duplicateTablesJob(context, request); },
                  [actions, tables](const JobOutcome &outcome) {
                      // The outcome's report is read as a TableDuplicateReport and passed on
                      // together with the outcome, which holds the cancel state, the counts and
                      // the error.
                      actions.reportDuplicate(tables, outcome.reportAs<TableDuplicateReport>(),
                                              outcome);
                  });
    return window;
}

void TableActions::reportDuplicate(const QStringList &tables, const TableDuplicateReport &report,
                                   const JobOutcome &outcome) const
{
    // The leftover warning comes first, before any cancel or result handling, so a copy left
    // behind is reported in every case.
    if (!report.leftover.isEmpty()) {
        prompts().warning(m_host->dialogParent(),
                          tables.size() == 1 ? u"Duplicate Table"_s : u"Duplicate Tables"_s,
                          report.leftover);
    }
    if (outcome.isCancelled()) {
        // Reloads only if some table was copied before the cancel; cancelled after 2 of 5 shows
        // "Duplicate cancelled: 2 of 5 tables copied."
        if (outcome.counts.items > 0)
            m_reload();
        showStatus(u"Duplicate cancelled: %1 of %2 tables copied."_s.arg(outcome.counts.items)
                       .arg(tables.size()));
        return;
    }
    if (tables.size() == 1)
        reportDuplicateOfOne(tables.first(), report, outcome);
    else
        reportDuplicateOfSeveral(tables, report, outcome);
}

void TableActions::reportDuplicateOfOne(const QString &table, const TableDuplicateReport &report,
                                        const JobOutcome &outcome) const
{
    // A named cut copy means the structure existed when the connection broke while the rows were
    // copied.
    if (!report.cut.copyName.isEmpty()) {
        // The structure was made; the connection went while the rows were copied.
        prompts().critical(m_host->dialogParent(), u"Error"_s,
                           u"Failed to copy data: "_s + cutCopyText(report, u"\n\n"));
        // Reloads only if the copy was left behind; a dropped copy leaves the table list
        // unchanged.
        if (!report.leftover.isEmpty())
            m_reload();
        return;
    }
    // value(0) gives an empty result when the job produced none; the outcome's error then becomes
    // the message, and the empty copyName leads to the structure error below.
    TableCopyResult result = report.results.value(0);
    if (report.results.isEmpty())
        result.error = outcome.error;
    if (result.copyName.isEmpty()) {
        prompts().critical(m_host->dialogParent(), u"Error"_s,
                           u"Failed to create table structure: "_s + result.error);
        return;
    }
    // A data error alone still counts as a duplicate: it is warned about, then the list is
    // reloaded and the copy reported.
    if (!result.dataError.isEmpty()) {
        prompts().warning(m_host->dialogParent(), u"Warning"_s,
                          u"Structure copied, but failed to copy data: "_s + result.dataError);
    }
    m_reload();
    showStatus(u"Table '%1' duplicated to '%2'"_s.arg(table, result.copyName));
}

void TableActions::reportDuplicateOfSeveral(const QStringList &tables,
                                            const TableDuplicateReport &report,
                                            const JobOutcome &outcome) const
{
    QStringList errors;
    int copies = 0;
    // Results are matched to tables by index; a result without a copy name is a failure, listed as
    // its error for a view and as the table's name otherwise.
    for (qsizetype i = 0; i < report.results.size(); ++i) {
        const TableCopyResult &result = report.results[i];
        if (result.copyName.isEmpty()) {
            errors.append(result.isView ? result.error : tables.value(i));
            continue;
        }
        ++copies;
        if (!result.dataError.isEmpty())
            errors.append(u"%1 (data): %2"_s.arg(tables.value(i), result.dataError));
    }
    // At most one closing line is added: a copy cut during its data, a structure the cut stopped,
    // or the job's error for the tables it never reached.
    if (!report.cut.copyName.isEmpty())
        errors.append(u"%1 (data): %2"_s.arg(report.cutTable, cutCopyText(report, u" ")));
    else if (!report.cutTable.isEmpty())
        errors.append(u"%1: %2"_s.arg(report.cutTable, report.cut.error)); // its structure
    else if (outcome.isFailed())
        errors.append(outcome.error); // the tables it did not get to
    // Reloads whether or not there were errors.
    m_reload();
    if (errors.isEmpty()) {
        showStatus(u"Duplicated %1 tables."_s.arg(copies));
        return;
    }
    // E.g. 3 of 4 copied shows "Duplicated 3 of 4 tables." followed by one error line per failure.
    prompts().warning(m_host->dialogParent(), u"Duplicate Tables"_s,
                      u"Duplicated %1 of %2 tables.\n\nErrors:\n%3"_s.arg(copies)
                          .arg(tables.size())
                          .arg(errors.join(u'\n')));
}

void TableActions::rename(const QString &table) const
{
    // Unlike the other actions, rename also needs a window before it starts.
    if (!m_host->bridge() || !m_host->dialogParent() ||
        refusedBeforeAsking(m_host->bridge(), m_host->dialogParent(), u"Error"_s,
                            u"Failed to rename table: "_s))
        return;
    const std::optional<QString> name = prompts().getText(m_host->dialogParent(), u"Rename Table"_s,
                                                          u"Enter new table name:"_s, table);
    // Cancel, an empty name or the unchanged name end the action before any tab closes.
    if (!name || name->isEmpty() || *name == table)
        return;
    // The table's tabs follow it: their unsaved work is asked about, and they are closed while
    // the statement runs, so that nothing reaches the table under its old name meanwhile.
    const std::optional<QList<TableTabPlace>> tabs = m_host->closeTableTabs(m_database, table);
    DatabaseBridge *bridge = m_host->bridge();
    // An empty optional from closeTableTabs ends the action without renaming; the bridge is read
    // again after the boxes.
    if (!tabs || !bridge)
        return;
    // The statement keeps the table in its database: there is no second try without it.
    const QString statement = renameTableStatement(m_database, table, *name);
    const TableActions actions = *this;
    runOnConnection(
        bridge, [statement](BridgeSession &session) { return session.update(statement); },
        [actions, table, renamed = *name, tabs = *tabs](const StatusResult &result) {
            actions.reportRenamed(table, renamed, tabs, result);
        });
}

void TableActions::reportRenamed(const QString &table, const QString &renamed,
                                 const QList<TableTabPlace> &tabs, const StatusResult &result) const
{
    // The tabs reopen in both cases: under the new name after success and under the old name after
    // failure.
    m_host->reopenTableTabs(m_database, table, result.ok() ? renamed : table, tabs,
                            schemaUpdatedHandler(u"Table schema updated: %1"_s));
    if (!result.ok()) {
        prompts().critical(m_host->dialogParent(), u"Error"_s,
                           u"Failed to rename table: "_s + result.error);
        return;
    }
    m_reload();
    prompts().information(m_host->dialogParent(), u"Success"_s,
                          u"Table renamed from '%1' to '%2'"_s.arg(table, renamed));
}

void TableActions::importEach(const QStringList &tables) const
{
    if (tables.isEmpty() || !m_host->bridge())
        return;
    // Handles the first table and passes the rest to the next call from the wizard's callback, so
    // the wizards open one after another.
    const QString table = tables.first();
    m_host->runImportWizard(m_database, table,
                            [actions = *this, table, rest = tables.mid(1)](bool imported) {
                                // E.g. for a, b and c, closing b's wizard without an import stops
                                // before c; only imported tables are marked as changed.
                                if (!imported)
                                    return;
                                actions.tablesDataChanged({table});
                                actions.importEach(rest);
                            });
}

void TableActions::exportEach(const QStringList &tables) const
{
    exportFrom(m_host, m_database, tables, 0);
}

bool TableActions::dump(const QStringList &tables) const
{
    if (tables.isEmpty() || !m_host->bridge())
        return false;
    // The remembered dump folder is the starting place of both the file box and the folder box.
    const QString folder = rememberedDumpFolder();
    QList<TableDumpTarget> targets;
    if (tables.size() == 1) {
        const QString path = prompts().getSaveFileName(
            m_host->dialogParent(), u"Dump Table"_s,
            folder + u'/' + safeFileBaseName(tables.first()) + u".sql"_s, u"SQL Files (*.sql)"_s);
        if (path.isEmpty())
            return false;
        rememberDumpFolder(QFileInfo(path).absolutePath());
        targets.append({tables.first(), path});
    } else {
        const QString chosen = prompts().getExistingDirectory(
            m_host->dialogParent(), u"Select Folder for SQL Dumps"_s, folder);
        if (chosen.isEmpty())
            return false;
        rememberDumpFolder(chosen);
        // dumpTargetsInFolder gives one file per table in the chosen folder. Files already there
        // are listed (at most five names), and any answer but Yes cancels the whole dump.
        targets = dumpTargetsInFolder(chosen, tables);
        QStringList existing;
        for (const TableDumpTarget &target : std::as_const(targets)) {
            if (QFileInfo::exists(target.filePath))
                existing.append(QFileInfo(target.filePath).fileName());
        }
        if (!existing.isEmpty() &&
            prompts().question(m_host->dialogParent(), u"Dump SQL Files"_s,
                               u"These files exist already in %1 and will be replaced:\n\n%2\n\n"
                               "Replace them?"_s.arg(QDir::toNativeSeparators(chosen),
                                                     formatTableNamesForConfirm(existing, 5)),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) != QMessageBox::Yes)
            return false;
    }
    // Checks the bridge once more after the boxes.
    if (!m_host->bridge())
        return false;
    m_host->dumpTables(m_database, targets);
    // Only several tables get a status line, which names the folder of the first target.
    if (tables.size() > 1) {
        showStatus(
            u"Dumping %1 tables to %2"_s.arg(tables.size())
                .arg(QDir::toNativeSeparators(QFileInfo(targets.first().filePath).absolutePath())));
    }
    return true;
}

void TableActions::copy(const QStringList &tables) const
{
    if (!tables.isEmpty() && m_host->bridge())
        m_host->copyTables(m_database, tables);
}

void TableActions::paste() const
{
    // Pasting is given reload, so the list is read again after a paste.
    if (m_host->bridge())
        m_host->pasteTables(m_database, m_reload);
}

void TableActions::executeSqlFile(std::function<void(const QString &endStatus)> refresh) const
{
    if (!m_host->bridge())
        return;
    const QString path =
        prompts().getOpenFileName(m_host->dialogParent(), u"Execute SQL File"_s, QString(),
                                  u"SQL Files (*.sql);;All Files (*)"_s);
    // Checks the bridge again after the file box.
    if (path.isEmpty() || !m_host->bridge())
        return;
    // With no refresh given, the default ignores the end status and only reloads.
    if (!refresh)
        refresh = [reload = m_reload](const QString &) {
            reload();
        };
    m_host->executeSqlFile(m_database, path, std::move(refresh));
}

void TableActions::tablesDataChanged(const QStringList &tables) const
{
    // Tells the host about each table separately.
    for (const QString &table : tables)
        m_host->tableDataChanged(m_database, table);
}
