#pragma once

#include "ConfirmingProgressDialog.h"

#include "JobHandle.h"
#include "JobOutcome.h"
#include "JobRunner.h"

#include <QPointer>

#include <functional>

// A window that follows a job of JobRunner: its progress, its latest log line as the label, and
// Cancel (Escape and closing the window ask first; see ConfirmingProgressDialog). Not modal: the
// job runs on a connection of its own, and the window keeps taking input. Once the job has ended
// the window hides, hands the outcome to its report function and deletes itself.
class JobProgressDialog : public ConfirmingProgressDialog
{
    Q_OBJECT

public:
    using Report = std::function<void(const JobOutcome &outcome)>;

    JobProgressDialog(QWidget *parent, const QString &title);

    // Starts `job` on the program's runner, owned by this window, and shows the window.
    void start(JobRunner::JobFunction job, Report report);
    JobHandle *job() const { return m_job; }

private:
    QPointer<JobHandle> m_job;
};
