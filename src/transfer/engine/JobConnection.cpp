/*
 * Opens the job's connection on a copy of the profile set to the given database, and builds the
 * sql_mode expression that adds NO_AUTO_VALUE_ON_ZERO.
 */
#include "JobConnection.h"

#include "ConnectionInfo.h"

using namespace Qt::StringLiterals;

JobConnectionResult openDatabaseConnection(JobContext &job, const ConnectionInfo &profile,
                                           const QString &database)
{
    ConnectionInfo inDatabase = profile;
    inDatabase.database = database;
    return job.openConnection(inDatabase);
}

QString zeroAutoValuesAdded()
{
    // NULLIF turns an empty mode into NULL, which CONCAT_WS skips, so the result has no leading
    // comma.
    return u"CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'NO_AUTO_VALUE_ON_ZERO')"_s;
}
