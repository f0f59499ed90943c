#include "ScriptRunJob.h"

#include "DatabaseBridge.h"
#include "JobConnection.h"
#include "JobContext.h"
#include "LocalFile.h"
#include "LocalInfileName.h"
#include "QuotingForecast.h"
#include "ScriptStatement.h"
#include "SqlScriptReader.h"
#include "SqlTextHelpers.h"
#include "TransactionLedger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kExecuteBatchSize = 150;
// The server keeps the memory of every statement of a text until the whole text has run (about
// 14 times its bytes: 59 MB for a text of four INSERTs of 1 MB, 15 MB for one alone), and for a
// text of a few MB it takes that memory afresh from the system every time: a mariadb-dump file's
// INSERTs of 1 MB, sent four to a text, cost the server twice the time they cost it one by one.
// A text of at most 1 MiB costs no more than the largest INSERT of a dump sent alone, and small
// statements still share one round trip.
constexpr qint64 kExecuteBatchMaxBytes = 1048576;

// The run's NO_AUTO_VALUE_ON_ZERO, for the rows it writes: added to the session's mode just
// before them, and the mode the session held put back right after.
const QByteArray kAddZeroAutoValues =
    "SET @vadrel_mode_before_rows = @@SESSION.sql_mode, SESSION sql_mode = " +
    zeroAutoValuesAdded().toUtf8();
const QByteArray kPutModeBack = "SET SESSION sql_mode = @vadrel_mode_before_rows";
// What the two add to a statement of rows sent alone, with their separators.
const qint64 kOwnAroundRows = kAddZeroAutoValues.size() + kPutModeBack.size() + 4;

// The statements of one run: batched, sent, and counted into the report. Progress is where
// the last statement the server has run ends in the file, out of `progressMaximum`.
//
// The server keeps the session's sql_mode with every stored program made, to run its body under
// it ever after, so every statement of the file runs under the mode the file gave the session,
// as with the standard client. Only the rows the run writes (INSERT and REPLACE statements) get
// NO_AUTO_VALUE_ON_ZERO added, so that a 0 written into an AUTO_INCREMENT column stays 0, until
// the file has set a mode of its own: from then on the file's mode decides for its rows as well.
//
// The statements of a batch are read under one quoting: a statement that may change it ends its
// batch, and the server's report after it tells how the file goes on (or, where that report may
// not be the session's, the session's mode read after it: QuotingForecast). The report of the
// session after each statement also tells what the server has committed.
class ScriptRun
{
public:
    ScriptRun(JobContext &job, DatabaseBridge &server, const ScriptRunRequest &request,
              ScriptRunReport &report, qint64 progressMaximum, const SessionState &session,
              qint64 packetLimit)
        : m_job(job)
        , m_server(server)
        , m_request(request)
        , m_report(report)
        , m_progressMaximum(progressMaximum)
        , m_packetLimit(packetLimit)
        , m_forecast(session.quoting)
        , m_ledger(report.kept, report.unclear, session.inTransaction)
    {}

    // How the statements after those added so far are to be read.
    SqlQuoting quoting() const { return m_forecast.quoting(); }
    // `end`: where the statement ends in the file. False once the run must stop: a statement
    // failed (and the run does not go on), the connection was lost, or the job was cancelled.
    bool add(QByteArray statement, const ScriptStatement &traits, qint64 end);
    bool flush();

