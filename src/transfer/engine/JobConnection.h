#pragma once

#include "JobContext.h"

#include <QString>

struct ConnectionInfo;

// The job's own connection to the server of `profile`, its current database `database`.
JobConnectionResult openDatabaseConnection(JobContext &job, const ConnectionInfo &profile,
                                           const QString &database);

// Adds NO_AUTO_VALUE_ON_ZERO to the session's sql_mode and keeps the rest of it, the server's
// strict checks among them: a 0 written into an AUTO_INCREMENT column stays 0, and a value that a
// column cannot hold fails its statement instead of being cut or changed.
QString keepZeroAutoValuesStatement();
// The value that statement gives sql_mode: an expression of the session's mode.
QString zeroAutoValuesAdded();
