#include "JobState.h"

#include "DatabaseBridge.h"

#include <QMutexLocker>
#include <QThreadPool>

void JobState::cancel()
{
    cancelRequested.store(true);
    QMutexLocker locker(&mutex);
    for (const Connection &connection : connections) {
        if (connection.connecting) {
            connection.bridge->cancelConnect();
            continue;
        }
        connection.bridge->refuseFurtherStatements();
        // A statement blocks its thread inside the client library, where no flag reaches it:
        // the server has to end it. The kill connects first, so it runs on a pool of its own.
        if (std::function<bool()> kill = connection.bridge->runningStatementKiller(); kill) {
            if (killPool)
                killPool->start([kill] { kill(); });
            else
                kill();
        }
    }
}
