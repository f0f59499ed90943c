/*
 * Dumps each target table or view to an SQL file of its own, over one connection of the job.
 * dumpTablesToFiles opens that connection, selects the database, sets the zone to UTC and reads
 * the row estimates that size progress. For each target it writes a header, a preamble and the
 * zone, and TargetDump then writes either a view or a table's DDL, rows and triggers. A file is
 * committed only when all of this succeeded. Failures are collected per table; a disk failure or a
 * lost connection stops the loop, and a cancel returns at once.
 */
#include "TableFilesDumpJob.h"

#include "DatabaseBridge.h"
#include "DumpDdlBuilder.h"
#include "DumpFile.h"
#include "DumpInsertBatcher.h"
#include "JobContext.h"
#include "SqlTextHelpers.h"
#include "StoredColumns.h"
#include "TableTriggerDump.h"

#include <QDateTime>
#include <QHash>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int kInsertRows = 200;
// Progress is reported at each multiple of 500 of the running total; with 1200 rows that is at 500
// and 1000, plus once after each table's stream.
constexpr qint64 kProgressRows = 500;
// Every line of the file ends in CRLF, the separator included.
constexpr auto kSeparator = "-- ----------------------------\r\n";

QString quotedName(const QString &name)
{
    return u'`' + sqlEscapeIdentifier(name) + u'`';
}

// What information_schema says of the database's tables: their row estimates and which are
// views.
struct TableFacts
{
    // TABLE_ROWS is NULL for views, and a null QVariant converts to 0.
    qint64 rowEstimate = 0;
    bool isView = false;
};

QHash<QString, TableFacts> readTableFacts(DatabaseBridge *server, const QString &database)
{
    QHash<QString, TableFacts> facts;
    const QueryResult result = server->executeNativeQuerySync(
        u"SELECT TABLE_NAME, TABLE_ROWS, TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES "
        "WHERE TABLE_SCHEMA = %1"_s.arg(toSqlLiteral(database)));
    for (const QList<QVariant> &row : result.rows) {
        if (row.size() < 3)
            continue;
        // Only a TABLE_TYPE of exactly "VIEW" marks a view; other types are dumped as tables. A
        // target missing from the result gets the default facts: an estimate of 0, and it is
        // dumped as a table.
        facts.insert(row[0].toString(), {row[1].toLongLong(), row[2].toString() == "VIEW"_L1});
    }
    return facts;
}

} // namespace

namespace {

class TargetDump
{
public:
    TargetDump(JobContext &job, DatabaseBridge *server, const QString &database, DumpFile &file)
        : m_job(job)
        , m_server(server)
        , m_database(database)
        , m_file(file)
        , m_out(file.stream())
    {}

    // Each returns the reason of a failure, empty on success (also when cancelled: the caller
    // asks the job).
    QString writeTable(const QString &table);
    QString writeView(const QString &view);

    // The caller sets both fields before writing and reads rowsWritten back afterwards, so
    // progress counts across all the files.
    qint64 rowsWritten = 0;
    qint64 rowTotal = 0;

private:
    QString writeRows(const QString &table);
    void writeSectionHeading(const QString &what, const QString &name);
    void reportProgress();

