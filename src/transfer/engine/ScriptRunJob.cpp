#include "ScriptRunJob.h"

#include "DatabaseBridge.h"
#include "JobConnection.h"
#include "JobContext.h"
#include "ScriptStatement.h"
#include "SqlScriptReader.h"
#include "SqlTextHelpers.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kExecuteBatchSize = 150;
constexpr qint64 kExecuteBatchMaxBytes = 4194304;

const QString kZeroAutoValues = u"NO_AUTO_VALUE_ON_ZERO"_s;

// The statements of one run: batched, sent, and counted into the report. Progress is where
// the last statement the server has run ends in the file, out of `progressMaximum`.
//
// The run adds NO_AUTO_VALUE_ON_ZERO to its session's sql_mode for the rows it writes, but the
// server keeps the session's mode with every stored program made, to run its body under it
// ever after. So a stored program is made under the mode the file's own statements gave the
// session: without the run's flag, unless the server's own mode has it (`serverMode`, the
// session's before the run changed it) or the file's last SET of sql_mode named it, as dumps
// do before each routine and trigger.
class ScriptRun
{
public:
    ScriptRun(JobContext &job, DatabaseBridge &server, const ScriptRunRequest &request,
              ScriptRunReport &report, qint64 progressMaximum, const QString &serverMode)
        : m_job(job)
        , m_server(server)
        , m_request(request)
        , m_report(report)
        , m_progressMaximum(progressMaximum)
        , m_runAddsZeroAutoValues(!hasZeroAutoValues(serverMode))
    {}

    // `end`: where the statement ends in the file. False once the run must stop: a statement
    // failed (and the run does not go on), the connection was lost, or the job was cancelled.
    bool add(QByteArray statement, const ScriptStatement &traits, qint64 end);
    bool flush();

    QString stopReason() const { return m_stopReason; }

private:
    static bool hasZeroAutoValues(const QString &sqlMode)
    {
        return sqlMode.split(u',').contains(kZeroAutoValues);
    }
    bool queue(QByteArray statement, const ScriptStatement &traits, qint64 end);
    bool addStoredProgram(QByteArray statement, const ScriptStatement &traits, qint64 end);
    bool setSessionMode(const QString &sqlMode);
    bool sendBatch();
    void reportProgress() { m_job.setProgress(m_position, m_progressMaximum); }
    bool goesOnAfterErrors() const
    {
        return m_request.continueAfterErrors && m_request.continueAfterErrors->load();
    }

    JobContext &m_job;
    DatabaseBridge &m_server;
    const ScriptRunRequest &m_request;
    ScriptRunReport &m_report;
    qint64 m_progressMaximum;
    qint64 m_position = 0;
    QList<QByteArray> m_batch;
    QList<bool> m_batchCommits; // per statement of the batch: whether it commits implicitly
    QList<qint64> m_batchEnds;  // per statement of the batch: where it ends in the file
    qint64 m_batchBytes = 0;
    qint64 m_batchFirst = 0; // the place of the batch's first statement among the statements
    qint64 m_queued = 0;
    QString m_stopReason;
    const bool m_runAddsZeroAutoValues;
    bool m_fileChoseZeroAutoValues = false;
};

bool ScriptRun::add(QByteArray statement, const ScriptStatement &traits, qint64 end)
{
    if (traits.sqlModeChange != ScriptStatement::SqlModeChange::Unchanged)
        m_fileChoseZeroAutoValues =
            traits.sqlModeChange == ScriptStatement::SqlModeChange::SetWithZeroAutoValues;
    if (traits.definesStoredProgram && m_runAddsZeroAutoValues && !m_fileChoseZeroAutoValues)
        return addStoredProgram(std::move(statement), traits, end);
    return queue(std::move(statement), traits, end);
}