    QString stopReason() const { return m_stopReason; }

private:
    struct Queued
    {
        QByteArray text;
        ScriptStatement traits;
        qint64 end; // where it ends in the file
    };
    // The text of the batch as sent, and for each result it gives in turn, the statement of the
    // batch it comes from; kOwnSet for a SET of the run's own around rows.
    static constexpr qsizetype kOwnSet = -1;
    QByteArray batchText(QList<qsizetype> &statementOfResult) const;
    StatementsResult send(const QByteArray &text);
    // After a statement at `place` that may have committed before it failed, or ended the
    // transaction inside (`partial`: the session after each result it gave): asks the server.
    void noteFailedCommit(qint64 place, const ScriptStatement &traits,
                          const QList<SessionState> &partial);
    // A failure of the run at the file's statement at `place`, counted unless that statement's
    // own failure was: the run stops.
    bool failAt(qint64 place, const QString &reason, bool count = true);
    // The file's statement at `place` failed with `reason`, counted and logged: false when the
    // run stops there.
    bool failStatement(qint64 place, const QString &reason, bool stops);
    // Whether a statement of `size` bytes, with `extra` bytes of the run's own around it, is
    // more than the server takes in one packet.
    bool tooLargeForServer(qint64 size, qint64 extra) const;
    // Fails, without sending it, the statement at `place` that the server would not take.
    bool refuseTooLarge(qint64 place, qint64 size, qint64 extra);
    bool putModeBack(qint64 place);
    bool sendBatch();
    bool settleQuoting(qint64 place);
    bool resultsMatch(const StatementsResult &result, qsizetype expected) const;
    bool failUnmatched(const StatementsResult &result, qsizetype expected);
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
    qint64 m_packetLimit; // the server's max_allowed_packet
    qint64 m_position = 0;
    QList<Queued> m_batch;
    qint64 m_batchBytes = 0;
    // At most what the batch's text, with the run's own statements, comes to.
    qint64 m_batchSendBytes = 0;
    qint64 m_batchFirst = 0; // the place of the batch's first statement among the statements
    qint64 m_queued = 0;
    QString m_stopReason;
    bool m_fileSetItsMode = false; // a SET of the session's sql_mode of the file has run
    QuotingForecast m_forecast;
    TransactionLedger m_ledger;
};

bool ScriptRun::add(QByteArray statement, const ScriptStatement &traits, qint64 end)
{
    const qint64 measure = statement.size() + 2;
    // The run's own SET of the mode before rows and its putting back may come with it.
    const qint64 ownAround = traits.writesRows && !traits.mayBeNothingToRun ? kOwnAroundRows : 0;
    if (!m_batch.isEmpty() &&
        (traits.travelsAlone || m_batch.size() >= kExecuteBatchSize ||
         m_batchBytes + measure > kExecuteBatchMaxBytes ||
         tooLargeForServer(m_batchSendBytes + measure, ownAround)) &&
        !flush())
        return false;
    if (tooLargeForServer(statement.size(), ownAround)) {
        if (!m_batch.isEmpty() && !flush())
            return false;
        // Only until the file has set a mode of its own.
        const qint64 around = m_fileSetItsMode ? 0 : ownAround;
        if (tooLargeForServer(statement.size(), around)) {
            m_position = end;
            return refuseTooLarge(++m_queued, statement.size(), around);
        }
    }
    // Asked once the batch before it has run: under the quoting the server reported after it.
    const bool keepsQuoting = m_forecast.keepsQuoting(statement, traits);
    if (m_batch.isEmpty())
        m_batchFirst = m_queued;
    m_batch.append({std::move(statement), traits, end});
    m_batchBytes += measure;
    m_batchSendBytes += measure + ownAround;
    ++m_queued;
    return (!traits.travelsAlone && keepsQuoting) || flush();
}

bool ScriptRun::flush()
{
    // The batch's last statement sent is the one the read of the session's mode goes with.
    const bool goOn = sendBatch() && settleQuoting(m_batchFirst + m_batch.size());
    m_batch.clear();
    m_batchBytes = 0;
    m_batchSendBytes = 0;
    return goOn;
}

QByteArray ScriptRun::batchText(QList<qsizetype> &statementOfResult) const
{
    QByteArray text;
    text.reserve(m_batchBytes + kAddZeroAutoValues.size() + kPutModeBack.size() + 4);
    const auto append = [&](const QByteArray &statement, qsizetype index) {
        if (!text.isEmpty())
            text += ";\n";
        text += statement;
        statementOfResult.append(index);
    };
    // Whether the file's mode will be its own by then: a SET of it in the batch that fails
    // stops the batch there, and the rest is sent again in a batch of its own.
    bool fileSetItsMode = m_fileSetItsMode;
    bool added = false;
    for (qsizetype i = 0; i < m_batch.size(); ++i) {
        const ScriptStatement &traits = m_batch.at(i).traits;
        // A statement the server may find nothing to run in fails in a batch: none may follow it.
        const bool withZeros = traits.writesRows && !traits.mayBeNothingToRun && !fileSetItsMode;
        if (withZeros != added) {
            append(added ? kPutModeBack : kAddZeroAutoValues, kOwnSet);
            added = withZeros;
        }
        append(m_batch.at(i).text, i);
        fileSetItsMode = fileSetItsMode || traits.setsSqlMode;
    }
    if (added)
        append(kPutModeBack, kOwnSet);
    return text;
}

