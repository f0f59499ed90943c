#pragma once

#include "ConnectionInfo.h"
#include "JobOutcome.h"

#include <QString>

class DatabaseBridge;
class JobContext;
class QTextStream;

// What the single-table dump of a table tab writes, and where.
struct TableDumpRequest
{
    ConnectionInfo profile; // of the tab's connection; the job opens a connection of its own
    QString database;
    QString table;
    QString filePath;
};

// The dump job: one SQL file that recreates the table (structure, rows, then its triggers) in
// whatever database is current when the file is run; a view is written as a view, without rows.
// The file appears only when the dump is complete: a cancelled or failed dump leaves no file (an
// older file of that name stays as it was). Counts: rows written. A failure's text is ready to be
// shown.
JobOutcome dumpTableToFile(JobContext &job, const TableDumpRequest &request);

// The dump text itself, written to `out` from `server`, whose current database must be the
// table's (a view's statement then names its tables without their database).
JobOutcome writeTableDump(JobContext &job, DatabaseBridge &server, const QString &database,
                          const QString &table, QTextStream &out);
