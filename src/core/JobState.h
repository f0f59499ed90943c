#pragma once

#include "JobOutcome.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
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
    {}

    // From any thread: the job's loop sees isCancelled(); every connection the job opened
    // refuses further statements, and the statement each one runs now is stopped on the server.
    void cancel();

    struct Connection
    {
        DatabaseBridge *bridge = nullptr;
        bool connecting = true;
    };

    const QString title;
    QThreadPool *const killPool; // the runner's, which outlives every running job
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> finished{false};

    QMutex mutex;
    qint64 value = 0;                    // guarded by mutex
    qint64 maximum = 0;                  // guarded by mutex
    JobCounts counts;                    // guarded by mutex: as of the last setProgress
    bool progressPending = false;        // guarded by mutex: value or maximum not handed over yet
    QStringList pendingLog;              // guarded by mutex: log lines not handed over yet
    std::vector<Connection> connections; // guarded by mutex: the job's open connections
};
