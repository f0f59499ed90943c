#pragma once

#include "JobOutcome.h"
#include "StopReach.h"

#include <QMutex>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class DatabaseBridge;
class QThreadPool;

// What a running job shares with its JobHandle and with JobRunner; used by the job runner's
// classes only.
struct JobState
{
    JobState(const QString &jobTitle, QThreadPool *killPool)
        : title(jobTitle)
        , killPool(killPool)
        , stopReach(std::make_shared<StopReach>())
    {}

    // From any thread: the job's loop sees isCancelled(); every connection the job opened
    // refuses further statements, and the statement each one runs now is stopped on the server.
    // A job that still waits for a thread ends here, as cancelled, and never runs.
    void cancel();
    // From any thread, for a cancelled job whose statement the server does not let go: every
    // connection of the job is given up at once (DatabaseBridge::abandonConnection), so that its
    // statement fails whatever the server does, and the job ends. Returns the statements the
    // server had not answered, which it may still finish on its own.
    QStringList abandonConnections();
    // True for the first caller only: the job's thread, which then runs the job, or a cancel
    // that came before it. The one that claims the job reports its outcome.
    bool claim();
    void report(const JobOutcome &outcome);

    struct Connection
    {
        DatabaseBridge *bridge = nullptr;
        bool connecting = true;
    };

    const QString title;
    QThreadPool *const killPool; // the runner's, which outlives every running job
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> claimed{false};
    std::atomic<bool> finished{false};
    QPromise<JobOutcome> promise; // started by JobRunner; reported by the claimer alone
    // Whether the kills of the cancel reach the server.
    const std::shared_ptr<StopReach> stopReach;

    QMutex mutex;
    qint64 value = 0;                    // guarded by mutex
    qint64 maximum = 0;                  // guarded by mutex
    JobCounts counts;                    // guarded by mutex: as of the last setProgress
    bool progressPending = false;        // guarded by mutex: value or maximum not handed over yet
    QStringList pendingLog;              // guarded by mutex: log lines not handed over yet
    std::vector<Connection> connections; // guarded by mutex: the job's open connections
};
