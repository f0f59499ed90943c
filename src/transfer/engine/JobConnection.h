#pragma once

#include "JobContext.h"

#include <QString>

struct ConnectionInfo;

// The job's own connection to the server of `profile`, its current database `database`.
JobConnectionResult openDatabaseConnection(JobContext &job, const ConnectionInfo &profile,
                                           const QString &database);
