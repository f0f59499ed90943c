#pragma once

#include "ConnectionInfo.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

class DatabaseBridge;

// Helpers the benchmark programs share: the connection to the bench server, running setup
// statements and summing up timings.

// The profile of the server on loopback; `args` begins with the port, the user and the password.
ConnectionInfo benchProfile(const QStringList &args);
// Connects to that server; a failure is printed to stderr.
bool connectBridge(DatabaseBridge &bridge, const QStringList &args);
// Runs `sql` as a script; a failure is printed to stderr with the start of the statement.
bool run(DatabaseBridge &bridge, const QString &sql);
// The middle value, and the largest; 0 for an empty list.
double median(QList<double> values);
double maximum(const QList<double> &values);
// Fills `database`.`table` (made anew) with `rows` rows of mixed column types: numbers, decimals,
// dates, text with quotes, backslashes and non-ASCII letters, binary values and NULLs. Needs the
// sequence engine's seq_1_to_N table.
bool createMixedRowsTable(DatabaseBridge &bridge, const QString &database, const QString &table,
                          qint64 rows);

// How long the GUI thread goes without serving its events while a benchmark drives it: a 1 ms
// timer notes every time the thread gets to it, and the longest gap between two notes is the
// longest stall. Beside that wall time, the longest CPU time the thread spent between two notes:
// on a machine busy with other work the wall time also holds the time the thread waited for a
// core, the CPU time only what it did itself. Measures from its construction; needs a running
// event loop to see anything.
class GuiStallMeter final
{
public:
    GuiStallMeter();
    // Counts the time since the thread was last served as a stall that ended now (work done
    // outside the event loop, such as a handler the benchmark calls itself).
    void served();
    // The time since the thread was last served is not counted (the benchmark's own work).
    void skipGap();
    // The longest stall so far, the one still running included: wall time, and CPU time.
    double longestMs() const;
    double longestBusyMs() const;

private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastBusy = 0;
    qint64 m_longestBusy = 0;
};