// A text that holds LOAD DATA LOCAL INFILE statements goes alone, and the server may read the
// files they name through it, and no other; through any other text, no file at all.
StatementsResult ScriptRun::send(const QByteArray &text)
{
    if (m_batch.size() != 1 || !m_batch.first().traits.loadsLocalFile)
        return m_server.executeLocalFileLoadSync(text, {});
    const QDir folder = QFileInfo(m_request.filePath).absoluteDir();
    QList<LocalFile> files;
    for (const QByteArray &name : localInfileNames(text, m_forecast.quoting()))
        files.append({name, folder.filePath(QFile::decodeName(name))});
    // Among several statements, every file must be there first: a request refused after another
    // statement of the text would fail the chunk only after part of it has run.
    if (m_batch.first().traits.severalStatements) {
        for (const LocalFile &file : std::as_const(files)) {
            StatementsResult refused;
            QFile readable(file.path);
            if (file.requestedName.isEmpty())
                refused.error = u"A LOAD DATA LOCAL INFILE among several statements reads only a "
                                "file named in a plain string."_s;
            else if (!readable.open(QIODevice::ReadOnly))
                refused.error =
                    u"Cannot read the local file %1: %2"_s.arg(file.path, readable.errorString());
            if (!refused.error.isEmpty())
                return refused;
        }
    }
    return m_server.executeLocalFileLoadSync(text, files);
}

void ScriptRun::noteFailedCommit(qint64 place, const ScriptStatement &traits,
                                 const QList<SessionState> &partial)
{
    // The server commits before DDL runs, also when it then fails, but not when it cannot read
    // it: the session's next report tells. DO sends nothing to commit and opens no transaction.
    const StatementsResult asked = m_server.executeStatementsSync("DO 0");
    if (!asked.ok() || asked.states.isEmpty())
        return;
    m_ledger.failed(place, traits, partial, asked.states.last().inTransaction);
}

bool ScriptRun::failAt(qint64 place, const QString &reason, bool count)
{
    if (count) {
        ++m_report.failed;
        m_job.counts.failures = m_report.failed;
        m_report.lastFailedStatement = place;
    }
    m_report.error = u"Query failed: "_s + reason;
    m_stopReason = m_report.error;
    if (m_request.logErrors)
        m_job.log(u"[SQL] Error at statement %1: %2"_s.arg(place).arg(m_report.error));
    reportProgress();
    return false;
}

bool ScriptRun::failStatement(qint64 place, const QString &reason, bool stops)
{
    if (stops)
        return failAt(place, reason);
    ++m_report.failed;
    m_job.counts.failures = m_report.failed;
    m_report.lastFailedStatement = place;
    m_report.error = u"Query failed: "_s + reason;
    if (m_request.logErrors)
        m_job.log(u"[SQL] Error at statement %1: %2"_s.arg(place).arg(m_report.error));
    reportProgress();
    return true;
}

// The server reads a statement in one packet, of at most max_allowed_packet bytes less one: the
// statement's bytes and one for the command.
bool ScriptRun::tooLargeForServer(qint64 size, qint64 extra) const
{
    return size + extra + 1 >= m_packetLimit;
}

// Sent anyway, the statement would make the server close the connection ("Server has gone
// away"), and with it the run's transaction.
bool ScriptRun::refuseTooLarge(qint64 place, qint64 size, qint64 extra)
{
    const bool alone = extra == 0 || tooLargeForServer(size, 0);
    const QString longAs =
        alone ? u"The statement is %1 bytes long"_s.arg(size)
              : u"With the run's own SET of the sql_mode around it, the statement is %1 bytes "
                "long"_s.arg(size + extra);
    return failStatement(place,
                         longAs +
                             u", larger than the server accepts: its max_allowed_packet of %1 "
                             "bytes holds a statement of at most %2 bytes."_s.arg(m_packetLimit)
                                 .arg(m_packetLimit - 2),
                         !goesOnAfterErrors());
}

// After a batch stopped between the run's added mode and its putting back, at the statement at
// `place`, whose failure was counted.
bool ScriptRun::putModeBack(qint64 place)
{
    const StatementsResult putBack = m_server.executeStatementsSync(kPutModeBack);
    return putBack.ok() || failAt(place, putBack.error, false);
}

// Whether the server gave a result for each statement of the batch: a lone statement that
// travels alone may give more (a CALL, one per result set; a chunk, one per statement).
bool ScriptRun::resultsMatch(const StatementsResult &result, qsizetype expected) const
{
    if (m_batch.size() == 1 && m_batch.first().traits.travelsAlone)
        return result.results >= expected;
    return result.results == expected;
}

