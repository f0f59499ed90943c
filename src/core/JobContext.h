#pragma once

#include "JobOutcome.h"

#include <QString>

#include <memory>
#include <vector>

class DatabaseBridge;
struct ConnectionInfo;
struct JobState;

// A connection of a job (JobContext::openConnection), or why there is none: `error` is
// "Cancelled" when the job was cancelled before the connection was up.
struct [[nodiscard]] JobConnectionResult
{
    DatabaseBridge *bridge = nullptr; // belongs to the job's context
    QString error;

    bool ok() const { return bridge != nullptr; }
};

// A running job's link to the program, handed to the job function by JobRunner. Used on the
// job's own thread only.
//
// A job function, for example a dump:
//
//     JobOutcome dumpJob(JobContext &job, ConnectionInfo profile, QString database, ...)
//     {
//         const JobConnectionResult connection = job.openConnection(profile);
//         if (!connection.ok())
//             return job.failed(connection.error);
//         DatabaseBridge *server = connection.bridge;
//         for (const QString &table : tables) {
//             if (job.isCancelled())
//                 return job.cancelled();
//             const RowCountResult read = server->executeRawStreamQueryResult(select, header,
//                 [&](...) { ...; ++job.counts.rows; return !job.isCancelled(); });
//             if (!read.ok())
//                 return job.failed(read.error);
//             ++job.counts.items;
//             job.setProgress(job.counts.items, tables.size());
//             job.log(QStringLiteral("Dumped %1").arg(table));
//         }
//         return job.done();
//     }
//
// A failure that a cancel caused (the statement stopped by the server, the connection
// refusing statements) ends the job as cancelled, whatever the job function returned.
class JobContext final
{
public:
    // A context of its own, for running a job function directly on the calling thread (a
    // test); JobRunner makes the contexts of the jobs it runs.
    JobContext();
    explicit JobContext(std::shared_ptr<JobState> state);
    ~JobContext(); // closes the connections the job opened
    JobContext(const JobContext &) = delete;
    JobContext &operator=(const JobContext &) = delete;

    // A new connection to the server of `profile` (take it from the user's connection with
    // DatabaseBridge::connectionInfo(), which holds the password used to connect), for this job
    // alone: its session settings never reach the user's tabs, and it is closed when the job
    // ends. It never reconnects (DatabaseBridge::disableReconnect): once lost, every statement
    // fails with the client library's text, so the settings the job gave its session hold for
    // every statement that succeeds. Cancelling the job stops a connect still running (also one
    // waiting for a server that never answers) and the statement the connection runs. The
    // bridge belongs to the job's thread; use its blocking calls.
    JobConnectionResult openConnection(const ConnectionInfo &profile);

    // Check once per batch or statement, and in the row callbacks of streams.
    bool isCancelled() const;

    // Progress and log lines reach the job's JobHandle at most every 100 ms, the last ones
    // before JobHandle::finished; calling them per row costs a mutex, no more. The progress
    // carries `counts` as they are when it is set.
    void setProgress(qint64 value, qint64 maximum);
    void log(const QString &line);

    // How far the job got; copied into the outcome by done(), failed() and cancelled().
    JobCounts counts;

    JobOutcome done() const;
    JobOutcome failed(const QString &error) const;
    JobOutcome cancelled() const;

private:
    void forget(DatabaseBridge *bridge);

    std::shared_ptr<JobState> m_state;
    std::vector<std::unique_ptr<DatabaseBridge>> m_connections;
};
