#pragma once

#include "ExcelImportReader.h"
#include "ImportSource.h"

#include "ConnectionInfo.h"
#include "JobOutcome.h"
#include "SaveWarnings.h"

#include <QChar>
#include <QString>

#include <functional>

class DatabaseBridge;
class JobContext;

// What an import is to do: which file, read how, into which columns of which table.
struct ImportRequest
{
    ConnectionInfo profile; // of the user's connection; the job opens one of its own
    QString database;
    QString table;
    ImportFormat format = ImportFormat::Csv;
    QString path;
    QChar delimiter = u','; // CSV
    ImportColumns columns;
    ExcelConversion excel; // Excel: interpreter, script and sheet (path and table are set anew)
    // Called on a thread of the job after each batch the server accepted, with its rows and
    // the job's connection: a test's way to break the connection at a chosen point.
    std::function<void(int rows, DatabaseBridge *connection)> afterBatch;
};

// What an import that is done tells beyond its counts (its outcome's report): the warnings its
// statements left (a lax server stores a value that does not fit as another, and says so only
// there), all counted, the first few read with their rows of the source; and the columns it
// filled, which those warnings may name.
struct ImportReport
{
    qint64 warningCount = 0;
    QList<SaveWarning> warnings;
    QList<QString> columns;
};

Q_DECLARE_METATYPE(ImportReport)

// "INSERT INTO `db`.`t` (`a`, `b`) VALUES ", every name escaped.
QByteArray importStatementPrefix(const QString &database, const QString &table,
                                 const QList<QString> &columns);

// The import, as a job of JobRunner: reads the source with the reader of its format and sends
// its rows in multi-row INSERT statements (ImportBatcher), all in one transaction on a
// connection of its own, reading the next batch while the server takes the last. It is all or
// nothing: the first failure (a statement the server refuses, a lost connection, a source
// that cannot be read to its end, a failing converter) stops it, nothing more is sent, and
// the transaction is rolled back; a cancel does the same. Only a complete source is
// committed. The connection reads TIMESTAMP values in the server's default zone, the one the
// data grid shows them in and the program's exports write them in, keeps a 0 in an
// AUTO_INCREMENT column, and runs under the program's own sql_mode (ProgramSqlMode), so that an
// empty string stays one on a server whose mode reads '' as NULL.
//
// Log lines: "Progress: %1 rows processed..." every 10,000 rows, "Batch Error: " + the
// server's message (after the row of the source and the column, where it names them: "row
// 5500, column qty: "), "Error: " + any other failure. Counts: items are the rows read from the
// source, rows those committed (0 unless it is done), failures the rows of the statement the
// server refused. Its report is an ImportReport.
JobOutcome importJob(JobContext &job, const ImportRequest &request);

// The lines that end the wizard's log for an import's outcome, `seconds` after it started:
// what happened, with the warnings of an import that is done, and the counts of rows
// processed, imported (0 unless committed) and refused.
QString importSummary(const JobOutcome &outcome, double seconds);
