/*
 * Copies tables into a clipboard document on the job pool. CopyRun opens its own connection, sets
 * session options and creates the store file, then for each table reads its CREATE TABLE statement
 * and copyable columns and streams the rows through a TableClipboardWriter. A table that cannot be
 * read is noted in the report and the run moves on, while cancellation and connection or file
 * errors end the job. copyTablesJob deletes the file whenever the run does not end as done.
 */
#include "TableCopyJob.h"

#include "ClipboardFileStore.h"
#include "PastedTableDefinition.h"
#include "TableClipboardWriter.h"

#include "DatabaseBridge.h"
#include "JobContext.h"
#include "SqlTextHelpers.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

using CellKind = TableClipboardWriter::CellKind;

// Sets the session time zone to UTC so TIMESTAMP values read the same whatever the server default,
// clears sql_mode, and makes SHOW CREATE TABLE quote identifiers.
const QString kSessionSettings =
    u"SET SESSION sql_mode = '', time_zone = '+00:00', sql_quote_show_create = 1"_s;

QString quoted(const QString &name)
{
    return u'`' + sqlEscapeIdentifier(name) + u'`';
}

// The columns a copy reads: all but the generated ones, with how their cells are written.
struct CopiedColumns
{
    QList<QString> names;
    QList<QString> dataTypes;
};

