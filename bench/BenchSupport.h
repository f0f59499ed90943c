#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DatabaseBridge;

// Helpers the benchmark programs share: the connection to the bench server, running setup
// statements and summing up timings.

// Connects to the server on loopback; `args` begins with the port, the user and the password.
// A failure is printed to stderr.
bool connectBridge(DatabaseBridge &bridge, const QStringList &args);
// Runs `sql` as a script; a failure is printed to stderr with the start of the statement.
bool run(DatabaseBridge &bridge, const QString &sql);
// `name` as an identifier in backticks.
QString quoted(const QString &name);
double median(QList<double> values);
