/*
 * Writes one table as an SQL file: a preamble and a UTC time zone, DROP and CREATE, the rows as
 * multi-row INSERTs streamed from the server, the triggers, then the time-zone restore and the
 * epilogue. A view gets only its DROP and CREATE VIEW between the same opening and closing.
 * dumpTableToFile opens the DumpFile and a job connection set to the request's database, and
 * applies the row-reading session statement. It then runs writeTableDump and commits the file only
 * when that outcome is done. Progress is measured against the server's row estimate, and the
 * stream callback stops reading once the job is cancelled or the file has failed.
 */
#include "TableDumpJob.h"

#include "BackgroundInsertBatcher.h"
#include "DatabaseBridge.h"
#include "DumpDdlBuilder.h"
#include "DumpFile.h"
#include "JobContext.h"
#include "SqlTextHelpers.h"
#include "StoredColumns.h"
#include "TableTriggerDump.h"

#include <QTextStream>

#include <algorithm>

namespace {

// Each INSERT statement carries up to this many rows.
constexpr int kRowsPerInsert = 200;
// Progress is reported once per this many rows rather than for every row.
constexpr qint64 kProgressEveryRows = 100;
// Every line of the file ends in CR LF.
const QString kRule = QStringLiteral("-- ----------------------------\r\n");

QString quotedName(const QString &name)
{
    return QLatin1Char('`') + sqlEscapeIdentifier(name) + QLatin1Char('`');
}

QString queryFailed(const QString &error)
{
    return QStringLiteral("Failed to query table.\n\n") + error;
}

QString writeFailed(const DumpFile &file)
{
    return QStringLiteral("Cannot write the dump file.\n\n") + file.errorString();
}

JobOutcome writeViewDump(JobContext &job, DatabaseBridge &server, const QString &table,
                         QTextStream &out)
{
    const QueryResult view =
        server.executeNativeQuerySync(QStringLiteral("SHOW CREATE VIEW %1").arg(quotedName(table)));
    // An empty result also counts as a failure, even when the server gave no error text.
    if (!view.error.isEmpty() || view.rows.isEmpty())
        return job.failed(queryFailed(view.error));
    out << kRule << "-- View structure for " << sqlCommentText(table) << "\r\n" << kRule;
    out << "DROP VIEW IF EXISTS " << quotedName(table) << ";\r\n";
    // The server's text as it is: its line ends may sit inside string literals.
    out << view.rows.first().value(1).toString() << ";\r\n\r\n";
    return job.done();
}

} // namespace

