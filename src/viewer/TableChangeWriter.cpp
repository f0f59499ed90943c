/*
 * Writes a table grid's edits, row deletions and truncation to the server through the bridge, one
 * write at a time. Every write goes through startWrite, which raises m_running, announces the
 * overlay and keeps a completion; endWrite lowers the flag and runs that completion, which is
 * finishSave, finishDelete or the truncate handler. Saves and deletions share a SaveStop with
 * stopWrite, so a stop can end a write that has not begun or have the running one roll back.
 * m_pageGeneration counts model resets; a result that arrives after the page was reloaded leaves
 * the model's rows alone, because its row numbers belong to another page.
 */
#include "TableChangeWriter.h"

#include "EditableSqlModel.h"
#include "RefusedBeforeAsking.h"
#include "SavedRowsRead.h"

#include "UserPrompts.h"
#include "WhenFinished.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "SaveStop.h"
#include "SqlTextHelpers.h"

#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// What a save or a deletion that the user stopped before its unit began reports: `error` says so.
SaveChangesResult stoppedBeforeItBegan(const QString &error)
{
    SaveChangesResult result;
    result.stopped = true;
    result.error = error;
    return result;
}

SaveChangesResult saveStoppedBeforeItBegan()
{
    return stoppedBeforeItBegan(QStringLiteral("The save was stopped before it began: nothing was "
                                               "sent, and no change was made."));
}

SaveChangesResult deletionStoppedBeforeItBegan()
{
    return stoppedBeforeItBegan(QStringLiteral("The deletion was stopped before it began: nothing "
                                               "was sent, and no record was deleted."));
}

// With rows 3 and "%1 records deleted." this gives "3 records deleted."; for one row the `one`
// text is used as it stands, with no argument.
QString recordCount(qsizetype rows, const char *one, const char *many)
{
    return rows == 1 ? QLatin1String(one) : QString(QLatin1String(many)).arg(rows);
}

} // namespace

TableChangeWriter::TableChangeWriter(const QString &database, const QString &table,
                                     DatabaseBridge *bridge, EditableSqlModel *model,
                                     QWidget *dialogParent)
    : QObject(dialogParent)
    , m_database(database)
    , m_table(table)
    , m_bridge(bridge)
    , m_model(model)
    , m_dialogParent(dialogParent)
{
    // Each reset of the model bumps the generation. finishSave and finishDelete compare it with
    // the value taken when their write began.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { ++m_pageGeneration; });
}

QString TableChangeWriter::stopToolTip() const
{
    // Truncation sets neither flag, so while it runs the tooltip is empty.
    if (m_saving)
        return QStringLiteral("Stop the save: nothing of it is kept, and the edits stay");
    if (m_deleting)
        return QStringLiteral("Stop the deletion: no record of it is deleted");
    return QString();
}

QString TableChangeWriter::busyText()
{
    return QStringLiteral("Changes of this table are being written; try again when they are "
                          "done.");
}

QList<QString> TableChangeWriter::columnNames() const
{
    // Columns are named by the model's horizontal headers, in model order. This is the order the
    // save plan and the read-back both use.
    QList<QString> names;
    for (int column = 0; column < m_model->columnCount(); ++column)
        names.append(m_model->headerData(column, Qt::Horizontal).toString());
    return names;
}

// The key as loaded: a row whose key column was edited is still found by its old key.
QList<QVariant> TableChangeWriter::loadedKeyOf(int row) const
{
    QList<QVariant> key;
    for (const int column : std::as_const(m_keys.pkColumnIndices))
        key.append(m_model->originalCellValue(row, column));
    return key;
}

void TableChangeWriter::refuse(const QString &title, const QString &text)
{
    UserPrompts::instance().warning(m_dialogParent, title, text);
}

