#include "JobRunner.h"

#include "JobContext.h"
#include "JobHandle.h"
#include "JobState.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {

JobRunner *programRunner = nullptr; // read and written on the GUI thread

JobOutcome runJob(const std::shared_ptr<JobState> &state, const JobRunner::JobFunction &job)
{
    JobOutcome outcome;
    {
        JobContext context(state);
        outcome = context.isCancelled() ? context.cancelled() : job(context);
        // The context closes the job's connections here, before the outcome is handed over.
    }
    // A statement that the cancel stopped fails with the server's "interrupted" or with
    // "Cancelled"; either way the job did not fail on its own.
    if (outcome.isFailed() && state->cancelRequested.load()) {
        outcome.status = JobOutcome::Status::Cancelled;
        outcome.error.clear();
    }
    return outcome;
}

// The job's state while it has not ended; null after.
std::shared_ptr<JobState> runningState(const std::weak_ptr<JobState> &job)
{
    auto alive = job.lock();
    return alive && !alive->finished.load() ? alive : nullptr;
}

} // namespace

JobRunner::JobRunner(QObject *parent)
    : QObject(parent)
{
    m_pool.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
    m_killPool.setMaxThreadCount(4);
    if (!programRunner)
        programRunner = this;
}

JobRunner::~JobRunner()
{
    shutdown();
    if (programRunner == this)
        programRunner = nullptr;
}

JobRunner *JobRunner::instance()
{
    if (!programRunner)
        new JobRunner(QCoreApplication::instance());
    return programRunner;
}

JobHandle *JobRunner::start(const QString &title, JobFunction job, QObject *owner, Kind kind)
{
    auto state = std::make_shared<JobState>(title, &m_killPool);
    state->promise.start();
    const QFuture<JobOutcome> future = state->promise.future();
    if (m_shutDown) {
        state->claim();
        state->report({JobOutcome::Status::Cancelled, {}, {}, {}});
    } else {
        // A job cancelled while it waits for a thread was claimed by the cancel, which ended it.
        m_pool.start([state, job = std::move(job)] {
            if (state->claim())
                state->report(runJob(state, job));
        });
        m_jobs.removeIf([](const Entry &entry) { return !runningState(entry.state); });
        m_jobs.append({state, kind});
    }
    return new JobHandle(state, future, owner ? owner : this);
}

int JobRunner::runningJobCount() const
{
    return static_cast<int>(std::count_if(m_jobs.cbegin(), m_jobs.cend(), [](const Entry &entry) {
        return runningState(entry.state) != nullptr;
    }));
}

QStringList JobRunner::runningWorkTitles() const
{
    QStringList titles;
    for (const Entry &entry : m_jobs) {
        if (entry.kind != Kind::Work)
            continue;
        // A job cancelled already is on its way out whatever the user answers.
        if (const auto alive = runningState(entry.state); alive && !alive->cancelRequested.load())
            titles.append(alive->title);
    }
    return titles;
}

void JobRunner::cancelAll()
{
    for (const Entry &entry : std::as_const(m_jobs)) {
        if (const auto alive = runningState(entry.state))
            alive->cancel();
    }
}

void JobRunner::shutdown()
{
    m_shutDown = true;
    cancelAll();
    m_pool.waitForDone();
    m_killPool.waitForDone();
    m_jobs.clear();
}