JobOutcome writeTableDump(JobContext &job, DatabaseBridge &server, const QString &database,
                          const QString &table, DumpFile &file)
{
    QTextStream &out = file.stream();
    // The file is UTF-8, whatever the table's character set: its statement names that.
    writeDumpPreamble(out, QStringLiteral("utf8mb4"));
    writeDumpTimeZoneUtc(out);
    const CreateTableDdl ddl = resolveCreateTableDdl(&server, database, table);
    if (ddl.isView) {
        JobOutcome view = writeViewDump(job, server, table, out);
        // The closing lines are written only when the view part succeeded.
        if (view.isDone()) {
            writeDumpTimeZoneRestore(out);
            writeDumpEpilogue(out);
        }
        return view;
    }
    if (!ddl.isValid())
        return job.failed(QStringLiteral("Failed to read the structure of the table.\n\n") +
                          ddl.error);
    if (!ddl.warning.isEmpty())
        job.log(ddl.warning);
    out << kRule << "-- Table structure for " << sqlCommentText(table) << "\r\n" << kRule;
    out << "DROP TABLE IF EXISTS " << quotedName(table) << ";\r\n";
    out << ddl.statement << ";\r\n\r\n";

    const QueryResult listed = server.executeNativeQuerySync(storedColumnsQuery(database, table));
    if (!listed.error.isEmpty())
        return job.failed(queryFailed(listed.error));
    const QList<StoredColumn> columns = storedColumns(listed);
    // The same column list names the INSERT columns and drives the row SELECT, so an empty list
    // would leave nothing to write.
    if (columns.isEmpty())
        return job.failed(queryFailed(QStringLiteral("The server lists no column of %1.%2.")
                                          .arg(quotedName(database), quotedName(table))));

    // The progress goes by the server's row estimate: counting the rows would read the whole
    // table once more before the dump reads it. The bar follows the rows past the estimate.
    bool estimated = false;
    const qint64 estimate =
        server
            .executeScalar(QStringLiteral("SELECT TABLE_ROWS FROM information_schema.TABLES WHERE "
                                          "TABLE_SCHEMA = %1 AND TABLE_NAME = %2")
                               .arg(toSqlLiteral(database), toSqlLiteral(table)))
            .toString()
            .toLongLong(&estimated);
    const qint64 expected = estimated ? estimate : 0;
    job.setProgress(0, std::max<qint64>(1, expected));

    qint64 rows = 0;
    {
        // The statements are made on a thread of their own while the rows come in.
        BackgroundInsertBatcher batcher(out,
                                        quotedName(table) + QStringLiteral(" (") +
                                            storedColumnList(columns) + QLatin1Char(')'),
                                        kRowsPerInsert);
        // A negative count marks a failed query. The batcher lives only inside this block, so it
        // has ended before the file and the row count are checked.
        rows = server.executeRawStreamQuery(
            exactRowsSelect(database, table, columns), {},
            [&](int columnCount, const char *const *values, const unsigned long *lengths,
                const DatabaseBridge::RawFieldKind *kinds) {
                batcher.appendRawRow(columnCount, values, lengths, kinds);
                // Worked example: with an estimate of 1000, at row 1200 the call is
                // setProgress(1200, 1200), so the maximum grows with the rows.
                if (++job.counts.rows % kProgressEveryRows == 0)
                    job.setProgress(job.counts.rows, std::max(expected, job.counts.rows));
                // Rows that could not be written are not worth reading.
                return !job.isCancelled() && !file.hasFailed();
            });
    }
    // A write failure is reported first, then a query failure, then a cancellation.
    if (file.hasFailed())
        return job.failed(writeFailed(file));
    if (rows < 0)
        return job.failed(queryFailed(server.lastError()));
    if (job.isCancelled())
        return job.cancelled();
    // After the rows, so that restoring them fires no trigger.
    const QString triggersError = writeTableTriggers(server, database, table, out);
    if (!triggersError.isEmpty())
        return job.failed(queryFailed(triggersError));
    writeDumpTimeZoneRestore(out);
    writeDumpEpilogue(out);
    // The final call shows a full bar, and an empty table shows (0, 1) so that the maximum is
    // never 0.
    job.setProgress(job.counts.rows, std::max<qint64>(1, job.counts.rows));
    return job.done();
}

JobOutcome dumpTableToFile(JobContext &job, const TableDumpRequest &request)
{
    DumpFile file(request.filePath);
    if (!file.open())
        return job.failed(QStringLiteral("Cannot create dump file.\n\n") + file.errorString());
    ConnectionInfo profile = request.profile;
    // The job's connection opens on the table's database, which writeTableDump needs so that a
    // view's statement can name its tables without a database.
    profile.database = request.database;
    QString error;
    DatabaseBridge *server = job.openConnection(profile, &error);
    if (!server)
        return job.failed(queryFailed(error));
    if (const StatusResult set = server->executeUpdateResultSync(rowReadingSessionStatement(), {});
        !set.ok())
        return job.failed(queryFailed(set.error));

    const JobOutcome outcome = writeTableDump(job, *server, request.database, request.table, file);
    // The file is committed only for a finished dump; a failed or cancelled outcome is returned
    // without a commit.
    if (outcome.isDone() && !file.commit())
        return job.failed(writeFailed(file));
    return outcome;
}