void TableChangeWriter::startWrite(const QString &overlayText,
                                   const QFuture<SaveChangesResult> &future, Completion done)
{
    // While this is set, submitChanges, deleteRows and confirmTruncate start nothing; only
    // endWrite clears it.
    m_running = true;
    m_done = std::move(done);
    emit runningChanged(true, overlayText);
    // When the tab goes, the result is dropped unseen (the bridge waits for the task before it
    // goes away); so is the result of a write that ended before its unit began (stopWrite).
    whenFinished(
        this, future,
        [this, write = m_writeRequests.start()] { return m_writeRequests.isLatest(write); },
        [this](const SaveChangesResult &result) { endWrite(result); });
}

void TableChangeWriter::endWrite(const SaveChangesResult &result)
{
    // Dropping the requests makes the isLatest check in startWrite fail. A write that stopWrite
    // ended here while it waited therefore has its later result discarded, not finished a second
    // time.
    m_writeRequests.dropAll();
    m_running = false;
    emit runningChanged(false, QString());
    // The completion is taken out, and m_running is cleared before it runs. The completion, or an
    // afterSave inside it, can then start another write whose m_done is not wiped on return.
    const Completion done = std::exchange(m_done, {});
    done(result);
}

// ---------------------------------------------------------------------------------------------
// Saving

void TableChangeWriter::submitChanges(const std::function<void()> &afterSave)
{
    // Returns quietly while a write runs or without a bridge; afterSave is not called then.
    if (m_running || !m_bridge)
        return;
    // With nothing changed, afterSave runs at once and no statement is sent.
    if (!m_model->hasChanges()) {
        if (afterSave)
            afterSave();
        return;
    }
    if (m_keys.primaryKeyColumns.isEmpty()) {
        refuse(QStringLiteral("Cannot Update"),
               QStringLiteral("No primary key found for this table. Updates are disabled to "
                              "prevent data corruption."));
        return;
    }
    // Fewer indices than key columns means some key column is not among the grid's columns, so
    // rows could not be named by key.
    if (m_keys.pkColumnIndices.size() < m_keys.primaryKeyColumns.size()) {
        refuse(QStringLiteral("Cannot Update"),
               QStringLiteral("Could not resolve primary key columns for this table."));
        return;
    }

    // Edits are grouped per row. Cells (2,1)=x and (2,3)=y give updatesByRow {2: {1: x, 3: y}} and
    // one loaded key for row 2.
    const QMap<QModelIndex, QVariant> edits = m_model->modifiedValues();
    RowValues updatesByRow;
    QMap<int, QList<QVariant>> keyValuesByRow;
    for (auto edit = edits.constBegin(); edit != edits.constEnd(); ++edit) {
        const int row = edit.key().row();
        updatesByRow[row].insert(edit.key().column(), edit.value());
        // Only the row's first edited cell looks up the loaded key.
        if (keyValuesByRow.contains(row))
            continue;
        keyValuesByRow.insert(row, loadedKeyOf(row));
    }
    const TableSavePlan plan = buildTableSavePlan(
        m_database, m_table, m_keys.primaryKeyColumns, columnNames(), m_keys.autoIncrementColumns,
        updatesByRow, keyValuesByRow, m_model->insertedRows(), m_model->columnCount());
    if (plan.statements.isEmpty()) {
        // Only blank new rows, which hold nothing to send.
        m_model->clearChanges();
        if (afterSave)
            afterSave();
        return;
    }

    // This is built now, on this thread, from the keys as they will be after the save (edited key
    // cells replace loaded ones). It is captured by value for the job that reads the rows again.
    const SavedRowsRead read =
        savedRowsRead(m_database, m_table, m_keys, columnNames(), m_model->columnSqlTypes(),
                      updatesByRow, keyValuesByRow);

    // Inserted rows stay locked for the whole write. On failure they are unlocked; on success on
    // the same page they are removed once they are rows of the table.
    m_model->lockInsertedRows();
    const int generation = m_pageGeneration;
    m_saving = true;
    // Each save or deletion gets a fresh SaveStop, shared by the job and stopWrite.
    m_stop = SaveStop::create();
    startWrite(QStringLiteral("Saving changes..."),
               runStoppableSave(
                   m_bridge.data(), m_stop,
                   [plan, read](BridgeSession &session, SaveStop &stop) {
                       SaveChangesResult result = executeTableSavePlan(session, plan, &stop);
                       // Rows are read again in the same session, and only after the plan
                       // succeeded; otherwise storedRows stays empty.
                       if (result.ok())
                           result.storedRows = readSavedRows(session, read);
                       return result;
                   },
                   [] { return saveStoppedBeforeItBegan(); }),
               [this, edits, generation, afterSave](const SaveChangesResult &result) {
                   // The edits are captured as they were sent, so finishSave commits exactly those
                   // cells.
                   finishSave(result, edits, generation, afterSave);
               });
}