// Reads the session's mode once what came before has run; only a mode that holds the run's
// flag is changed for the statement, and put back after it.
bool ScriptRun::addStoredProgram(QByteArray statement, const ScriptStatement &traits, qint64 end)
{
    if (!flush())
        return false;
    const ScalarResult mode = m_server.executeScalarResult(u"SELECT @@SESSION.sql_mode"_s);
    if (!mode.ok()) {
        m_report.error = u"Query failed: "_s + mode.error;
        return false;
    }
    const QString sessionMode = mode.value.toString();
    QList<QString> flags = sessionMode.split(u',', Qt::SkipEmptyParts);
    if (!flags.removeAll(kZeroAutoValues))
        return queue(std::move(statement), traits, end);
    if (!setSessionMode(flags.join(u',')))
        return false;
    ScriptStatement alone = traits;
    alone.travelsAlone = true;
    const bool goOn = queue(std::move(statement), alone, end);
    // Put back also after a failure, for a run that goes on with the next statement.
    return setSessionMode(sessionMode) && goOn;
}

bool ScriptRun::setSessionMode(const QString &sqlMode)
{
    const StatusResult set =
        m_server.executeUpdateResultSync(u"SET SESSION sql_mode = "_s + toSqlLiteral(sqlMode), {});
    if (!set.ok() && m_report.error.isEmpty())
        m_report.error = set.error;
    return set.ok();
}

bool ScriptRun::queue(QByteArray statement, const ScriptStatement &traits, qint64 end)
{
    const qint64 measure = statement.size() + 2;
    if (!m_batch.isEmpty() &&
        (traits.travelsAlone || m_batch.size() >= kExecuteBatchSize ||
         m_batchBytes + measure > kExecuteBatchMaxBytes) &&
        !flush())
        return false;
    if (m_batch.isEmpty())
        m_batchFirst = m_queued;
    m_batch.append(std::move(statement));
    m_batchCommits.append(traits.commitsImplicitly);
    m_batchEnds.append(end);
    m_batchBytes += measure;
    ++m_queued;
    return !traits.travelsAlone || flush();
}

bool ScriptRun::flush()
{
    const bool goOn = sendBatch();
    m_batch.clear();
    m_batchCommits.clear();
    m_batchEnds.clear();
    m_batchBytes = 0;
    return goOn;
}

bool ScriptRun::sendBatch()
{
    while (!m_batch.isEmpty()) {
        if (m_job.isCancelled())
            return false;
        QByteArray text;
        text.reserve(m_batchBytes);
        for (const QByteArray &statement : std::as_const(m_batch)) {
            if (!text.isEmpty())
                text += ";\n";
            text += statement;
        }
        const StatementsResult result = m_server.executeStatementsSync(text);
        const qsizetype size = m_batch.size();
        // A lone CALL gives a result per result set: it counts once.
        const qsizetype ran = result.ok() ? size : qMin<qsizetype>(result.results, size - 1);
        m_report.succeeded += ran;
        m_report.implicitCommits +=
            std::count(m_batchCommits.cbegin(), m_batchCommits.cbegin() + ran, true);
        m_job.counts.items = m_report.succeeded;
        // Done with: the statements that ran, and the one that failed or had nothing to run.
        m_position = m_batchEnds.at(result.ok() ? size - 1 : ran);
        reportProgress();
        if (result.ok())
            return true;
        // The failed statement and the ones after it are the rest of the batch; only those
        // after it may be sent again, since they never ran.
        const qint64 place = m_batchFirst + ran + 1;
        const bool failedCommits = m_batchCommits.at(ran);
        m_batch.remove(0, ran + 1);
        m_batchCommits.remove(0, ran + 1);
        m_batchEnds.remove(0, ran + 1);
        m_batchFirst = place;
        m_batchBytes = 0;
        for (const QByteArray &statement : std::as_const(m_batch))
            m_batchBytes += statement.size() + 2;
        if (result.nothingToRun)
            continue; // a comment for a newer server: nothing ran
        if (m_job.isCancelled())
            return false;
        ++m_report.failed;
        m_job.counts.failures = m_report.failed;
        reportProgress();
        // The server commits before such a statement runs, also when the statement then fails.
        if (failedCommits)
            ++m_report.implicitCommits;
        m_report.error = u"Query failed: "_s + result.error;
        m_report.lastFailedStatement = place;
        if (m_request.logErrors)
            m_job.log(u"[SQL] Error at statement %1: %2"_s.arg(place).arg(m_report.error));
        if (result.connectionLost || !goesOnAfterErrors()) {
            m_stopReason = m_report.error;
            return false;
        }
    }
    return true;
}

