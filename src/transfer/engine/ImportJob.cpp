/*
 * Runs an import as one transaction on a connection of its own. ImportRun opens the connection,
 * sets the program's sql_mode and starts the transaction. It then streams the CSV, JSON or Excel
 * reader's rows through an ImportRowTarget into an ImportBatcher, whose statements an
 * ImportBatchSender sends. Reading and sending both end before the outcome is decided, in this
 * order: cancel, failed statement, read error, commit. Every path but a successful commit rolls
 * back. importStatementPrefix builds the INSERT head, and importSummary turns an outcome into the
 * log's closing text.
 */
#include "ImportJob.h"

#include "CsvImportReader.h"
#include "ImportBatchSender.h"
#include "ImportBatcher.h"
#include "JsonImportReader.h"

#include "DatabaseBridge.h"
#include "JobContext.h"
#include "ProgramSqlMode.h"
#include "SqlTextHelpers.h"

using namespace Qt::StringLiterals;

namespace {

// The request is held by reference, so it must outlive run(); importJob builds and runs an
// ImportRun within one expression.
class ImportRun
{
public:
    ImportRun(JobContext &job, const ImportRequest &request)
        : m_job(job)
        , m_request(request)
    {}

    JobOutcome run();

private:
    StatusResult read(const ImportRowTarget &target) const;
    JobOutcome fail(const QString &logLine, const QString &error);
    void rollBack();

    JobContext &m_job;
    const ImportRequest &m_request;
    DatabaseBridge *m_server = nullptr;
    // m_processed counts the tuples the batcher accepted, which are not yet sent. m_lastLogged
    // holds that count at the last progress line.
    qint64 m_processed = 0;
    qint64 m_lastLogged = 0;
};

JobOutcome ImportRun::run()
{
    const JobConnectionResult connection = m_job.openConnection(m_request.profile);
    if (!connection.ok())
        return fail(u"Error: Could not connect: "_s + connection.error, connection.error);
    m_server = connection.bridge;
    // The time zone is left as the server gives it to every connection of the user, the data
    // grid's included: a file carries no zone, so a TIMESTAMP text means what the grid shows.
    // The rows go in under the program's own sql_mode, in which '' stays an empty string
    // whatever the server's mode, and a 0 in an AUTO_INCREMENT column stays 0.
    if (const StatusResult set =
            ProgramSqlMode::use(*m_server, ProgramSqlMode::ZeroAutoValues::Kept);
        !set.ok())
        return fail(u"Error: "_s + set.error, set.error);
    if (const StatusResult started = m_server->startTransactionResult(); !started.ok()) {
        const QString error = u"Could not start the transaction: "_s + started.error;
        return fail(u"Error: "_s + error, error);
    }

    // The sender is declared before the batcher, whose consumer refers to it, so it is destroyed
    // after the batcher.
    ImportBatchSender sender(m_server, m_request.afterBatch);
    ImportBatcher batcher(
        importStatementPrefix(m_request.database, m_request.table, m_request.columns.targetNames),
        [this, &sender](QByteArray statement, int rows) {
            // Cancel is checked before each statement, so a cancelled import sends nothing more.
            // The false return makes the batcher refuse, and the reader's next append then fails.
            if (m_job.isCancelled() || !sender.send(std::move(statement), rows))
                return false;
            // This test runs once per statement. With 5000-row statements, the line comes at
            // 10000, 20000 and so on: the count at the flush that ended the previous statement.
            if (m_processed - m_lastLogged >= kImportProgressLogRows) {
                m_lastLogged = m_processed;
                m_job.log(u"Progress: %1 rows processed..."_s.arg(m_processed));
            }
            return true;
        });
    ImportRowTarget target;
    target.append = [this, &batcher](QByteArrayView tuple) {
        if (!batcher.append(tuple))
            return false;
        // items follows the tuples accepted; rows is set only after the commit.
        m_job.counts.items = ++m_processed;
        return true;
    };
    target.progress = [this](qint64 value, qint64 maximum) {
        m_job.setProgress(value, maximum);
    };
    target.log = [this](const QString &line) {
        m_job.log(line);
    };
    target.isCancelled = [this] {
        return m_job.isCancelled();
    };

    const StatusResult readResult = read(target);
    // On a read error or a cancel, the pending partial statement is never sent.
    if (readResult.ok() && !m_job.isCancelled())
        batcher.flush();
    // Waits for the statement in flight, so neither rollback nor commit runs while a statement is
    // still on the connection.
    const bool sent = sender.finish();
    // A cancel wins over any send or read error, giving Cancelled rather than Failed.
    if (m_job.isCancelled()) {
        rollBack();
        return m_job.cancelled();
    }
    if (!sent) {
        // failures holds the rows of the failed statement only; statementErrorText turns the
        // server's row into one counted from the first row sent.
        m_job.counts.failures = sender.failedRows();
        // The server counts the rows of its statement; the user looks for the file's.
        const QString error =
            statementErrorText(sender.error(), sender.failedFrom(), sender.failedRows(),
                               m_request.columns.targetNames);
        return fail(u"Batch Error: "_s + error, error);
    }
    // A read error is a failure even when every statement sent went through, so those rows are
    // rolled back too.
    if (!readResult.ok())
        return fail(u"Error: "_s + readResult.error, readResult.error);
    if (const StatusResult committed = m_server->commitResult(); !committed.ok()) {
        const QString error = u"Commit failed: "_s + committed.error;
        return fail(u"Error: "_s + error, error);
    }
    m_job.counts.rows = sender.sentRows();
    return m_job.done().withReport(
        ImportReport{sender.warningCount(), sender.warnings(), m_request.columns.targetNames});
}

StatusResult ImportRun::read(const ImportRowTarget &target) const
{
    switch (m_request.format) {
    case ImportFormat::Csv:
        return importCsvStreaming(m_request.path, m_request.delimiter, m_request.columns, target);
    case ImportFormat::Json:
        return importJsonNative(m_request.path, m_request.columns, target);
    case ImportFormat::Excel: {
        // Copied so that path and table can be filled in without touching the request.
        ExcelConversion conversion = m_request.excel;
        conversion.path = m_request.path;
        conversion.table = m_request.table;
        return importExcelStreaming(conversion, m_request.columns, target);
    }
    }
    return {};
}

JobOutcome ImportRun::fail(const QString &logLine, const QString &error)
{
    // A failure that a cancel caused is no failure of the import's own.
    if (!m_job.isCancelled())
        m_job.log(logLine);
    // m_server is null only when the connection could not be opened, leaving nothing to roll back.
    if (m_server)
        rollBack();
    return m_job.failed(error);
}

void ImportRun::rollBack()
{
    // A failed rollback is only logged; the job's outcome stays whatever its caller returns.
    if (const StatusResult rolledBack = m_server->rollbackResult(); !rolledBack.ok())
        m_job.log(u"Warning: The rollback failed: %1. The server discards the transaction as "
                  "the connection closes."_s.arg(rolledBack.error));
}

} // namespace