void TableChangeWriter::stopWrite()
{
    // Without a stop object, no save or deletion is running (truncation creates none), and there
    // is nothing to stop.
    if (!m_stop)
        return;
    // A write whose turn has not come sends nothing, and ends now; one that runs ends once the
    // server has stopped its statement and it has rolled back.
    if (m_stop->stop() == SaveStop::Stage::Waiting)
        endWrite(m_saving ? saveStoppedBeforeItBegan() : deletionStoppedBeforeItBegan());
}

void TableChangeWriter::finishSave(const SaveChangesResult &result,
                                   const QMap<QModelIndex, QVariant> &sent, int pageGeneration,
                                   const std::function<void()> &afterSave)
{
    m_saving = false;
    // Taking the stop object clears it for the next write. It also tells whether a stop was asked,
    // even when the save committed anyway.
    const bool stopAsked = std::exchange(m_stop, nullptr)->isStopped();
    m_saveStopped = result.stopped;
    // A model reset since the save began means its rows now belong to another page.
    const bool samePage = pageGeneration == m_pageGeneration;
    // On failure, or when stopped, the model keeps its edits, and only the lock on inserted rows
    // is lifted.
    if (!result.success) {
        m_model->unlockInsertedRows();
        if (result.stopped) {
            UserPrompts::instance().information(
                m_dialogParent, QStringLiteral("Save Stopped"),
                result.error + QStringLiteral("\n\nThe edits stay in the grid."));
        } else {
            UserPrompts::instance().critical(m_dialogParent, QStringLiteral("Save Error"),
                                             result.error);
        }
        emit saveFinished(false);
        return;
    }
    // An edited row shows what the server stored once it has been read again; one that could
    // not be (its key as typed is not the one the server stored) shows the values sent until the
    // page is read again, and so do new rows, which only a load shows with their numbers.
    bool allReadAgain = true;
    // The loop stops at the first edited cell whose row was not read again. With cells in rows 2
    // and 5 and storedRows holding only row 2, the result is false.
    for (auto cell = sent.constBegin(); cell != sent.constEnd() && allReadAgain; ++cell)
        allReadAgain = result.storedRows.contains(cell.key().row());
    if (result.warningCount > 0) {
        // A row keeps its place when the save reads no page: the warnings name it by the number
        // the grid shows. Otherwise the page read next may show it elsewhere, or not at all, and
        // they name it by its key.
        QList<SaveWarning> warnings = result.warnings;
        if (samePage && !afterSave && !result.hadInserts && allReadAgain) {
            for (SaveWarning &warning : warnings)
                warning.rowName.clear();
        }
        emit statusMessage(savedWithWarningsText(QStringLiteral("Changes saved"), warnings,
                                                 result.warningCount, columnNames()),
                           0);
    } else if (stopAsked) {
        // The commit happened before the stop could take effect, so the message says the changes
        // are saved.
        emit statusMessage(QStringLiteral("Changes saved successfully: the stop came too late to "
                                          "keep them from being committed."),
                           0);
    } else {
        emit statusMessage(QStringLiteral("Changes saved successfully."), 3000);
    }
    // On another page the saved cells and locked rows would point at the wrong rows, so the model
    // is left as the reload made it.
    if (samePage) {
        m_model->commitSavedRows(sent, result.storedRows);
        m_model->removeLockedInsertedRows(); // now rows of the table, shown by the next load
    }
    if (result.hadInserts)
        emit tableMetadataChanged();
    // An afterSave runs in place of the reload. Otherwise a reload is asked only when new rows or
    // rows not read again need one, and the model holds no unsaved values.
    if (afterSave)
        afterSave();
    else if ((result.hadInserts || !allReadAgain) && !m_model->hasUnsavedValues())
        emit reloadRequested();
    // Announced last, after the model and status are updated.
    emit saveFinished(true);
}

