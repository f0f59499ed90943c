/*
 * Sets up a non-modal progress window. In start it launches the job through JobRunner and ties the
 * job's signals to the window: progress to the bar, log lines to the label, the job's end to
 * hiding, reporting and deleting, and canceled() to the job's cancel.
 */
#include "JobProgressDialog.h"

#include "JobHandle.h"

#include <limits>

using namespace Qt::StringLiterals;

// A range of 0 to 0 shows a busy bar until progress arrives. With auto close and reset off,
// reaching the maximum leaves the window as it is; only the finished handler hides it.
JobProgressDialog::JobProgressDialog(QWidget *parent, const QString &title)
    : ConfirmingProgressDialog(u"Connecting..."_s, u"Cancel"_s, 0, 0, parent)
{
    setWindowTitle(title);
    setWindowModality(Qt::NonModal);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    setMinimumWidth(420);
}

void JobProgressDialog::start(JobRunner::JobFunction function, Report report)
{
    m_job = JobRunner::instance()->start(windowTitle(), std::move(function), this);
    JobHandle *job = m_job;
    setJob(job);
    connect(job, &JobHandle::progressChanged, this, [this](qint64 value, qint64 maximum) {
        // The bar counts in int; rows beyond that are shown in thousands.
        const int scale = maximum > std::numeric_limits<int>::max() ? 1000 : 1;
        setRange(0, int(maximum / scale));
        setValue(int(value / scale));
    });
    connect(job, &JobHandle::logged, this, [this](const QStringList &lines) {
        // After a cancel, the label keeps "Cancelling..." and later stop texts instead of the
        // job's log lines.
        if (!lines.isEmpty() && !wasCanceled())
            setLabelText(lines.last());
    });
    connect(job, &JobHandle::finished, this, [this, report](const JobOutcome &outcome) {
        // Hidden before report runs; deleteLater defers deletion, so the window still exists
        // during the report.
        hide();
        report(outcome);
        deleteLater();
    });
    connect(this, &QProgressDialog::canceled, job, &JobHandle::cancel);
    show();
}
