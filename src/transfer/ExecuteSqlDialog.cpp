/*
 * Runs an SQL script file as a background job and reports on it in a TransferProgressWindow. The
 * constructor adds the "Continue after errors" box; its state lives in a shared atomic flag that
 * the job holds too, so a toggle during a run reaches the job and is also saved in settings.
 * startExecution builds a ScriptRunRequest and starts the job, and each progress signal refreshes
 * the counts from the job handle. onFinished handles an unreadable file or a transaction that
 * never began, then leaves the log to logOutcome, rollbackNote and databaseSkipLine.
 */
#include "ExecuteSqlDialog.h"

#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "ScriptRunJob.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QTime>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Indexes for valueLabel, in the order of the label lists passed to the base constructor.
enum Row { Server, Database, File, Statements, Success, Errors, Time };

const QString kJobName = u"Execute SQL File"_s;
const QString kContinueKey = u"continueScriptAfterErrors"_s;

QSettings programSettings()
{
    // Each call builds a fresh QSettings on the same names, so reading and writing the checkbox
    // choice use one store.
    return QSettings(u"Vadrel"_s, u"Vadrel"_s);
}

// What the rollback at the end of a failed or cancelled run undid, as the server's reports of
// the session tell: what it had committed by then stays.
QString rollbackNote(const ScriptRunReport &report)
{
    // When the server committed every statement that ran, the rollback undid nothing, and the note
    // says so instead.
    if (report.keptAll())
        return u"Nothing was rolled back: the server had committed every statement that ran "
               "(the file's COMMIT or autocommit, or statements that commit implicitly: CREATE, "
               "ALTER, DROP, ...)."_s;
    // With nothing kept the whole run was undone; otherwise keptStatements names the statements
    // whose changes stay.
    const QString note =
        report.kept.isEmpty()
            ? u"Changes were rolled back."_s
            : u"Changes were rolled back, except those of %1, which the server had committed "
              "(the file's COMMIT or autocommit, or statements that commit implicitly: CREATE, "
              "ALTER, DROP, ...)."_s.arg(report.keptStatements());
    if (report.unclear.isEmpty())
        return note;
    // Added only when some statements' effect is unknown; unclearIsOne picks "it" or "them" to
    // match their number.
    return note + u" The run cannot tell what %1 left: a transaction ended inside %2 (a CALL, a "
                  "chunk, or a prepared or immediate statement), by a COMMIT or a ROLLBACK that "
                  "it does not see."_s.arg(report.unclearStatements(),
                                           report.unclearIsOne() ? u"it"_s : u"them"_s);
}

// The line on the statements left out that act on whole databases; empty when there were none.
QString databaseSkipLine(const ScriptRunReport &report, const QString &database)
{
    QList<QString> counts;
    if (report.skippedSwitches > 0)
        counts.append(u"%1 USE/CREATE DATABASE statement(s)"_s.arg(report.skippedSwitches));
    if (report.skippedDrops > 0)
        counts.append(u"%1 DROP DATABASE statement(s)"_s.arg(report.skippedDrops));
    if (counts.isEmpty())
        return QString();
    // Example: 2 switches and 1 drop against database shop give "[SQL] Skipped 2 USE/CREATE
    // DATABASE statement(s), 1 DROP DATABASE statement(s); using target database 'shop'."
    return u"[SQL] Skipped %1; using target database '%2'."_s.arg(counts.join(u", "_s), database);
}

QString serverName(DatabaseBridge *bridge)
{
    const QString host = bridge ? bridge->connectionInfo().host : QString();
    // No bridge, or a profile with an empty host, shows localhost.
    return host.isEmpty() ? u"localhost"_s : host;
}

} // namespace

ExecuteSqlDialog::ExecuteSqlDialog(const QString &databaseName, DatabaseBridge *bridge,
                                   QWidget *parent)
    : TransferProgressWindow(
          kJobName,
          {u"Server:"_s, u"Database:"_s, u"Execute file:"_s, u"Statements:"_s, u"Success:"_s,
           u"Errors:"_s, u"Time:"_s},
          {serverName(bridge), databaseName, QString(), u"0"_s, u"0"_s, u"0"_s, u"00:00.00"_s},
          BarStyle::Dialog, parent)
    , m_databaseName(databaseName)
    , m_profile(bridge ? bridge->connectionInfo() : ConnectionInfo())
    , m_continueAfterErrors(std::make_shared<std::atomic<bool>>(false))
{
    m_continue = new QCheckBox(u"Continue after errors"_s, this);
    m_continue->setChecked(programSettings().value(kContinueKey, false).toBool());
    // The flag takes the saved choice before any run; after that only the toggled handler writes
    // it, while the job reads it through its own copy of the shared pointer.
    m_continueAfterErrors->store(m_continue->isChecked());
    connect(m_continue, &QCheckBox::toggled, this, [this](bool checked) {
        m_continueAfterErrors->store(checked);
        programSettings().setValue(kContinueKey, checked);
    });
    // Inserted before the frame layout's last item, so the box sits above whatever the base window
    // placed last.
    frameLayout()->insertWidget(frameLayout()->count() - 1, m_continue);
}

