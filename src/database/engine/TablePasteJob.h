#pragma once

#include "TableClipboardReader.h"

#include "BridgeResults.h"
#include "ConnectionInfo.h"
#include "JobOutcome.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class DatabaseBridge;
class QFile;
class JobContext;

// What a paste of clipboard tables into one database is to do.
struct TablePasteRequest
{
    ConnectionInfo profile;       // of the target connection; the job opens its own connection
    QString database;             // the target database
    QByteArray json;              // the document, when it came as the clipboard's text
    std::shared_ptr<QFile> file;  // else the file it is in, open for reading
    QList<ClipboardTable> tables; // its tables (TableClipboardReader::read)
    // With one table: the name the user chose, used as typed. Otherwise each table gets the
    // first free name of source, source_copy, source_copy_1, source_copy_2, ... that no
    // earlier table of the paste got.
    QString singleTargetName;
    // Called on the job's thread after each batch of rows has been sent, with the table's
    // index, the rows sent so far and the job's connection: a test's way to cancel or cut the
    // connection at a chosen point.
    std::function<void(int tableIndex, qint64 rowsSent, DatabaseBridge *connection)> afterBatch;
};

// Which tables a paste made, and which of them it could not take back after a failure or a
// cancel: the report of pasteTablesJob's outcome.
struct TablePasteReport
{
    QList<QString> created;   // target names of the tables it created, in order
    QList<QString> pasted;    // those of them also filled
    QList<QString> remaining; // created, then left behind because they could not be dropped
    QString remainingError;   // why the first of those could not be dropped
};

Q_DECLARE_METATYPE(TablePasteReport)

// The message for the user about the tables a failed or cancelled paste left behind.
QString describePasteLeftovers(const QString &database, const TablePasteReport &report);

// Whether the statement of every table of `tables` may run; when one may not, the error is the
// message for the user about the first such table. A paste checks every table before it sends
// anything.
StatusResult checkPasteTables(const QList<ClipboardTable> &tables);

// How many tables (or foreign keys) hold a name in a database: the count, or the reason the
// look-up failed. More than none means the name is taken. Used to find free target names.
using TableNameCheck = std::function<ScalarResult(const QString &name)>;
// The query that counts the tables of that name.
QString tableNameTakenQuery(const QString &database, const QString &name);
// The query that counts the foreign keys of that name in the database.
QString foreignKeyNameTakenQuery(const QString &database, const QString &name);

// A name found free, or the reason the search failed.
struct [[nodiscard]] FreeNameResult
{
    QString name;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// source if free, else source_copy, else source_copy_1, 2, ...; fails with the first check
// that fails.
FreeNameResult findFreeTableName(const QString &source, const TableNameCheck &isTaken);

// The paste, as a job of JobRunner. It runs on a connection of its own, so that neither its
// session settings (foreign-key checks off, sql_mode, time zone) nor its current database reach
// the user's tabs, and every name it puts into SQL is qualified and escaped. A foreign key whose
// name is taken in the target database gets a free one (foreign-key names are unique per
// database), so a table pastes also into its own database. The foreign keys of the pasted tables
// that reference a table of the paste (themselves included) reference it under its target name,
// so a copy is never tied to the table it was copied from. Each table is
// created, then filled in one transaction in INSERT statements of at most 100 rows; a cancel is
// seen after every statement. On a failure or a cancel the tables it created are dropped again
// (over a fresh connection when its own was cancelled or lost), and the report names any that
// remain. Counts: items are tables pasted, rows the rows sent.
JobOutcome pasteTablesJob(JobContext &job, const TablePasteRequest &request);
