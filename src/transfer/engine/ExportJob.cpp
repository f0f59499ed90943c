#include "ExportJob.h"

#include "CsvExportWriter.h"
#include "FloatText.h"
#include "JobConnection.h"
#include "JsonExportWriter.h"
#include "XlsxCells.h"
#include "XlsxExportWriter.h"

#include "BackgroundWriteDevice.h"
#include "DatabaseBridge.h"
#include "JobContext.h"
#include "SaveFileCommit.h"
#include "SqlTextHelpers.h"
#include "StoredColumns.h"

#include <QHash>
#include <QSaveFile>

#include <charconv>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kXlsxProgressStep = 5000;
constexpr qint64 kTextProgressStep = 2000;

// How the export reads its rows and which result column each exported column is.
struct ExportPlan
{
    QString select;
    QList<int> sourceColumns;
    ExportColumns columns; // titles and raw kinds come with the result
};

struct [[nodiscard]] ExportPlanResult
{
    ExportPlan plan;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

ExportPlanResult planFailed(const QString &error)
{
    return {{}, error};
}

// The DATA_TYPE of each of `names` in the table, "" for one it does not list.
ColumnsResult tableColumnTypes(DatabaseBridge &server, const QString &database,
                               const QString &table, const QList<QString> &names)
{
    const QueryResult listed = server.executeNativeQuerySync(storedColumnsQuery(database, table));
    ColumnsResult types;
    types.error = listed.error;
    QHash<QString, QString> byName;
    for (const QList<QVariant> &row : listed.rows) {
        if (row.size() >= 2)
            byName.insert(row[0].toString(), row[1].toString().toLower());
    }
    for (const QString &name : names) {
        types.names.append(name);
        types.dataTypes.append(byName.value(name));
    }
    return types;
}

ExportPlanResult planTableExport(DatabaseBridge &server, const ExportRequest &request)
{
    const ColumnsResult types =
        tableColumnTypes(server, request.database, request.table, request.columns);
    if (!types.ok())
        return planFailed(types.error);
    ExportPlan plan;
    plan.columns.names = request.columns;
    plan.columns.dataTypes = types.dataTypes;
    plan.select = exportSelectStatement(request.database, request.table, false, QString(),
                                        request.columns, types.dataTypes);
    for (int i = 0; i < request.columns.size(); ++i)
        plan.sourceColumns.append(i);
    return {plan, {}};
}

// A query runs as it is, so that its rows keep the order it gives them (a derived table drops
// an ORDER BY), and the chosen columns are taken from its result. Only a FLOAT column, which
// must be read otherwise, needs the query as a derived table; the derived table is then kept
// apart (not merged into the outer query) so that its order holds.
ExportPlanResult planQueryExport(DatabaseBridge &server, const ExportRequest &request)
{
    // Also the check that the text is a query at all: no other statement is a derived table.
    const ColumnsResult described = server.describeResultSync(queryColumnsStatement(request.query));
    if (!described.ok())
        return planFailed(described.error);
    ExportPlan plan;
    plan.columns.names = request.columns;
    for (const QString &name : request.columns) {
        const int column = int(described.names.indexOf(name));
        if (column < 0)
            return planFailed(QStringLiteral("The query has no column %1.").arg(name));
        plan.sourceColumns.append(column);
        plan.columns.dataTypes.append(described.dataTypes[column]);
    }
    if (!exportNeedsRewrittenColumns(plan.columns.dataTypes)) {
        plan.select = exportQueryText(request.query);
        return {plan, {}};
    }
    const StatusResult kept = server.executeUpdateResultSync(
        QStringLiteral("SET SESSION optimizer_switch = 'derived_merge=off'"), {});
    if (!kept.ok())
        return planFailed(kept.error);
    plan.select = exportSelectStatement(QString(), request.table, true, request.query,
                                        request.columns, plan.columns.dataTypes);
    for (int i = 0; i < plan.sourceColumns.size(); ++i)
        plan.sourceColumns[i] = i;
    return {plan, {}};
}

std::unique_ptr<ExportWriter> makeWriter(const ExportRequest &request, QIODevice *out)
{
    switch (request.format) {
    case ExportFormat::Csv:
        return std::make_unique<CsvExportWriter>(out, request.csvSeparator, request.includeTitles);
    case ExportFormat::Json:
        return std::make_unique<JsonExportWriter>(out);
    case ExportFormat::Xlsx:
        break;
    }
    return std::make_unique<XlsxExportWriter>(out, excelSheetNameFromTable(request.table),
                                              request.includeTitles, request.customQuery);
}

// The rows to expect, 0 when unknown: an exact count for the text formats, the table's estimate
// for a workbook (a query's workbook has none).
qint64 expectedRows(JobContext &job, DatabaseBridge &server, const ExportRequest &request,
                    ExportStatus &status)
{
    if (request.format == ExportFormat::Xlsx)
        return request.customQuery
                   ? 0
                   : std::max(0, fetchTableRowEstimate(server, request.database, request.table));
    status.store(ExportPhase::Counting);
    job.setProgress(0, 0);
    const ScalarResult counted = server.executeScalarResult(
        exportCountStatement(request.database, request.table, request.customQuery, request.query));
    // Without a count the bar only shows that the export runs.
    return counted.ok() ? counted.value.toString().toLongLong() : 0;
}

// The cells of one row as the writer takes them: the chosen columns, FLOAT values in the
// shortest text that the server reads back as the same FLOAT.
class RowCells
{
public:
    explicit RowCells(const ExportPlan &plan)
        : m_sources(plan.sourceColumns)
        , m_cells(plan.sourceColumns.size())
        , m_floatText(plan.sourceColumns.size())
    {
        for (const QString &type : plan.columns.dataTypes)
            m_isFloat.push_back(type == u"float");
    }