// VIRTUAL/STORED/PERSISTENT GENERATED, and the ROW START/ROW END columns of system-versioned
// tables: the server fills them itself and refuses values for them.
bool isGenerated(const QString &extra)
{
    // Example: EXTRA "VIRTUAL GENERATED", "STORED GENERATED" or "ROW START" matches;
    // "auto_increment" and "DEFAULT_GENERATED" do not, as no VIRTUAL, STORED or PERSISTENT word
    // comes before GENERATED.
    static const QRegularExpression generated(
        u"\\b(VIRTUAL|STORED|PERSISTENT)\\s+GENERATED\\b|\\bROW\\s+(START|END)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    return generated.match(extra).hasMatch();
}

CellKind cellKind(DatabaseBridge::RawFieldKind raw, const QString &dataType)
{
    switch (raw) {
    case DatabaseBridge::RawFieldKind::Integer:
        return CellKind::Integer;
    case DatabaseBridge::RawFieldKind::Binary:
        return CellKind::Binary;
    case DatabaseBridge::RawFieldKind::Decimal:
        // Only a column whose DATA_TYPE is exactly "decimal" is written as text; any other
        // Decimal-kind field is written as Float.
        return dataType.compare("decimal"_L1, Qt::CaseInsensitive) == 0 ? CellKind::Text
                                                                        : CellKind::Float;
    case DatabaseBridge::RawFieldKind::DateTime:
    case DatabaseBridge::RawFieldKind::Other:
        break;
    }
    // Date/time and other fields fall through to text.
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
    // Why the table was left out; empty when it was copied (or the job was cancelled).
    QString copyTable(const QString &table);
    QString readColumns(const QString &table, CopiedColumns &columns);
    QString copyRows(const QString &table, const CopiedColumns &columns, qint64 *rows);

    JobContext &m_job;
    // The request and report belong to copyTablesJob's caller; CopyRun lives only for that call.
    const TableCopyRequest &m_request;
    TableCopyReport &m_report;
    DatabaseBridge *m_server = nullptr;
    QFile m_file;
    // Points at the writer on run()'s stack, so it is valid only while run() executes.
    TableClipboardWriter *m_writer = nullptr;
};

JobOutcome CopyRun::run()
{
    QString error;
    m_server = m_job.openConnection(m_request.profile, &error);
    if (!m_server)
        return m_job.failed(error);
    // Failing here ends the job before any file exists, so there is nothing to delete.
    if (const StatusResult set = m_server->executeUpdateResultSync(kSessionSettings, {}); !set.ok())
        return m_job.failed(set.error);
    if (!ClipboardFileStore::createFile(m_file, &error))
        return m_job.failed(error);
    // Recorded at once so copyTablesJob can delete the file after any later failure or cancel.
    m_report.filePath = m_file.fileName();

    TableClipboardWriter writer(&m_file);
    m_writer = &writer;
    for (int i = 0; i < m_request.tables.size(); ++i) {
        if (m_job.isCancelled())
            return m_job.cancelled();
        const QString &table = m_request.tables[i];
        // Set to the index before the table is read, so the dialog shows table i+1 of n.
        m_job.setProgress(i, m_request.tables.size());
        m_job.log(table);
        const QString leftOut = copyTable(table);
        // Checked again because a cancel during streaming makes copyTable return empty text, which
        // would otherwise count as a copied table.
        if (m_job.isCancelled())
            return m_job.cancelled();
        if (!leftOut.isEmpty()) {
            m_report.notCopied.append(leftOut);
            ++m_job.counts.failures;
        } else {
            ++m_report.tablesCopied;
            ++m_job.counts.items;
        }
    }
    // A write error while finishing the document fails the whole job, even when tables were
    // copied.
    if (!writer.finish())
        return m_job.failed(writer.errorString());
    // Taken while the file is open: a closed file's position is 0.
    m_report.bytes = writer.size();
    m_file.close();
    // close flushes the file, so a failed final write shows up only here.
    if (m_file.error() != QFileDevice::NoError)
        return m_job.failed(m_file.errorString());
    // The final (n, n) marks the last table as through.
    m_job.setProgress(m_request.tables.size(), m_request.tables.size());
    return m_job.done();
}

QString CopyRun::copyTable(const QString &table)
{
    const QueryResult shown = m_server->executeNativeQuerySync(
        u"SHOW CREATE TABLE %1.%2"_s.arg(quoted(m_request.database), quoted(table)));
    if (!shown.error.isEmpty())
        return u"%1 could not be read: %2"_s.arg(table, shown.error);
    if (shown.rows.isEmpty())
        return u"%1 could not be read: the server gave no CREATE TABLE statement."_s.arg(table);
    // For a view, SHOW CREATE TABLE names its first result column "View" rather than "Table".
    if (shown.columns.value(0).compare("View"_L1, Qt::CaseInsensitive) == 0)
        return u"%1 is a view; views are not copied."_s.arg(table);
    const QString createSql = shown.rows.first().value(1).toString();
    // The statement must pass the check a paste applies, so a table the paste would refuse is left
    // out with that check's message.
    if (const PastedTableDefinition checked = checkPastedCreateTable(createSql, table);
        !checked.isValid())
        return checked.error;

    CopiedColumns columns;
    if (const QString error = readColumns(table, columns); !error.isEmpty())
        return u"%1 could not be read: %2"_s.arg(table, error);

    // The table is opened before any row is read; a failed or cancelled stream then discards it,
    // so the document holds no half-written table.
    m_writer->beginTable(m_request.database, table, createSql, columns.names);
    qint64 rows = 0;
    const QString error = copyRows(table, columns, &rows);
    if (!error.isEmpty() || m_job.isCancelled()) {
        m_writer->discardTable();
        // A cancel leaves error empty, so nothing is added to the list of tables left out.
        return error.isEmpty() ? QString() : u"%1 could not be read: %2"_s.arg(table, error);
    }
    m_writer->endTable(rows);
    return QString();
}

QString CopyRun::readColumns(const QString &table, CopiedColumns &columns)
{
    // Ordering by ORDINAL_POSITION gives the column order the SELECT list is later built in.
    const QueryResult result = m_server->executeNativeQuerySync(
        u"SELECT COLUMN_NAME, DATA_TYPE, EXTRA FROM information_schema.COLUMNS WHERE "
        "TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2' ORDER BY ORDINAL_POSITION"_s.arg(
            escapeSqlStringContents(m_request.database), escapeSqlStringContents(table)));
    if (!result.error.isEmpty())
        return result.error;
    for (const QList<QVariant> &row : result.rows) {
        // A generated column is skipped in both lists, keeping names and dataTypes index-aligned.
        if (isGenerated(row.value(2).toString()))
            continue;
        columns.names.append(row.value(0).toString());
        columns.dataTypes.append(row.value(1).toString());
    }
    // Example: a table whose only columns are generated is left out with this reason.
    if (columns.names.isEmpty())
        return u"it has no columns that can be copied."_s;
    return QString();
}

QString CopyRun::copyRows(const QString &table, const CopiedColumns &columns, qint64 *rows)
{
    QList<QString> selected;
    for (const QString &name : columns.names)
        selected.append(quoted(name));
    // Naming the columns keeps the stream's fields in the order of columns.names and dataTypes.
    const QString select = u"SELECT %1 FROM %2.%3"_s.arg(selected.join(u", "_s),
                                                         quoted(m_request.database), quoted(table));

    QList<CellKind> kinds;
    QString mismatch;
    const qint64 read = m_server->executeRawStreamQuery(
        select,
        [&](const QList<QString> &, const QList<DatabaseBridge::RawFieldKind> &rawKinds) {
            // Runs once, before any row; field i pairs with dataTypes[i] because the SELECT lists
            // columns in that order.
            for (qsizetype i = 0; i < rawKinds.size(); ++i)
                kinds.append(cellKind(rawKinds[i], columns.dataTypes.value(i)));
        },
        [&](int columnCount, const char *const *values, const unsigned long *lengths,
            const DatabaseBridge::RawFieldKind *) {
            m_writer->appendRawRow(columnCount, values, lengths, kinds.constData());
            ++*rows;
            ++m_job.counts.rows;
            // Returning false stops the stream, after a cancel or on the writer's first error.
            return !m_job.isCancelled() && m_writer->errorString().isEmpty();
        });
    // A negative count means the query itself failed.
    if (read < 0)
        return m_server->lastError();
    if (!m_writer->errorString().isEmpty())
        return m_writer->errorString();
    return QString();
}

} // namespace

JobOutcome copyTablesJob(JobContext &job, const TableCopyRequest &request, TableCopyReport &report)
{
    const JobOutcome outcome = CopyRun(job, request, report).run();
    // A failed or cancelled run deletes its partial file and clears the path, so the UI never gets
    // the path of a removed file.
    if (!outcome.isDone() && !report.filePath.isEmpty()) {
        ClipboardFileStore::remove(report.filePath);
        report.filePath.clear();
    }
    return outcome;
}