bool ScriptRun::sendBatch()
{
    while (!m_batch.isEmpty()) {
        if (m_job.isCancelled())
            return false;
        QList<qsizetype> statementOfResult;
        const StatementsResult result = send(batchText(statementOfResult));
        if (result.ok() && !resultsMatch(result, statementOfResult.size()))
            return failUnmatched(result, statementOfResult.size());
        // The result that failed: a lone CALL gives a result per result set, and counts once.
        const qsizetype failedAt =
            result.ok() ? statementOfResult.size()
                        : qMin<qsizetype>(result.results, statementOfResult.size() - 1);
        qsizetype ran = 0;
        bool modeAdded = false;
        qint64 place = m_batchFirst; // of the file's last statement that ran
        for (qsizetype i = 0; i < failedAt; ++i) {
            const qsizetype index = statementOfResult.at(i);
            if (index == kOwnSet) {
                modeAdded = !modeAdded;
                m_ledger.ownRan(place, result.states.at(i));
                m_forecast.reported(nullptr, result.states.at(i).quoting);
                continue;
            }
            ++ran;
            place = m_batchFirst + index + 1;
            const ScriptStatement &traits = m_batch.at(index).traits;
            m_fileSetItsMode = m_fileSetItsMode || traits.setsSqlMode;
            // The results after the last one counted are a lone statement's too (a CALL's result
            // sets, a chunk's statements).
            const QList<SessionState> states =
                i + 1 == failedAt && result.ok() ? result.states.mid(i) : result.states.mid(i, 1);
            m_ledger.ran(place, traits, states);
            m_forecast.reported(&traits, states.last().quoting);
        }
        if (ran > 0)
            m_report.lastRanStatement = place;
        m_report.succeeded += ran;
        m_job.counts.items = m_report.succeeded;
        // Done with: the statements that ran, and the one that failed or had nothing to run.
        m_position = m_batch.at(qMin(ran, m_batch.size() - 1)).end;
        reportProgress();
        if (result.ok())
            return true;
        if (statementOfResult.at(failedAt) == kOwnSet) {
            // The run's own SET failed, or the connection broke on it: it goes with the file's
            // statement after it (the mode added for it) or before it (the mode put back).
            return failAt(modeAdded ? place : m_batchFirst + statementOfResult.at(failedAt + 1) + 1,
                          result.error);
        }
        // The failed statement and the ones after it are the rest of the batch; only those
        // after it may be sent again, since they never ran.
        const qint64 failedPlace = m_batchFirst + ran + 1;
        const ScriptStatement failedTraits = m_batch.at(ran).traits;
        // The results a lone statement gave before it failed (a chunk's first statements).
        const QList<SessionState> partial =
            m_batch.size() == 1 ? result.states.mid(failedAt) : QList<SessionState>();
        m_batch.remove(0, ran + 1);
        m_batchFirst = failedPlace;
        m_batchBytes = 0;
        m_batchSendBytes = 0;
        for (const Queued &queued : std::as_const(m_batch)) {
            m_batchBytes += queued.text.size() + 2;
            m_batchSendBytes +=
                queued.text.size() + 2 +
                (queued.traits.writesRows && !queued.traits.mayBeNothingToRun ? kOwnAroundRows : 0);
        }
        if (result.nothingToRun)
            continue; // a comment for a newer server, sent alone: nothing ran
        m_forecast.failed(failedTraits);
        // Part of a chunk ran before it failed: the end of the run rolls that back, unless the
        // server's report after it says otherwise.
        if (!partial.isEmpty())
            m_report.lastRanStatement = failedPlace;
        if (m_job.isCancelled())
            return false;
        if ((failedTraits.commitsImplicitly || failedTraits.runsHiddenStatements) &&
            (m_ledger.inTransaction() || !partial.isEmpty()) && !result.connectionLost)
            noteFailedCommit(failedPlace, failedTraits, partial);
        if (!failStatement(failedPlace, result.error,
                           result.connectionLost || !goesOnAfterErrors()))
            return false;
        // Also after a failure, for a run that goes on with the next statement.
        if (modeAdded && !putModeBack(failedPlace))
            return false;
    }
    return true;
}