    const ExportCell *take(const char *const *values, const unsigned long *lengths)
    {
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const int source = m_sources[qsizetype(i)];
            m_cells[i] = {values[source], lengths[source]};
            if (m_isFloat[i] && values[source])
                shortenFloat(i);
        }
        return m_cells.data();
    }

private:
    using FloatText = std::array<char, 32>;

    void shortenFloat(size_t i)
    {
        ExportCell &cell = m_cells[i];
        double value = 0;
        const auto [stop, error] = std::from_chars(cell.data, cell.data + cell.length, value);
        if (error != std::errc() || stop != cell.data + cell.length)
            return;
        FloatText &text = m_floatText[i];
        const auto written = toServerFloatText(text.data(), text.data() + text.size() - 1,
                                               static_cast<float>(value));
        if (written.ec != std::errc())
            return;
        *written.ptr = '\0';
        cell = {text.data(), static_cast<unsigned long>(written.ptr - text.data())};
    }

    QList<int> m_sources;
    std::vector<ExportCell> m_cells;
    std::vector<FloatText> m_floatText;
    std::vector<bool> m_isFloat;
};

// Streams the rows of the plan into the writer. The writer's failure, if any, is in its error().
RowCountResult streamRows(JobContext &job, DatabaseBridge &server, const ExportPlan &planned,
                          ExportWriter &writer, qint64 step, qint64 total)
{
    ExportPlan plan = planned;
    RowCells cells(plan);
    bool writing = true;
    return server.executeRawStreamQueryResult(
        plan.select,
        [&](const QList<QString> &names, const QList<DatabaseBridge::RawFieldKind> &kinds) {
            for (const int source : std::as_const(plan.sourceColumns)) {
                plan.columns.titles.append(names.value(source));
                plan.columns.rawKinds.append(kinds.value(source));
            }
            writing = writer.begin(plan.columns);
        },
        [&](int, const char *const *values, const unsigned long *lengths,
            const DatabaseBridge::RawFieldKind *) {
            if (!writing || !(writing = writer.writeRow(cells.take(values, lengths))))
                return false;
            if (++job.counts.rows % step == 0)
                job.setProgress(job.counts.rows, total);
            return !job.isCancelled();
        });
}

