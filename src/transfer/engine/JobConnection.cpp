#include "JobConnection.h"

#include "ConnectionInfo.h"

JobConnectionResult openDatabaseConnection(JobContext &job, const ConnectionInfo &profile,
                                           const QString &database)
{
    ConnectionInfo inDatabase = profile;
    inDatabase.database = database;
    return job.openConnection(inDatabase);
}
