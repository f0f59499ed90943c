#pragma once

#include "LatestRequest.h"
#include "TableDataLoad.h"
#include "TableSavePlan.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class DatabaseBridge;
class EditableSqlModel;
class SaveStop;
class QWidget;

// Writes a table tab's changes to the server: the grid's pending edits and inserted rows
// (Apply Changes), the deletion of rows and the truncation of the table. Each write is one unit
// on the tab's connection, run on the thread pool while the tab stays responsive; one write at
// a time. A save is one transaction keyed by the primary key as loaded: all of it is committed
// or none of it, and the message says which. So is a deletion of saved rows. The user may stop
// either while the server keeps it waiting (behind another session's lock).
//
// While a save runs the grid stays editable: once it has committed, the rows it updated are read
// again in the same unit and their stored values become the loaded ones, while edits made
// meanwhile stay pending. Inserted rows being sent cannot be edited until it ends.
class TableChangeWriter final : public QObject
{
    Q_OBJECT

public:
    TableChangeWriter(const QString &database, const QString &table, DatabaseBridge *bridge,
                      EditableSqlModel *model, QWidget *dialogParent);

    // The table's keys as the last load read them, placed on the grid's columns: the one copy
    // the tab holds, which every save and deletion goes by.
    void setKeys(const TableKeys &keys) { m_keys = keys; }
    const TableKeys &keys() const { return m_keys; }

    bool isRunning() const { return m_running; }
    // True while a save of the pending changes runs; it ends with saveFinished.
    bool isSaving() const { return m_saving; }
    // What the Stop offered while a save or a deletion runs does; empty while nothing runs that
    // the user may stop.
    QString stopToolTip() const;
    // Whether the latest save that ended was stopped by the user (stopWrite) before it was done.
    bool saveWasStopped() const { return m_saveStopped; }
    // Why a reload, deletion or truncation waits while a write runs.
    static QString busyText();

    // Saves the pending changes. `afterSave` runs once they are saved (at once when there is
    // nothing to save); not after a refusal or a failure.
    void submitChanges(const std::function<void()> &afterSave = {});
    // Stops the save or the deletion that runs (SaveStop): nothing of it is written unless its
    // commit was sent already, and the grid keeps the edits or the rows. A save ends with
    // saveFinished(false) once the server has stopped it.
    void stopWrite();
    // Deletes rows of the grid after asking: inserted rows leave the grid at once, saved rows
    // are deleted by their loaded key in one transaction, which the user may stop (stopWrite).
    // Saved rows are not asked about while a query tab's transaction holds the session, which
    // would refuse the deletion (it says so).
    void deleteRows(const QSet<int> &rows);
    // Asks whether to truncate the table; false when the user said no, or while a write runs or
    // a query tab's transaction holds the session (which it says, asking nothing).
    bool confirmTruncate();
    // TRUNCATE TABLE, without a question; once it has run, the pending edits are dropped.
    void truncateTable();

signals:
    // A write started (with the text for the tab's overlay) or ended.
    void runningChanged(bool running, const QString &text);
    // A timeout of 0 marks a message to be read before it goes (a save's warnings): it stays
    // until another replaces it.
    void statusMessage(const QString &message, int timeout);
    void tableMetadataChanged();
    // The page should be read again: rows were added, deleted or truncated on the server and the
    // grid holds nothing unsaved. After a truncation the pending edits are already dropped.
    void reloadRequested();
    // A save ended, once its outcome was shown: `saved` when it was committed.
    void saveFinished(bool saved);

private:
    using Completion = std::function<void(const SaveChangesResult &)>;

    void startWrite(const QString &overlayText, const QFuture<SaveChangesResult> &future,
                    Completion done);
    void endWrite(const SaveChangesResult &result);
    void finishSave(const SaveChangesResult &result, const QMap<QModelIndex, QVariant> &sent,
                    int pageGeneration, const std::function<void()> &afterSave);
    void finishDelete(const SaveChangesResult &result, const QList<int> &savedRows, int rowCount,
                      int pageGeneration);
    QList<QString> columnNames() const;
    QList<QVariant> loadedKeyOf(int row) const;
    void refuse(const QString &title, const QString &text);

    QString m_database;
    QString m_table;
    QPointer<DatabaseBridge> m_bridge;
    EditableSqlModel *m_model;
    QWidget *m_dialogParent;
    TableKeys m_keys;
    bool m_running = false;
    bool m_saving = false;
    bool m_deleting = false;
    Completion m_done;                // of the write that runs
    LatestRequest m_writeRequests;    // a write that has ended is wanted no more
    std::shared_ptr<SaveStop> m_stop; // of the save or deletion that runs
    bool m_saveStopped = false;
    int m_pageGeneration = 0; // counts model resets: a new page makes a finished write's rows stale
};