// Example: database "db", table "t", columns a and b give "INSERT INTO `db`.`t` (`a`, `b`) VALUES
// ", with quoting left to quoteName and quoteTable.
QByteArray importStatementPrefix(const QString &database, const QString &table,
                                 const QList<QString> &columns)
{
    QList<QString> names;
    names.reserve(columns.size());
    for (const QString &column : columns)
        names.append(quoteName(column));
    return (u"INSERT INTO "_s + quoteTable(database, table) + u" ("_s + names.join(u", "_s) +
            u") VALUES "_s)
        .toUtf8();
}

JobOutcome importJob(JobContext &job, const ImportRequest &request)
{
    return ImportRun(job, request).run();
}

QString importSummary(const JobOutcome &outcome, double seconds)
{
    // Two decimals: 3.14159 seconds shows as "3.14".
    const QString time = QString::number(seconds, 'f', 2);
    const auto counted = [&](const QString &headline) {
        return u"\n%1\nTotal Processed: %2\nSuccess: %3\nErrors: %4\nTime Elapsed: %5 s"_s.arg(
            headline, QString::number(outcome.counts.items), QString::number(outcome.counts.rows),
            QString::number(outcome.counts.failures), time);
    };
    switch (outcome.status) {
    case JobOutcome::Status::Done:
        // A finished import with no tuples gets a text of its own without the counts.
        if (outcome.counts.items == 0)
            return u"\nNothing was imported: the file holds no rows.\nTime Elapsed: %1 s"_s.arg(
                time);
        if (const auto report = outcome.reportAs<ImportReport>(); report.warningCount > 0)
            return counted(savedWithWarningsText(u"Import complete"_s, report.warnings,
                                                 report.warningCount, report.columns,
                                                 WarningsNamed::AllRead));
        return counted(u"Import complete."_s);
    case JobOutcome::Status::Cancelled:
        return counted(u"Import cancelled and rolled back."_s);
    case JobOutcome::Status::Failed:
        break;
    }
    // Matched by exact text against kImportCannotOpenInput; any other failure gets the counted
    // rollback summary.
    if (outcome.error == kImportCannotOpenInput)
        return u"\nImport rolled back: input file could not be read.\nTime Elapsed: %1 s"_s.arg(
            time);
    return counted(u"Import rolled back due to errors."_s);
}
