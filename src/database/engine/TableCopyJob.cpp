/*
 * Runs the copy-tables job: CopyRun opens a connection, sets the session's sql_mode and
 * row-reading statement, creates a clipboard file and drives one TableClipboardWriter through
 * every requested table in order. For each table, copyTable reads SHOW CREATE TABLE, checks the
 * statement as a paste would, lists the stored columns and streams the rows through copyRows into
 * the writer. A read failure or a cancel discards that table's part of the document. Table
 * failures are gathered in the report, while a lost connection or a cancel ends the job and a
 * write error fails it at finish; copyTablesJob then removes the file unless the job is done.
 */
#include "TableCopyJob.h"

#include "ClipboardFileStore.h"
#include "PastedTableDefinition.h"
#include "TableClipboardFormat.h"
#include "TableClipboardWriter.h"

#include "DatabaseBridge.h"
#include "JobContext.h"
#include "ProgramSqlMode.h"
#include "SqlTextHelpers.h"
#include "StoredColumns.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

using CellKind = TableClipboardWriter::CellKind;

// DECIMAL columns go as strings only when dataType is exactly "decimal" in any case; other types
// of the decimal raw kind go as numbers; date, time and other kinds go as text.
CellKind cellKind(DatabaseBridge::RawFieldKind raw, const QString &dataType)
{
    switch (raw) {
    case DatabaseBridge::RawFieldKind::Integer:
        return CellKind::Integer;
    case DatabaseBridge::RawFieldKind::Binary:
        return CellKind::Binary;
    case DatabaseBridge::RawFieldKind::Decimal:
        return dataType.compare("decimal"_L1, Qt::CaseInsensitive) == 0 ? CellKind::Text
                                                                        : CellKind::Float;
    case DatabaseBridge::RawFieldKind::DateTime:
    case DatabaseBridge::RawFieldKind::Other:
        break;
    }
    return CellKind::Text;
}

class CopyRun
{
public:
    CopyRun(JobContext &job, const TableCopyRequest &request, TableCopyReport &report)
        : m_job(job)
        , m_request(request)
        , m_report(report)
    {}

    JobOutcome run();

private:
    // Succeeds when the table was copied (or the job was cancelled); else the error says why the
    // table was left out.
    StatusResult copyTable(const QString &table);
    StatusResult readDocumentBack();
    // The rows written; a failure of the read or of the writer in its error.
    RowCountResult copyRows(const QString &table, const QList<StoredColumn> &columns);

    JobContext &m_job;
    const TableCopyRequest &m_request;
    TableCopyReport &m_report;
    DatabaseBridge *m_server = nullptr;
    std::unique_ptr<QFile> m_file;
    // Points to the writer on run's stack; it is set just before the table loop, and copyTable and
    // copyRows use it.
    TableClipboardWriter *m_writer = nullptr;
};

JobOutcome CopyRun::run()
{
    const JobConnectionResult connection = m_job.openConnection(m_request.profile);
    if (!connection.ok())
        return m_job.failed(connection.error);
    m_server = connection.bridge;
    // CREATE TABLE statements as a paste reads them, whatever sql_mode this server has.
    if (const StatusResult mode = ProgramSqlMode::use(*m_server); !mode.ok())
        return m_job.failed(mode.error);
    if (const StatusResult set =
            m_server->executeUpdateResultSync(rowReadingSessionStatement(), {});
        !set.ok())
        return m_job.failed(set.error);
    // The file is created only once the connection and session are ready, so a failure before this
    // point leaves no file behind.
    ClipboardFileStore::NewFile created = ClipboardFileStore::createFile();
    if (!created.ok())
        return m_job.failed(created.error);
    m_file = std::move(created.file);
    m_report.filePath = m_file->fileName();

    TableClipboardWriter writer(m_file.get());
    m_writer = &writer;
    for (int i = 0; i < m_request.tables.size(); ++i) {
        // Cancellation is checked before each table and again after it, so a cancel during a
        // table's rows ends the job without counting that table.
        if (m_job.isCancelled())
            return m_job.cancelled();
        const QString &table = m_request.tables[i];
        // Progress is the index of the table being started, so the last table shows n-1 of n until
        // the final call sets n of n.
        m_job.setProgress(i, m_request.tables.size());
        m_job.log(table);
        const StatusResult copied = copyTable(table);
        if (m_job.isCancelled())
            return m_job.cancelled();
        // A lost connection is not the table's fault: every table after it would fail alike.
        if (!copied.ok() && m_server->connectionLost())
            return m_job.failed(copied.error);
        if (!copied.ok()) {
            m_report.notCopied.append(copied.error);
            ++m_job.counts.failures;
        } else {
            ++m_report.tablesCopied;
            ++m_job.counts.items;
        }
    }
    // finish also reports a write error from any earlier table, because the writer keeps it.
    if (!writer.finish())
        return m_job.failed(writer.error());
    // Taken while the file is open: a closed file's position is 0.
    m_report.bytes = writer.size();
    m_file->close();
    // QFile::close flushes its own buffer, so an error from that last write shows only here.
    if (m_file->error() != QFileDevice::NoError)
        return m_job.failed(m_file->errorString());
    // Only a document under the inline limit that holds at least one table is read back into the
    // report; larger ones remain only in the file.
    if (m_report.tablesCopied > 0 && m_report.bytes < TableClipboardFormat::inlineLimit) {
        if (const StatusResult read = readDocumentBack(); !read.ok())
            return m_job.failed(u"Failed to read the copied tables back: "_s + read.error);
    }
    m_job.setProgress(m_request.tables.size(), m_request.tables.size());
    return m_job.done();
}

