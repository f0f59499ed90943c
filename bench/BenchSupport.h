#pragma once

#include "ConnectionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

class DatabaseBridge;

// Helpers the benchmark programs share: the connection to the bench server, running setup
// statements and summing up timings.

// The profile of the server on loopback; `args` begins with the port, the user and the password.
ConnectionInfo benchProfile(const QStringList &args);
// Connects to that server; a failure is printed to stderr.
bool connectBridge(DatabaseBridge &bridge, const QStringList &args);
// Runs `sql` as a script; a failure is printed to stderr with the start of the statement.
bool run(DatabaseBridge &bridge, const QString &sql);
// `name` as an identifier in backticks.
QString quoted(const QString &name);
double median(QList<double> values);
// Fills `database`.`table` (made anew) with `rows` rows of mixed column types: numbers, decimals,
// dates, text with quotes, backslashes and non-ASCII letters, binary values and NULLs. Needs the
// sequence engine's seq_1_to_N table.
bool createMixedRowsTable(DatabaseBridge &bridge, const QString &database, const QString &table,
                          qint64 rows);