// The session's settings for the run; `value` holds its sql_mode from before, the server's.
ScalarResult runSetUp(DatabaseBridge &server, const QString &database)
{
    ScalarResult serverMode = server.executeScalarResult(u"SELECT @@SESSION.sql_mode"_s);
    if (!serverMode.ok())
        return serverMode;
    const QString statements[] = {
        u"USE "_s + quoteName(database),
        keepZeroAutoValuesStatement(),
        u"SET FOREIGN_KEY_CHECKS = 0"_s,
    };
    for (const QString &statement : statements) {
        if (const StatusResult result = server.executeUpdateResultSync(statement, {}); !result.ok())
            return {{result.error}, {}};
    }
    return serverMode;
}

JobOutcome runScript(JobContext &job, const ScriptRunRequest &request, ScriptRunReport &report)
{
    QFile file(request.filePath);
    if (!file.open(QIODevice::ReadOnly))
        return job.failed(u"Cannot open file for reading: "_s + file.errorString());
    report.fileOpened = true;
    const JobConnectionResult connection =
        openDatabaseConnection(job, request.profile, request.database);
    if (!connection.ok())
        return job.failed(connection.error);
    DatabaseBridge *server = connection.bridge;
    // The job's own connection: its session settings and current database end with it.
    const ScalarResult setUp = runSetUp(*server, request.database);
    if (!setUp.ok())
        return job.failed(setUp.error);
    if (const StatusResult started = server->startTransactionResult(); !started.ok())
        return job.failed(u"Failed to start transaction: "_s + started.error);
    report.transactionStarted = true;

    // One step more than the file's bytes, for the commit: the last statement ends at most at
    // the file's end, so the bar and the title reach their end only once the run is committed.
    const qint64 progressMaximum = file.size() + 1;
    ScriptRun run(job, *server, request, report, progressMaximum, setUp.value.toString());
    SqlScriptReader reader(&file);
    QByteArray statement;
    bool goOn = true;
    while (goOn && reader.next(statement)) {
        const ScriptStatement traits = ScriptStatement::classify(statement);
        if (traits.skip == ScriptStatement::Skip::DatabaseSwitch) {
            ++report.skippedSwitches;
        } else if (traits.skip == ScriptStatement::Skip::DatabaseDrop) {
            ++report.skippedDrops;
        } else if (traits.skip == ScriptStatement::Skip::TuningSetting &&
                   request.skipTuningStatements) {
            ++report.skippedTuning;
        } else {
            goOn = run.add(std::move(statement), traits, reader.statementEnd());
        }
    }
    if (goOn)
        goOn = run.flush();
    report.readToEnd = goOn && reader.error().isEmpty();

    if (!report.readToEnd || report.failed > 0 || job.isCancelled()) {
        // Ends the transaction on the server as well; a lost connection took it with it.
        if (const StatusResult rolledBack = server->rollbackResult();
            !rolledBack.ok() && !server->connectionLost())
            job.log(u"[SQL] Warning: The rollback failed: %1. The server discards the transaction "
                    "as the connection closes."_s.arg(rolledBack.error));
        if (job.isCancelled())
            return job.cancelled();
        if (!reader.error().isEmpty())
            return job.failed(u"Cannot read the file: "_s + reader.error());
        return job.failed(report.error);
    }
    if (const StatusResult committed = server->commitResult(); !committed.ok()) {
        report.commitFailed = true;
        return job.failed(u"Commit failed: "_s + committed.error);
    }
    report.committed = true;
    job.setProgress(progressMaximum, progressMaximum);
    return job.done();
}

} // namespace

JobOutcome runSqlScript(JobContext &job, const ScriptRunRequest &request)
{
    ScriptRunReport report;
    return runScript(job, request, report).withReport(report);
}