void ExecuteSqlDialog::startExecution(const QString &filePath)
{
    setFilePath(filePath);
    valueLabel(File)->setText(filePath);
    appendLog(u"[SQL] Execution Started (%1)"_s.arg(
        QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)));
    appendLog(u"[SQL] Reading file..."_s);

    ScriptRunRequest request;
    request.profile = m_profile;
    request.database = m_databaseName;
    request.filePath = filePath;
    // Tuning statements are left out and counted in skippedTuning; logErrors lets each failed
    // statement reach the log.
    request.skipTuningStatements = true;
    request.logErrors = true;
    // The pointer is shared, not the value, so a toggle while the job runs takes effect at its
    // next failure.
    request.continueAfterErrors = m_continueAfterErrors;
    JobHandle *job = JobRunner::instance()->start(
        kJobName, [request](JobContext &context) { return runSqlScript(context, request); }, this);
    connect(job, &JobHandle::progressChanged, this, [this, job](qint64 value, qint64 maximum) {
        // Counts come from the handle at each progress signal; processed is successes plus
        // failures, e.g. 40 and 2 show 42 statements.
        const JobCounts counts = job->counts();
        showCounts(counts.items + counts.failures, counts.items, counts.failures);
        showProgress(value, maximum);
    });
    connect(job, &JobHandle::finished, this, &ExecuteSqlDialog::onFinished);
    startClock(job);
}

void ExecuteSqlDialog::showCounts(qint64 processed, qint64 succeeded, qint64 failed)
{
    valueLabel(Statements)->setText(QString::number(processed));
    valueLabel(Success)->setText(QString::number(succeeded));
    valueLabel(Errors)->setText(QString::number(failed));
}

void ExecuteSqlDialog::onFinished(const JobOutcome &outcome)
{
    const auto report = outcome.reportAs<ScriptRunReport>();
    const bool success = outcome.isDone();
    // Stored before any early return, so wasCancelled answers correctly whichever branch emits
    // executionFinished.
    m_cancelled = outcome.isCancelled();
    // A run cancelled before it ran has no report, and did not read its file.
    if (!report.fileOpened && !outcome.isCancelled()) {
        appendLog(u"Error: Cannot open file for reading."_s);
        stopClock(false);
        emit executionFinished(false);
        return;
    }
    showCounts(report.succeeded + report.failed, report.succeeded, report.failed);
    // Without a transaction nothing ran inside one: the run was cancelled before it began or
    // starting it failed; both end as unsuccessful.
    if (!report.transactionStarted) {
        appendLog(outcome.isCancelled() ? u"[SQL] Cancelled."_s
                                        : u"[SQL] Failed to start transaction: "_s + outcome.error);
        stopClock(false);
        emit executionFinished(false);
        return;
    }
    if (success) {
        // Only a successful run forces the bar full, whatever the last progress signal left it at.
        progressBar()->setValue(progressBar()->maximum());
        setPercent(100.0);
    }
    logOutcome(outcome);
    stopClock(true);
    emit executionFinished(success);
}

void ExecuteSqlDialog::logOutcome(const JobOutcome &outcome)
{
    const auto report = outcome.reportAs<ScriptRunReport>();
    // The statement total is logged only when the whole file was read; a run stopped early knows
    // only what it reached.
    if (report.readToEnd)
        appendLog(u"[SQL] Found %1 statements."_s.arg(report.succeeded + report.failed));
    // Also when the run stopped early: what was left out up to there.
    if (report.skippedTuning > 0)
        appendLog(u"[SQL] Skipped %1 read-only session tuning statement(s) (e.g. "
                  "max_allowed_packet)."_s.arg(report.skippedTuning));
    if (const QString skipped = databaseSkipLine(report, m_databaseName); !skipped.isEmpty())
        appendLog(skipped);
    // Cancellation is told first, then statement failures with rollback wording, and only without
    // either a job error of another kind.
    if (outcome.isCancelled())
        appendLog(u"[SQL] Execution cancelled."_s);
    else if (report.failed > 0)
        appendLog(report.keptAll() ? u"[SQL] Nothing to roll back after the errors."_s
                                   : u"[SQL] Transaction rolled back due to errors."_s);
    else if (outcome.isFailed())
        appendLog(u"[SQL] "_s + outcome.error);
    appendLog(u"[SQL] Finished at %1 (%2 s)"_s.arg(QTime::currentTime().toString(u"HH:mm:ss"_s))
                  .arg(double(elapsedMs()) / 1000.0, 0, 'f', 3));
    // Example: a run with 3 failed statements, none committed and none unclear, ends with
    // "Execution finished with errors (3). Changes were rolled back."
    if (outcome.isDone())
        appendLog(u"[SQL] Execution completed successfully."_s);
    else if (outcome.isCancelled())
        appendLog(u"[SQL] "_s + rollbackNote(report));
    else
        appendLog(u"[SQL] Execution finished with errors (%1). "_s.arg(report.failed) +
                  rollbackNote(report));
    appendLog(QString(50, u'-'));
}