JobOutcome writeExport(JobContext &job, DatabaseBridge &server, const ExportRequest &request,
                       ExportStatus &status, ExportWriter &writer)
{
    const ExportPlanResult planned =
        request.customQuery ? planQueryExport(server, request) : planTableExport(server, request);
    if (!planned.ok())
        return job.failed(planned.error);
    if (job.isCancelled())
        return job.cancelled();

    const qint64 total = expectedRows(job, server, request, status);
    // After the count, which calls the query's RAND() as well.
    if (request.session) {
        if (const StatusResult seeded = applyRandomSeeds(server, *request.session); !seeded.ok())
            return job.failed(seeded.error);
        for (const QString &warning : tabSessionWarnings(*request.session, request.query))
            job.log(warning);
    }
    status.store(ExportPhase::Exporting);
    job.setProgress(0, total);
    const bool xlsx = request.format == ExportFormat::Xlsx;
    const RowCountResult streamed = streamRows(job, server, planned.plan, writer,
                                               xlsx ? kXlsxProgressStep : kTextProgressStep, total);
    if (job.isCancelled())
        return job.cancelled();
    if (!streamed.ok())
        return job.failed(streamed.error);
    if (!writer.error().isEmpty())
        return job.failed(writer.error());
    job.setProgress(job.counts.rows, total);

    if (xlsx) {
        const auto &sheet = static_cast<XlsxExportWriter &>(writer);
        if (const int cut = sheet.truncatedCells(); cut > 0)
            job.log(QStringLiteral("[WARN] %1 cell(s) truncated to 32767 characters (Excel "
                                   "limit).")
                        .arg(cut));
        // A binary value is written as its hexadecimal, two digits a byte.
        if (const int cut = sheet.truncatedBinaryCells(); cut > 0)
            job.log(QStringLiteral("[WARN] %1 of them: binary value(s) over 16383 bytes, whose "
                                   "cut hexadecimal imports back as text, not as the bytes. CSV "
                                   "and JSON keep such values whole.")
                        .arg(cut));
        status.store(ExportPhase::Closing);
        job.log(QStringLiteral("Closing file..."));
        job.setProgress(job.counts.rows, total);
    }
    if (!writer.finish())
        return job.failed(writer.error());
    return job.isCancelled() ? job.cancelled() : job.done();
}

} // namespace

QString exportCannotOpenFileText()
{
    return QStringLiteral("Cannot open file for writing.");
}

JobOutcome runExport(JobContext &job, const ExportRequest &request, ExportStatus &status)
{
    // Written aside and put in place only when complete.
    QSaveFile file(request.filePath);
    if (!openSaveFile(file))
        return job.failed(exportCannotOpenFileText() + QLatin1Char('\n') + file.errorString());
    const JobConnectionResult connection =
        openDatabaseConnection(job, request.profile, request.database);
    if (!connection.ok())
        return job.failed(connection.error);
    DatabaseBridge *server = connection.bridge;
    // One statement at a time: a query text that holds a second statement is refused.
    if (const StatusResult single = server->setMultiStatementsEnabled(false); !single.ok())
        return job.failed(single.error);
    // A table's TIMESTAMPs stay in the server's default zone, as the data grid shows them: the
    // file carries no zone, and an import reads it in the same one. A query reads as in its tab.
    if (request.session) {
        if (const StatusResult applied = applyQuerySessionState(*server, *request.session);
            !applied.ok())
            return job.failed(applied.error);
    }

    // The disk is written on a thread of its own while the rows come in.
    BackgroundWriteDevice device(&file);
    device.open(QIODevice::WriteOnly);
    const std::unique_ptr<ExportWriter> writer = makeWriter(request, &device);
    JobOutcome outcome = writeExport(job, *server, request, status, *writer);
    // A refused write shows in the writer as a failed write; the system's reason is here.
    if (device.hasFailed())
        return job.failed(ExportWriter::cannotWriteText(device.failure()));
    if (!outcome.isDone())
        return outcome;
    if (!device.finish())
        return job.failed(ExportWriter::cannotWriteText(device.errorString()));
    if (const ResultError committed = commitSaveFile(file); !committed.ok())
        return job.failed(ExportWriter::cannotWriteText(committed.error));
    return outcome;
}

int fetchTableRowEstimate(DatabaseBridge &server, const QString &database, const QString &table)
{
    if (database.isEmpty() || table.isEmpty())
        return -1;
    const ScalarResult estimate = server.executeScalarResult(
        QStringLiteral("SELECT TABLE_ROWS FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                       "%1 AND TABLE_NAME = %2")
            .arg(toSqlLiteral(database), toSqlLiteral(table)));
    if (!estimate.ok() || !estimate.value.isValid())
        return -1;
    const qint64 rows = estimate.value.toString().toLongLong();
    return rows < 1 ? -1 : int(std::min<qint64>(rows, std::numeric_limits<int>::max()));
}
