#pragma once

#include "ConnectionInfo.h"
#include "DumpWriter.h"
#include "JobOutcome.h"

#include <QList>
#include <QString>

class JobContext;

// A dump of a whole database, or of one of its tables or views, into one file.
struct DatabaseDumpRequest
{
    ConnectionInfo profile; // of the user's connection; the job opens a connection of its own
    QString database;
    QString table; // empty: the whole database
    QString filePath;
    QString date; // for the file's header, as "yyyy-MM-dd HH:mm:ss"
};

// How a dump went, beyond its outcome: the report of dumpDatabaseToFile's outcome.
struct DatabaseDumpReport
{
    bool fileOpened = false;
    qint64 expectedRows = 0;
    QString failedObject; // the table or view whose dump failed
    // The views a dump that was written left out, since the server reports them broken: the file
    // could not make them again (DumpWriter::writeView).
    QList<DumpWriter::BrokenView> brokenViews;
};

Q_DECLARE_METATYPE(DatabaseDumpReport)

// Writes the dump file (DumpWriter's layout with its comment header, CR LF line ends): every
// table of the database in the server's order, each with its rows and triggers, then the
// views, but for those the server reports broken; or the one table or view asked for. Logs
// "[DMP] Fetching table list...", "[DMP] Calculating total rows..." (unless there is exactly
// one table) and "[DMP] Dumping table: %1" for each. Progress goes by rows against the expected
// total: COUNT(*) of a single table, else the server's estimates (100 a table when it has none).
// Counts: items the tables and views written, rows the rows written, failures the views left
// out and the table that failed. The report names the views left out.
//
// The first failure ends the dump; the file is put in place only when the dump is complete, so a
// failed or cancelled dump leaves an older file of that name as it was.
JobOutcome dumpDatabaseToFile(JobContext &job, const DatabaseDumpRequest &request);
