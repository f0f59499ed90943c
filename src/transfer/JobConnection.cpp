/*
 * Opens the job's connection from a copy of the profile with its database swapped, leaving the
 * caller's profile unchanged.
 */
#include "JobConnection.h"

#include "ConnectionInfo.h"
#include "JobContext.h"

DatabaseBridge *openDatabaseConnection(JobContext &job, const ConnectionInfo &profile,
                                       const QString &database, QString *error)
{
    ConnectionInfo inDatabase = profile;
    inDatabase.database = database;
    return job.openConnection(inDatabase, error);
}
