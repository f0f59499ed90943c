#pragma once

#include "JobContext.h"

#include <QString>

struct ConnectionInfo;

// The job's own connection to the server of `profile`, its current database `database`.
JobConnectionResult openDatabaseConnection(JobContext &job, const ConnectionInfo &profile,
                                           const QString &database);

// The session's sql_mode with NO_AUTO_VALUE_ON_ZERO added, as an expression to set it to: the
// rest of it stays, the server's strict checks among them, so a 0 written into an AUTO_INCREMENT
// column stays 0, and a value that a column cannot hold fails its statement instead of being cut
// or changed.
QString zeroAutoValuesAdded();