    JobContext &m_job;
    DatabaseBridge *m_server;
    QString m_database;
    DumpFile &m_file;
    QTextStream &m_out;
};

void TargetDump::writeSectionHeading(const QString &what, const QString &name)
{
    m_out << kSeparator << "-- " << what << " structure for " << sqlCommentText(name) << "\r\n"
          << kSeparator;
}

void TargetDump::reportProgress()
{
    // The estimate can fall short of the real count; with an estimate of 400 and 600 rows written,
    // progress shows 600 of 600 instead of going past its total.
    m_job.setProgress(rowsWritten, qMax(rowTotal, rowsWritten));
}

QString TargetDump::writeTable(const QString &table)
{
    // A DDL failure returns before anything is written for the table.
    const CreateTableDdl ddl = resolveCreateTableDdl(m_server, m_database, table);
    if (!ddl.isValid())
        return ddl.error;
    if (!ddl.warning.isEmpty())
        m_job.log(ddl.warning);
    writeSectionHeading(u"Table"_s, table);
    m_out << "DROP TABLE IF EXISTS " << quotedName(table) << ";\r\n"
          << ddl.statement << ";\r\n\r\n";
    QString error = writeRows(table);
    // Triggers are written only after the rows went out whole, without a cancel or a disk failure.
    if (error.isEmpty() && !m_job.isCancelled() && !m_file.hasFailed())
        error = writeTableTriggers(*m_server, m_database, table, m_out);
    return error;
}

QString TargetDump::writeRows(const QString &table)
{
    const QueryResult columnRows =
        m_server->executeNativeQuerySync(storedColumnsQuery(m_database, table));
    if (!columnRows.error.isEmpty())
        return columnRows.error;
    const QList<StoredColumn> columns = storedColumns(columnRows);
    if (columns.isEmpty())
        return u"No columns found for %1."_s.arg(quotedName(table));

    qint64 read = 0;
    {
        // The inner scope ends the batcher before the final progress report and the error check.
        DumpInsertBatcher batcher(
            m_out, quotedName(table) + u" ("_s + storedColumnList(columns) + u')', kInsertRows);
        read = m_server->executeRawStreamQuery(
            exactRowsSelect(m_database, table, columns), {},
            [&](int columnCount, const char *const *values, const unsigned long *lengths,
                const DatabaseBridge::RawFieldKind *kinds) {
                batcher.appendRawRow(columnCount, values, lengths, kinds);
                if (++rowsWritten % kProgressRows == 0)
                    reportProgress();
                // Returning false asks the stream to stop, on a cancel or once the file has
                // failed.
                return !m_job.isCancelled() && !m_file.hasFailed();
            });
        // The blank line comes before the batch still pending, as in every dump of ours.
        m_out << "\r\n";
    }
    reportProgress();
    // A negative count means the query failed; its reason is taken from the connection.
    if (read < 0)
        return m_server->lastError();
    return QString();
}

QString TargetDump::writeView(const QString &view)
{
    // Asked in the view's database, the server names its tables without the database, so the
    // file can be read into another one.
    const QueryResult created =
        m_server->executeNativeQuerySync(u"SHOW CREATE VIEW "_s + quotedName(view));
    if (!created.error.isEmpty())
        return created.error;
    // Column 1 of SHOW CREATE VIEW holds the statement; a missing row or cell yields an empty
    // string, which is reported just below.
    const QString statement = created.rows.value(0).value(1).toString();
    if (statement.isEmpty())
        return u"The server gave no statement for the view %1."_s.arg(quotedName(view));
    writeSectionHeading(u"View"_s, view);
    m_out << "DROP VIEW IF EXISTS " << quotedName(view) << ";\r\n" << statement << ";\r\n";
    return QString();
}

void writeHeader(QTextStream &out, const QString &host, const QString &database)
{
    out << "/*\r\n"
        << " Dump SQL File\r\n"
        << " Host: " << sqlCommentText(host) << "\r\n"
        << " Database: " << sqlCommentText(database) << "\r\n"
        << " Date: " << QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) << "\r\n"
        << "*/\r\n"
        << "\r\n";
}

} // namespace

JobOutcome dumpTablesToFiles(JobContext &job, const ConnectionInfo &profile,
                             const QString &database, const QList<TableDumpTarget> &targets)
{
    QString error;
    // On failure, `error` holds the reason passed to job.failed.
    DatabaseBridge *server = job.openConnection(profile, &error);
    if (!server)
        return job.failed(error);
    // The job's own connection: its current database and its zone concern no one else.
    if (!server->executeUpdateSync(u"USE "_s + quotedName(database), {}) ||
        !server->executeUpdateSync(rowReadingSessionStatement(), {}))
        return job.failed(server->lastError());

    const QHash<QString, TableFacts> facts = readTableFacts(server, database);
    QStringList failures;
    qint64 rowTotal = 0;
    // Targets are summed by their estimates; a target missing from facts adds 0.
    for (const TableDumpTarget &target : targets)
        rowTotal += facts.value(target.table).rowEstimate;
    qint64 rowsWritten = 0;

    for (const TableDumpTarget &target : targets) {
        if (job.isCancelled())
            return job.cancelled();
        job.log(u"Dumping table: "_s + target.table);
        DumpFile file(target.filePath);
        if (!file.open()) {
            failures.append(target.table + u": "_s + file.errorString());
            ++job.counts.failures;
            continue;
        }
        QTextStream &out = file.stream();
        writeHeader(out, profile.host, database);
        writeDumpPreamble(out, u"utf8mb4"_s);
        writeDumpTimeZoneUtc(out);
        TargetDump dump(job, server, database, file);
        // The running totals go into this target's TargetDump and come back out after it, so
        // progress continues from the previous file.
        dump.rowsWritten = rowsWritten;
        dump.rowTotal = rowTotal;
        const QString reason = facts.value(target.table).isView ? dump.writeView(target.table)
                                                                : dump.writeTable(target.table);
        rowsWritten = dump.rowsWritten;
        job.counts.rows = rowsWritten;
        if (job.isCancelled())
            return job.cancelled(); // the unfinished file is dropped with `file`
        // The zone restore and the epilogue are written only to a file that will be committed; a
        // failed commit falls through to the failure path.
        if (reason.isEmpty() && !file.hasFailed()) {
            writeDumpTimeZoneRestore(out);
            writeDumpEpilogue(out);
            if (file.commit()) {
                ++job.counts.items;
                continue;
            }
        }
        ++job.counts.failures;
        const bool diskFailed = file.hasFailed();
        // When the disk failed, the file's error is the cause, even if a reason was also returned;
        // when no reason came back, the failure was the commit's.
        failures.append(target.table + u": "_s +
                        (reason.isEmpty() || diskFailed ? file.errorString() : reason));
        // A failed write is the disk's, and a lost connection the server's, not the table's:
        // the files after them would fail alike.
        if (diskFailed || server->connectionLost())
            break;
    }
    // All per-table failures are reported together, one per line.
    if (!failures.isEmpty())
        return job.failed(failures.join(u'\n'));
    return job.done();
}