// ---------------------------------------------------------------------------------------------
// Deleting and truncating

void TableChangeWriter::deleteRows(const QSet<int> &rows)
{
    if (rows.isEmpty() || !m_bridge)
        return;
    if (m_running) {
        refuse(QStringLiteral("Delete Error"), busyText());
        return;
    }
    // Descending order lets unsaved rows be removed by index without shifting the ones still to
    // go. With {3, 5}, removing 5 first leaves 3 where it was; removing 3 first would move 5 to 4.
    QList<int> descending(rows.cbegin(), rows.cend());
    std::sort(descending.begin(), descending.end(), std::greater<int>());
    // A row is saved when it is not one of the model's inserted rows.
    const auto isSaved = [this](int row) {
        return !m_model->insertedRows().contains(row);
    };
    const bool touchesSavedRows = std::any_of(descending.cbegin(), descending.cend(), isSaved);
    // Deleting only unsaved rows needs no key, so the refusal applies just when saved rows are
    // involved.
    if (touchesSavedRows && m_keys.primaryKeyColumns.isEmpty()) {
        refuse(QStringLiteral("Delete Error"),
               QStringLiteral("Cannot delete saved records without primary keys."));
        return;
    }
    // Rows not saved yet leave the grid whatever the session holds.
    if (touchesSavedRows &&
        refusedBeforeAsking(m_bridge, m_dialogParent, QStringLiteral("Delete Error"),
                            QStringLiteral("Failed to delete records: ")))
        return;
    // The count asked about includes unsaved rows.
    if (UserPrompts::instance().question(
            m_dialogParent, QStringLiteral("Confirm Delete"),
            recordCount(rows.size(), "Are you sure you want to delete 1 record?",
                        "Are you sure you want to delete %1 records?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;

    QMap<int, QList<QVariant>> keyValuesByRow;
    for (const int row : std::as_const(descending)) {
        if (!isSaved(row))
            continue;
        // The check runs before any row is removed, so a failure here leaves the grid untouched.
        if (m_keys.pkColumnIndices.size() < m_keys.primaryKeyColumns.size()) {
            UserPrompts::instance().critical(
                m_dialogParent, QStringLiteral("Delete Error"),
                QStringLiteral("Failed to delete records: %1")
                    .arg(QStringLiteral("Could not find primary key values for row %1.")
                             .arg(row + 1)));
            return;
        }
        keyValuesByRow.insert(row, loadedKeyOf(row));
    }

    // Unsaved rows leave the grid now, before any server result, and whatever that result is.
    for (const int row : std::as_const(descending)) {
        if (!isSaved(row))
            m_model->removeInsertedRow(row);
    }
    const QString deleted = recordCount(rows.size(), "1 record deleted.", "%1 records deleted.");
    // When only unsaved rows were chosen, no write starts.
    if (keyValuesByRow.isEmpty()) {
        emit statusMessage(deleted, 3000);
        return;
    }
    const TableSavePlan plan =
        buildTableDeletePlan(m_database, m_table, m_keys.primaryKeyColumns, keyValuesByRow);
    // The map's keys come in ascending order.
    const QList<int> savedRows = keyValuesByRow.keys();
    const int generation = m_pageGeneration;
    // The count covers unsaved rows already removed, so the status names every row the user chose.
    const auto count = static_cast<int>(rows.size());
    m_deleting = true;
    m_stop = SaveStop::create();
    startWrite(QStringLiteral("Deleting records..."),
               runStoppableSave(
                   m_bridge.data(), m_stop,
                   [plan](BridgeSession &session, SaveStop &stop) {
                       return executeTableSavePlan(session, plan, &stop);
                   },
                   [] { return deletionStoppedBeforeItBegan(); }),
               [this, savedRows, count, generation](const SaveChangesResult &result) {
                   finishDelete(result, savedRows, count, generation);
               });
}

void TableChangeWriter::finishDelete(const SaveChangesResult &result, const QList<int> &savedRows,
                                     int rowCount, int pageGeneration)
{
    m_deleting = false;
    const bool stopAsked = std::exchange(m_stop, nullptr)->isStopped();
    // A stopped deletion is checked before failure, since it removed nothing from the table or the
    // grid.
    if (result.stopped) {
        UserPrompts::instance().information(
            m_dialogParent, QStringLiteral("Delete Stopped"),
            result.error + QStringLiteral("\n\nThe records stay in the table and in the grid."));
        return;
    }
    if (!result.success) {
        UserPrompts::instance().critical(
            m_dialogParent, QStringLiteral("Delete Error"),
            QStringLiteral("Failed to delete records: %1").arg(result.error));
        return;
    }
    // Rows are removed only on the page they were chosen on.
    if (pageGeneration == m_pageGeneration)
        m_model->removeRecords(savedRows);
    // Any committed deletion changes the table's metadata, whichever page is shown.
    emit tableMetadataChanged();
    if (stopAsked) {
        emit statusMessage(recordCount(rowCount, "1 record deleted", "%1 records deleted") +
                               QStringLiteral(": the stop came after the deletion was "
                                              "committed."),
                           0);
    } else {
        emit statusMessage(recordCount(rowCount, "1 record deleted.", "%1 records deleted."), 3000);
    }
    // No reload is asked while the model still holds unsaved values.
    if (!m_model->hasUnsavedValues())
        emit reloadRequested();
}

// Returns true only when the user answers Yes, and runs nothing itself. truncateTable repeats
// neither the busy check nor the question.
bool TableChangeWriter::confirmTruncate()
{
    if (!m_bridge)
        return false;
    if (m_running) {
        refuse(QStringLiteral("Truncate Table"), busyText());
        return false;
    }
    // The session check comes before the question is put.
    if (refusedBeforeAsking(m_bridge, m_dialogParent, QStringLiteral("Error"),
                            QStringLiteral("Failed to truncate table: ")))
        return false;
    return UserPrompts::instance().warningQuestion(
               m_dialogParent, QStringLiteral("Truncate Table"),
               QStringLiteral("Are you sure you want to TRUNCATE table '%1'?\n\nAll data will "
                              "be permanently deleted!")
                   .arg(m_table),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TableChangeWriter::truncateTable()
{
    if (!m_bridge)
        return;
    const QString sql = QStringLiteral("TRUNCATE TABLE ") + quoteTable(m_database, m_table);
    startWrite(QStringLiteral("Truncating table..."),
               m_bridge->runExclusive([sql](BridgeSession &session) {
                   SaveChangesResult result;
                   const StatusResult done = session.update(sql);
                   result.success = done.ok();
                   result.error = done.error;
                   return result;
               }),
               [this](const SaveChangesResult &result) {
                   if (!result.success) {
                       UserPrompts::instance().critical(
                           m_dialogParent, QStringLiteral("Error"),
                           QStringLiteral("Failed to truncate table: ") + result.error);
                       return;
                   }
                   emit statusMessage(QStringLiteral("Table truncated successfully."), 3000);
                   // Edits and new rows refer to rows that are gone, so they are dropped before
                   // the reload.
                   m_model->clearChanges(); // edits of rows that no longer exist
                   emit reloadRequested();
                   emit tableMetadataChanged();
               });
}
