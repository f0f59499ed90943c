/*
 * Runs a duplicate of tables as a job on a connection of its own: it opens the connection, sets
 * the program's sql_mode with AUTO_INCREMENT zeros kept, then copies each requested table in
 * order, each copy inside one exclusive hold of that connection. After each copy, a cancel or a
 * lost connection has the copy it started dropped over a further connection. A cancel then ends
 * the job as cancelled; otherwise a lost connection records the cut table and ends it as failed.
 * The public entry fills a report that it attaches to whichever outcome the loop returns.
 */
#include "TableDuplicateJob.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "JobContext.h"
#include "ProgramSqlMode.h"

using namespace Qt::StringLiterals;

namespace {

JobOutcome duplicateTables(JobContext &job, const TableDuplicateRequest &request,
                           TableDuplicateReport &report)
{
    const JobConnectionResult connection = job.openConnection(request.profile);
    if (!connection.ok())
        return job.failed(connection.error);
    DatabaseBridge *server = connection.bridge;
    // The copy's rows are the source's, an AUTO_INCREMENT 0 included.
    if (const StatusResult mode =
            ProgramSqlMode::use(*server, ProgramSqlMode::ZeroAutoValues::Kept);
        !mode.ok())
        return job.failed(mode.error);
    // Only a single table uses the user's copyName; with several, each copy searches for a free
    // name. This flag also keeps per-table progress off.
    const bool named = request.tables.size() == 1;
    for (qsizetype i = 0; i < request.tables.size(); ++i) {
        if (job.isCancelled())
            return job.cancelled();
        const QString &table = request.tables[i];
        // One INSERT ... SELECT says nothing of its progress: with one table the window stays
        // busy.
        if (!named)
            job.setProgress(i, request.tables.size());
        job.log(u"Duplicating %1..."_s.arg(table));
        // Structure and rows run in one exclusive hold, so no other statement on this connection
        // comes between the CREATE and the INSERT.
        const TableCopyResult result = server->runExclusiveSync([&](BridgeSession &session) {
            return named ? duplicateTable(session, request.database, table, request.copyName,
                                          request.withData)
                         : duplicateTableUnderFreeName(session, request.database, table,
                                                       request.withData);
        });
        // A non-empty copyName means the CREATE succeeded, so a table exists that may lack rows
        // and must go.
        const bool stopped = job.isCancelled() || server->connectionLost();
        if (stopped && !result.copyName.isEmpty()) {
            // Its rows may be missing: a copy that looks complete must be one.
            const TableCleanupResult cleanup =
                dropTablesOnOwnConnection(request.profile, request.database, {result.copyName});
            if (!cleanup.ok())
                report.leftover = u"The unfinished copy %1 could not be dropped: %2"_s.arg(
                    result.copyName, cleanup.error);
        }
        // Cancel is checked before the lost connection, so a cancelled job reports cancelled even
        // when the connection also dropped; the cut table's result is then not appended.
        if (job.isCancelled())
            return job.cancelled();
        if (server->connectionLost()) {
            report.cutTable = table;
            report.cut = result;
            // With a copyName the structure was made, so the rows' error is the one that explains
            // the stop.
            return job.failed(result.dataError.isEmpty() ? result.error : result.dataError);
        }
        // Views and failed copies are kept in results too; only copies that were made count as
        // items.
        report.results.append(result);
        if (!result.copyName.isEmpty())
            ++job.counts.items;
    }
    return job.done();
}

} // namespace

JobOutcome duplicateTablesJob(JobContext &job, const TableDuplicateRequest &request)
{
    TableDuplicateReport report;
    // The report is passed by reference, so every early return still carries what was filled so
    // far.
    return duplicateTables(job, request, report).withReport(report);
}