// After a statement whose report may not tell the session's sql_mode, the mode is read from the
// session itself before the file is read on.
bool ScriptRun::settleQuoting(qint64 place)
{
    if (!m_forecast.needsSessionMode())
        return true;
    const ScalarResult mode = m_server.executeScalarResult(QuotingForecast::sessionModeQuery());
    if (m_job.isCancelled())
        return false;
    if (!mode.ok() || !mode.value.isValid())
        return failAt(place,
                      mode.ok() ? u"The server gave no sql_mode of the session."_s : mode.error);
    m_forecast.sessionMode(mode.value.toString());
    return true;
}

// The server gave more or fewer results than the batch has statements: it read them otherwise
// than the run did, and what each of them did is unknown. What the session reports after them
// still tells whether the server kept it.
bool ScriptRun::failUnmatched(const StatementsResult &result, qsizetype expected)
{
    const qint64 first = m_batchFirst + 1;
    const qint64 last = m_batchFirst + m_batch.size();
    m_report.lastRanStatement = last;
    if (!result.states.isEmpty())
        m_ledger.ranUnmatched(last, result.states);
    m_position = m_batch.last().end;
    return failAt(first, u"The server gave %1 results for the %2 statements sent with statements "
                         "%3 to %4: it read them otherwise than the run did, and what each of "
                         "them did is unknown."_s.arg(result.results)
                             .arg(expected)
                             .arg(first)
                             .arg(last));
}

// The session set up for the run, and what the server reports of it: the quoting it reads the
// file's first statements under is the server's own (global) mode's.
StatementsResult runSetUp(DatabaseBridge &server, const QString &database)
{
    return server.executeStatementsSync(
        (u"USE "_s + quoteName(database) + u";\nSET FOREIGN_KEY_CHECKS = 0"_s).toUtf8());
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
    const StatementsResult setUp = runSetUp(*server, request.database);
    if (!setUp.ok())
        return job.failed(setUp.error);
    // The longest text the server takes: a statement sent past it ends the session.
    const ScalarResult packetLimit =
        server->executeScalarResult(u"SELECT @@SESSION.max_allowed_packet"_s);
    if (!packetLimit.ok())
        return job.failed(packetLimit.error);
    if (const StatusResult started = server->startTransactionResult(); !started.ok())
        return job.failed(u"Failed to start transaction: "_s + started.error);
    report.transactionStarted = true;

    // One step more than the file's bytes, for the commit: the last statement ends at most at
    // the file's end, so the bar and the title reach their end only once the run is committed.
    const qint64 progressMaximum = file.size() + 1;
    ScriptRun run(job, *server, request, report, progressMaximum, setUp.states.last(),
                  packetLimit.value.toLongLong());
    SqlScriptReader reader(&file);
    reader.setQuoting(run.quoting());
    QByteArray statement;
    bool goOn = true;
    while (goOn && reader.next(statement)) {
        const ScriptStatement traits = ScriptStatement::classify(statement, reader.quoting());
        if (traits.skip == ScriptStatement::Skip::DatabaseSwitch) {
            ++report.skippedSwitches;
        } else if (traits.skip == ScriptStatement::Skip::DatabaseDrop) {
            ++report.skippedDrops;
        } else if (traits.skip == ScriptStatement::Skip::TuningSetting &&
                   request.skipTuningStatements) {
            ++report.skippedTuning;
        } else {
            goOn = run.add(std::move(statement), traits, reader.statementEnd());
            reader.setQuoting(run.quoting());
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

// The statements of `spans`, in words: "statements 1 to 4", "statement 3", "statements 1 to 2
// and 5".
QString statementsInWords(const QList<StatementSpan> &spans)
{
    if (spans.isEmpty())
        return QString();
    QList<QString> words;
    for (const StatementSpan &span : spans)
        words.append(span.first == span.last ? QString::number(span.first)
                                             : u"%1 to %2"_s.arg(span.first).arg(span.last));
    if (words.size() == 1 && spans.first().first == spans.first().last)
        return u"statement "_s + words.first();
    const QString last = words.takeLast();
    return u"statements "_s + (words.isEmpty() ? last : words.join(u", "_s) + u" and "_s + last);
}

} // namespace

QString ScriptRunReport::keptStatements() const
{
    return statementsInWords(kept);
}

QString ScriptRunReport::unclearStatements() const
{
    return statementsInWords(unclear);
}

JobOutcome runSqlScript(JobContext &job, const ScriptRunRequest &request)
{
    ScriptRunReport report;
    return runScript(job, request, report).withReport(report);
}
