/*
 * Runs one dump job from file to finished outcome. dumpDatabase opens the target file, then the
 * job's own connection, sets the program's SQL mode on it, and takes the objects from the server's
 * list or from the single name asked for. It then estimates the rows for the progress bar and
 * drives a DumpWriter over every table and then every view. The report is filled step by step, and
 * dumpDatabaseToFile attaches it to whatever outcome comes back, so even a failure carries what
 * was learned before it.
 */
#include "DatabaseDumpJob.h"

#include "DatabaseBridge.h"
#include "DumpFile.h"
#include "DumpWriter.h"
#include "JobConnection.h"
#include "JobContext.h"
#include "ProgramSqlMode.h"
#include "SqlTextHelpers.h"

using namespace Qt::StringLiterals;

namespace {

// Fallback rows a table when the server's estimates sum to nothing: 7 tables without estimates
// give a total of 700.
constexpr qint64 kEstimateRowsPerTable = 100;

// The rows the progress goes by. A failed count only leaves the bar without its total: the
// dump goes on, and the log says why.
qint64 expectedRows(JobContext &job, DatabaseBridge &server, const QString &database,
                    const QList<QString> &tables)
{
    // A single object gets an exact COUNT(*); a failed count is only logged, and its value is
    // returned as it is.
    if (tables.size() == 1) {
        const ScalarResult counted = server.executeScalarResult(
            u"SELECT COUNT(*) FROM "_s + quoteTable(database, tables.first()));
        if (!counted.ok())
            job.log(u"[DMP] Could not count the rows: "_s + counted.error);
        return counted.value.toLongLong();
    }
    job.log(u"[DMP] Calculating total rows..."_s);
    // With several tables, the server's per-table estimates are summed: cheap but approximate. The
    // database name goes in as a quoted literal.
    const ScalarResult estimate =
        server.executeScalarResult(u"SELECT SUM(TABLE_ROWS) FROM INFORMATION_SCHEMA.TABLES WHERE "
                                   "TABLE_SCHEMA = %1"_s.arg(toSqlLiteral(database)));
    if (!estimate.ok())
        job.log(u"[DMP] Could not read the row estimate: "_s + estimate.error);
    const qint64 rows = estimate.value.toLongLong();
    return rows > 0 ? rows : tables.size() * kEstimateRowsPerTable;
}

JobOutcome dumpDatabase(JobContext &job, const DatabaseDumpRequest &request,
                        DatabaseDumpReport &report)
{
    // The file is opened before any connection, so an unwritable path fails without touching the
    // server; fileOpened lets the report tell that case apart.
    DumpFile file(request.filePath);
    if (!file.open())
        return job.failed(file.errorString());
    report.fileOpened = true;
    const JobConnectionResult connection =
        openDatabaseConnection(job, request.profile, request.database);
    if (!connection.ok())
        return job.failed(connection.error);
    DatabaseBridge *server = connection.bridge;
    // The program's SQL mode is set on this connection before anything is listed or written.
    if (const StatusResult mode = ProgramSqlMode::use(*server); !mode.ok())
        return job.failed(mode.error);

    DumpObjects objects;
    if (request.table.isEmpty()) {
        job.log(u"[DMP] Fetching table list..."_s);
        objects = listDumpObjects(*server, request.database);
        if (!objects.error.isEmpty())
            return job.failed(objects.error);
    } else {
        objects.tables = {request.table}; // the writer tells a view and writes it as one
    }
    // This total is kept both in the report and as the progress maximum for every later update.
    const qint64 total = expectedRows(job, *server, request.database, objects.tables);
    report.expectedRows = total;
    job.setProgress(0, total);

    DumpWriter writer(job, *server, file, request.database, DumpWriter::Style());
    // The callback takes total by value and job by reference. It mirrors the writer's running row
    // count into job.counts.rows.
    writer.setRowProgress([&job, total](qint64 rows) {
        job.counts.rows = rows;
        job.setProgress(rows, total);
    });
    writer.writeDumpHeader(request.profile.host, request.date);
    if (const StatusResult begun = writer.begin(); !begun.ok())
        return job.failed(begun.error);
    // Tables first, then views; the view flag tells the writer which kind each name is.
    for (const QString &name : objects.tables + objects.views) {
        if (job.isCancelled())
            return job.cancelled();
        job.log(u"[DMP] Dumping table: "_s + name);
        const StatusResult written = writer.writeCounted(name, objects.views.contains(name));
        // Checked again after the write, so that a cancel during a long table ends as cancelled,
        // not as the failure it may have caused.
        if (job.isCancelled())
            return job.cancelled();
        if (!written.ok()) {
            report.failedObject = name;
            ++job.counts.failures;
            return job.failed(written.error);
        }
        // A failed file write only stops the loop; commit below then decides the outcome.
        if (file.hasFailed())
            break;
    }
    // The broken views are read before end().
    report.brokenViews = writer.brokenViews();
    writer.end();
    if (!file.commit())
        return job.failed(file.errorString());
    return job.done();
}

} // namespace

JobOutcome dumpDatabaseToFile(JobContext &job, const DatabaseDumpRequest &request)
{
    DatabaseDumpReport report;
    // withReport attaches the report to every outcome, failures and cancels included.
    return dumpDatabase(job, request, report).withReport(report);
}
