#pragma once

#include "JobOutcome.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

struct JobState;

// The GUI thread's view of one job started by JobRunner::start: its progress and log (at most
// every 100 ms), its cancel, and its outcome. Lives on the GUI thread; destroying it cancels a
// job that still runs (the runner still waits for that job before the program ends).
class JobHandle final : public QObject
{
    Q_OBJECT

public:
    ~JobHandle() override;

    QString title() const;
    bool isRunning() const;
    // Asks the job to stop: its loop sees JobContext::isCancelled(), and the statements of its
    // connections are stopped on the server. It ends soon after with a Cancelled outcome (or
    // Done, when it had finished all its work meanwhile); a job still waiting for a thread ends
    // at once, never run, with no report. Does not wait.
    void cancel();
    // After cancel() (or the runner's cancelAll), while the job runs: its cancel has not ended it
    // yet.
    bool isCancelling() const;
    // After cancel(), while the job runs: the stop tried to reach the server and got no answer
    // (a server paused, a link gone), and it goes on trying.
    bool stopWaitsForServer() const;
    // Ends a cancelled job at once by closing its connections, for a server that does not let
    // its statement go (JobState::abandonConnections): the job ends Cancelled soon after. Returns
    // the statements the server had not answered, which it may still finish on its own.
    QStringList abandonConnections();
    // Finished once the job has ended and its connections are closed.
    QFuture<JobOutcome> future() const;
    // The outcome, once finished() was emitted.
    JobOutcome outcome() const;
    // The job's counts as they were at the progress last emitted.
    JobCounts counts() const;

signals:
    void progressChanged(qint64 value, qint64 maximum);
    void stopWaitsForServerChanged(bool waits);
    void logged(const QStringList &lines);
    // The last progress and log lines come before it.
    void finished(const JobOutcome &outcome);

private:
    friend class JobRunner;
    JobHandle(std::shared_ptr<JobState> state, QFuture<JobOutcome> future, QObject *parent);

    void deliverPending();
    void onFinished();

    std::shared_ptr<JobState> m_state;
    QFuture<JobOutcome> m_future;
    QFutureWatcher<JobOutcome> m_watcher;
    QTimer m_pollTimer;
    bool m_running = true;
    bool m_stopWaits = false; // as last emitted
    JobOutcome m_outcome;
    JobCounts m_counts;
};
