/*
 * Drives one SQL dump window. The constructor fills the TransferProgressWindow rows with
 * placeholders and copies only the connection profile. startDump logs the start, hands a
 * DatabaseDumpRequest to the shared JobRunner and follows the job's progress and end. Progress
 * writes the same row count into Processed and Transferred. onDumpFinished turns the job's outcome
 * and its DatabaseDumpReport into the error count, a full bar on success and the closing log
 * lines.
 */
#include "DumpSqlDialog.h"

#include "DatabaseBridge.h"
#include "DatabaseDumpJob.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "LeftOutViewsText.h"

#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

// Indexes for valueLabel, in the order of the label lists given to the base constructor; the two
// must stay in step.
enum Row { Server, Database, Target, Processed, Errors, Transferred, Time };

const QString kJobName = u"Dump SQL File"_s;

} // namespace

DumpSqlDialog::DumpSqlDialog(const QString &database, const QString &table, DatabaseBridge *bridge,
                             QWidget *parent)
    : TransferProgressWindow(
          kJobName,
          {u"Server:"_s, u"Database:"_s, u"Dump to:"_s, u"Processed:"_s, u"Errors:"_s,
           u"Transferred:"_s, u"Time:"_s},
          {u"localhost"_s, database, QString(), u"0"_s, u"0"_s, u"0"_s, u"00:00.00"_s},
          BarStyle::Own, parent)
    , m_database(database)
    , m_table(table)
    , m_profile(bridge ? bridge->connectionInfo() : ConnectionInfo())
{}

void DumpSqlDialog::startDump(const QString &filePath)
{
    setFilePath(filePath);
    valueLabel(Target)->setText(filePath);
    valueLabel(Server)->setText(m_profile.host.isEmpty() ? u"localhost"_s : m_profile.host);
    // One timestamp serves both the first log line and the request, so both name the same start
    // time.
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    appendLog(u"[DMP] Dump SQL File Started (%1)"_s.arg(stamp));
    appendLog(u"[DMP] 0> Getting tables"_s);

    DatabaseDumpRequest request{m_profile, m_database, m_table, filePath, stamp};
    // The request is captured by value, so the job works on its own copy and reads no member of
    // the window.
    JobHandle *job = JobRunner::instance()->start(
        kJobName, [request](JobContext &context) { return dumpDatabaseToFile(context, request); },
        this);
    connect(job, &JobHandle::progressChanged, this, &DumpSqlDialog::onProgress);
    connect(job, &JobHandle::finished, this, &DumpSqlDialog::onDumpFinished);
    startClock(job);
}

void DumpSqlDialog::showRows(qint64 rows)
{
    valueLabel(Processed)->setText(QString::number(rows));
    valueLabel(Transferred)->setText(QString::number(rows));
}

void DumpSqlDialog::onProgress(qint64 rows, qint64 total)
{
    showRows(rows);
    // A row count past an estimate leaves the bar full while the title goes on counting.
    showProgress(rows, total);
}

void DumpSqlDialog::onDumpFinished(const JobOutcome &outcome)
{
    const auto report = outcome.reportAs<DatabaseDumpReport>();
    // A dump cancelled before it ran has no report, and no file to speak of.
    if (!report.fileOpened && !outcome.isCancelled()) {
        appendLog(u"Error: Cannot open file for writing."_s);
        appendLog(outcome.error);
        stopClock(false);
        return;
    }
    showRows(outcome.counts.rows);
    // A view left out of a file that was written is an error of the dump too.
    const qsizetype errors =
        outcome.isFailed() ? 1 : (outcome.isDone() ? report.brokenViews.size() : 0);
    // Example: a finished dump with two left-out views shows 2; a failed one shows 1, and a
    // cancelled one 0.
    valueLabel(Errors)->setText(QString::number(errors));
    if (outcome.isDone()) {
        // The bar ends full, at the expected total or, without one, at the rows written.
        const qint64 end = report.expectedRows >= 1 ? report.expectedRows : outcome.counts.rows;
        // Example: with no estimate (expectedRows 0) and 1500 rows written, the bar ends at 1500
        // of 1500.
        showProgress(end, end);
        setPercent(100.0);
    }
    appendLog(u"[DMP] Finished at %1 (%2 s)"_s.arg(QTime::currentTime().toString(u"HH:mm:ss"_s))
                  .arg(double(elapsedMs()) / 1000.0, 0, 'f', 3));
    if (outcome.isDone() && !report.brokenViews.isEmpty()) {
        appendLog(u"[DMP] "_s + leftOutViewsText(LeftOutOf::Dump, report.brokenViews));
    } else if (outcome.isDone()) {
        appendLog(u"[DMP] Finished successfully."_s);
    } else if (outcome.isCancelled()) {
        appendLog(u"[DMP] Cancelled: the file was not written."_s);
    } else {
        // The name of the object the dump failed on, when the report has one, goes before the
        // error text.
        const QString where =
            report.failedObject.isEmpty() ? QString() : report.failedObject + u": "_s;
        appendLog(u"[DMP] Error: "_s + where + outcome.error);
        appendLog(u"[DMP] Finished with 1 error(s): the file was not written."_s);
    }
    appendLog(QString(50, u'-'));
    // Only a finished dump stops the clock as a success; cancelled and failed runs pass false.
    stopClock(outcome.isDone());
}