StatusResult CopyRun::readDocumentBack()
{
    if (!m_file->open(QIODevice::ReadOnly))
        return {m_file->errorString()};
    m_report.document = m_file->readAll();
    m_file->close();
    // A read that returns a different number of bytes than were written counts as a failure.
    if (m_report.document.size() != m_report.bytes)
        return {m_file->errorString()};
    return {};
}

StatusResult CopyRun::copyTable(const QString &table)
{
    const QueryResult shown = m_server->executeNativeQuerySync(
        u"SHOW CREATE TABLE "_s + quoteTable(m_request.database, table));
    if (!shown.error.isEmpty())
        return {u"%1 could not be read: %2"_s.arg(table, shown.error)};
    if (shown.rows.isEmpty())
        return {u"%1 could not be read: the server gave no CREATE TABLE statement."_s.arg(table)};
    // SHOW CREATE TABLE names its first column View for a view, which is how views are told apart
    // from tables.
    if (shown.columns.value(0).compare("View"_L1, Qt::CaseInsensitive) == 0)
        return {u"%1 is a view; views are not copied."_s.arg(table)};
    // The statement is in the second column of the first row.
    const QString createSql = shown.rows.first().value(1).toString();
    if (const PastedTableDefinition checked = checkPastedCreateTable(createSql, table);
        !checked.ok())
        return {checked.error};

    const QueryResult listed =
        m_server->executeNativeQuerySync(storedColumnsQuery(m_request.database, table));
    if (!listed.error.isEmpty())
        return {u"%1 could not be read: %2"_s.arg(table, listed.error)};
    const QList<StoredColumn> columns = storedColumns(listed);
    if (columns.isEmpty())
        return {u"%1 could not be read: it has no columns that can be copied."_s.arg(table)};

    QList<QString> names;
    for (const StoredColumn &column : columns)
        names.append(column.name);
    // beginTable comes only after every check has passed, so a table refused above leaves nothing
    // in the document.
    m_writer->beginTable(m_request.database, table, createSql, names);
    const RowCountResult copied = copyRows(table, columns);
    // A cancelled table is discarded but returns success; run then sees the cancel and ends the
    // job.
    if (!copied.ok() || m_job.isCancelled()) {
        m_writer->discardTable();
        return copied.ok() ? StatusResult{}
                           : StatusResult{u"%1 could not be read: %2"_s.arg(table, copied.error)};
    }
    m_writer->endTable(copied.rows);
    return {};
}

RowCountResult CopyRun::copyRows(const QString &table, const QList<StoredColumn> &columns)
{
    // Filled by the first callback from the result's field kinds and read by every row, so the
    // header callback must run before the first row.
    QList<CellKind> kinds;
    RowCountResult read = m_server->executeRawStreamQueryResult(
        exactRowsSelect(m_request.database, table, columns),
        [&](const QList<QString> &, const QList<DatabaseBridge::RawFieldKind> &rawKinds) {
            for (qsizetype i = 0; i < rawKinds.size(); ++i)
                kinds.append(cellKind(rawKinds[i], columns.value(i).dataType));
        },
        [&](int columnCount, const char *const *values, const unsigned long *lengths,
            const DatabaseBridge::RawFieldKind *) {
            m_writer->appendRawRow(columnCount, values, lengths, kinds.constData());
            ++m_job.counts.rows;
            // Returning false stops the stream on a cancel or a write error.
            return !m_job.isCancelled() && m_writer->error().isEmpty();
        });
    // A read can succeed while the writer failed, so the writer's error becomes the result's.
    if (read.ok())
        read.error = m_writer->error();
    return read;
}

} // namespace

JobOutcome copyTablesJob(JobContext &job, const TableCopyRequest &request)
{
    TableCopyReport report;
    JobOutcome outcome = CopyRun(job, request, report).run();
    // Any outcome other than done, whether failed or cancelled, removes the partly written file
    // and clears its path from the report.
    if (!outcome.isDone() && !report.filePath.isEmpty()) {
        ClipboardFileStore::remove(report.filePath);
        report.filePath.clear();
    }
    return std::move(outcome).withReport(report);
}
