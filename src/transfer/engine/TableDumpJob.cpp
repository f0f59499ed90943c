/*
 * dumpTableToFile opens the dump file and a connection of the job's own on the request's database,
 * sets the program's sql_mode on it, and hands over to writeTableDump, committing the file only
 * when the outcome is done. writeTableDump drives a DumpWriter through begin, writeTable and end,
 * feeding the job's row count and progress from the writer's callback.
 */
#include "TableDumpJob.h"

#include "JobConnection.h"

#include "DatabaseBridge.h"
#include "DumpFile.h"
#include "DumpWriter.h"
#include "JobContext.h"
#include "ProgramSqlMode.h"
#include "SqlTextHelpers.h"

#include <algorithm>

namespace {

constexpr qint64 kProgressEveryRows = 100;

QString queryFailed(const QString &error)
{
    return QStringLiteral("Failed to query table.\n\n") + error;
}

QString writeFailed(const DumpFile &file)
{
    return QStringLiteral("Cannot write the dump file.\n\n") + file.errorString();
}

// The server's row estimate: counting the rows would read the whole table once more before the
// dump reads it. The bar follows the rows past the estimate. Without one the dump goes on, and
// the log says why.
qint64 estimatedRows(JobContext &job, DatabaseBridge &server, const QString &database,
                     const QString &table)
{
    const ScalarResult estimate = server.executeScalarResult(
        QStringLiteral("SELECT TABLE_ROWS FROM information_schema.TABLES WHERE "
                       "TABLE_SCHEMA = %1 AND TABLE_NAME = %2")
            .arg(toSqlLiteral(database), toSqlLiteral(table)));
    if (!estimate.ok()) {
        job.log(QStringLiteral("Could not read the table's row estimate: ") + estimate.error);
        return 0;
    }
    bool estimated = false;
    // A TABLE_ROWS that does not parse as a number leaves `estimated` false and gives 0.
    const qint64 rows = estimate.value.toString().toLongLong(&estimated);
    return estimated ? rows : 0;
}

} // namespace

JobOutcome writeTableDump(JobContext &job, DatabaseBridge &server, const QString &database,
                          const QString &table, DumpFile &file)
{
    const qint64 expected = estimatedRows(job, server, database, table);
    // The floor of 1 keeps the range from being 0 when there is no estimate.
    job.setProgress(0, std::max<qint64>(1, expected));
    DumpWriter::Style style;
    style.progressRows = kProgressEveryRows;
    DumpWriter writer(job, server, file, database, style);
    writer.setRowProgress([&job, expected](qint64 rows) {
        job.counts.rows = rows;
        // With an estimate of 1000 and 1500 rows read, the bar shows 1500 of 1500.
        job.setProgress(rows, std::max(expected, rows));
    });
    StatusResult written = writer.begin();
    if (written.ok())
        written = writer.writeTable(table); // a view is written as a view
    // Checked before the writer's result, so a failed write is reported as one even when the
    // writer also failed.
    if (file.hasFailed())
        return job.failed(writeFailed(file));
    if (!written.ok())
        return job.failed(queryFailed(written.error));
    if (job.isCancelled())
        return job.cancelled();
    writer.end();
    job.setProgress(job.counts.rows, std::max<qint64>(1, job.counts.rows));
    return job.done().withReport(TableDumpReport{writer.brokenViews()});
}

JobOutcome dumpTableToFile(JobContext &job, const TableDumpRequest &request)
{
    DumpFile file(request.filePath);
    if (!file.open())
        return job.failed(QStringLiteral("Cannot create dump file.\n\n") + file.errorString());
    const JobConnectionResult connection =
        openDatabaseConnection(job, request.profile, request.database);
    if (!connection.ok())
        return job.failed(queryFailed(connection.error));
    DatabaseBridge *server = connection.bridge;
    if (const StatusResult mode = ProgramSqlMode::use(*server); !mode.ok())
        return job.failed(queryFailed(mode.error));
    const JobOutcome outcome = writeTableDump(job, *server, request.database, request.table, file);
    // A failed or cancelled outcome returns without commit(); a failed commit turns a done dump
    // into a failure.
    if (outcome.isDone() && !file.commit())
        return job.failed(writeFailed(file));
    return outcome;
}
