#pragma once

#include "ConnectionInfo.h"
#include "DumpWriter.h"
#include "JobOutcome.h"

#include <QList>
#include <QMetaType>
#include <QString>

class DatabaseBridge;
class DumpFile;
class JobContext;

// What the single-table dump of a table tab writes, and where.
struct TableDumpRequest
{
    ConnectionInfo profile; // of the tab's connection; the job opens a connection of its own
    QString database;
    QString table;
    QString filePath;
};

// What a table dump that was written left out: the view the server reports broken, which the
// file could not make again (DumpWriter::writeView).
struct TableDumpReport
{
    QList<DumpWriter::BrokenView> brokenViews;
};

Q_DECLARE_METATYPE(TableDumpReport)

// The dump job: one SQL file that recreates the table (structure, rows, then its triggers) in
// whatever database is current when the file is run; a view is written as a view, without rows,
// or left out when the server reports it broken, which the report then names.
// The rows are read so that they insert back unchanged (StoredColumns.h): TIMESTAMPs in UTC,
// which the file sets for its session and undoes at its end, and FLOATs with all their digits.
// The file appears only when the dump is complete: a cancelled or failed dump leaves no file (an
// older file of that name stays as it was); a failed write stops the reading of rows and says
// what the system said. Counts: rows written. A failure's text is ready to be shown.
JobOutcome dumpTableToFile(JobContext &job, const TableDumpRequest &request);

// The dump text itself (DumpWriter's layout without a comment header), written to `file` from
// `server`, whose current database must be the table's (a view's statement then names its
// tables without their database); the session then reads rows in UTC.
JobOutcome writeTableDump(JobContext &job, DatabaseBridge &server, const QString &database,
                          const QString &table, DumpFile &file);
