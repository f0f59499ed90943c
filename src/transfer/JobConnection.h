#pragma once

#include <QString>

class DatabaseBridge;
class JobContext;
struct ConnectionInfo;

// The job's own connection to the server of `profile`, its current database `database`. Null on
// failure, with the reason in *error.
DatabaseBridge *openDatabaseConnection(JobContext &job, const ConnectionInfo &profile,
                                       const QString &database, QString *error);
