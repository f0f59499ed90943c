#pragma once

#include "JobOutcome.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>

class JobContext;
class JobHandle;
struct JobState;

// The one runner of the program's long jobs: dumps, backups, restores, script runs, exports,
// imports, table copies and pastes. Jobs run on a thread pool of its own, so that they neither
// wait behind nor hold up the short requests of the tabs on the global pool.
//
// A job is a function that takes its inputs by value (captured copies, never a dialog's or a
// tab's pointer) and a JobContext, opens its own connection with JobContext::openConnection,
// reports progress and log lines, checks for a cancel once per batch, and returns a JobOutcome:
//
//     const ConnectionInfo profile = bridge->connectionInfo();
//     JobHandle *job = JobRunner::instance()->start(
//         tr("Dump"),
//         [profile, database, path](JobContext &context) {
//             return dumpDatabase(context, profile, database, path);
//         },
//         dialog);
//     connect(job, &JobHandle::progressChanged, dialog, ...);
//     connect(job, &JobHandle::logged, dialog, ...);
//     connect(job, &JobHandle::finished, dialog, [](const JobOutcome &outcome) { ... });
//     connect(cancelButton, &QPushButton::clicked, job, &JobHandle::cancel);
//
// A few jobs run at once; the others wait for a thread. A job cancelled before it ran ends
// Cancelled at once, without a report: whoever reads the report looks at the cancel first.
//
// The program creates one runner at start-up and shuts it down when the event loop ends, before
// its windows are destroyed: running jobs are cancelled and waited for. start, cancelAll and
// shutdown are called on the GUI thread.
class JobRunner final : public QObject
{
    Q_OBJECT

public:
    using JobFunction = std::function<JobOutcome(JobContext &context)>;

    explicit JobRunner(QObject *parent = nullptr);
    ~JobRunner() override; // shuts down

    // The program's runner. Where none was created (a test of a page), the first call creates
    // one owned by the application object.
    static JobRunner *instance();

    // What a job is to the user who quits while it runs: work they started (a dump, a script
    // run) is named before quitting stops it; a lookup a window makes for itself (the columns of
    // a file) is stopped without a word.
    enum class Kind { Work, Lookup };

    // Starts `job` on the runner's pool. The handle is a child of `owner` (of the runner when
    // null); destroying it cancels the job. After shutdown nothing runs any more, and the handle
    // finishes at once as cancelled.
    JobHandle *start(const QString &title, JobFunction job, QObject *owner, Kind kind = Kind::Work);

    int runningJobCount() const;
    // The titles of the jobs of kind Work that have not ended and were not cancelled, in the
    // order they started.
    QStringList runningWorkTitles() const;
    void cancelAll();
    // Cancels every running job and waits until all of them have ended and closed their
    // connections. Later jobs do not start.
    void shutdown();

private:
    QThreadPool m_pool;
    QThreadPool m_killPool; // the KILL QUERY side connections of cancels
    struct Entry
    {
        std::weak_ptr<JobState> state;
        Kind kind = Kind::Work;
    };

    QList<Entry> m_jobs;
    bool m_shutDown = false;
};
