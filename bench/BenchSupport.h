#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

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
// Fills `database`.`table` (made anew) with `rows` rows of mixed column types: numbers, decimals,
// dates, text with quotes, backslashes and non-ASCII letters, binary values and NULLs. Needs the
// sequence engine's seq_1_to_N table.
bool createMixedRowsTable(DatabaseBridge &bridge, const QString &database, const QString &table,
                          qint64 rows);

// How long the calling thread's event loop was kept from its events: from start() on, the
// longest gap between two turns of a 1 ms timer, up to the last one or to now.
class StallMeter final
{
public:
    StallMeter();
    void start();
    double longestMs() const;

private:
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
