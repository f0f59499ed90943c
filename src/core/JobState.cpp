#include "JobState.h"

#include "DatabaseBridge.h"

#include <QMutexLocker>
#include <QThreadPool>

void JobState::cancel()
{
    cancelRequested.store(true);
    if (claim()) {
        // Its thread will find it claimed and leave it: a job that never ran has no report.
        report({JobOutcome::Status::Cancelled, QString(), {}, {}});
        return;
    }
    QMutexLocker locker(&mutex);
    for (const Connection &connection : connections) {
        if (connection.connecting) {
            connection.bridge->cancelConnect();
            continue;
        }
        connection.bridge->refuseFurtherStatements();
        // A statement blocks its thread inside the client library, where no flag reaches it:
        // the server has to end it. The kill connects first, and tries again until the server
        // has answered the statement, so it runs on a pool of its own.
        if (std::function<bool()> kill = connection.bridge->runningStatementKiller(stopReach);
            kill) {
            if (killPool)
                killPool->start([kill] { kill(); });
            else
                kill();
        }
    }
}

QStringList JobState::abandonConnections()
{
    QStringList unanswered;
    QMutexLocker locker(&mutex);
    for (const Connection &connection : connections) {
        if (const QString text = connection.bridge->unansweredText(); !text.isEmpty())
            unanswered.append(text);
        connection.bridge->abandonConnection();
    }
    return unanswered;
}

bool JobState::claim()
{
    bool expected = false;
    return claimed.compare_exchange_strong(expected, true);
}

void JobState::report(const JobOutcome &outcome)
{
    finished.store(true);
    promise.addResult(outcome);
    promise.finish();
}
