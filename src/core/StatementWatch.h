#pragma once

#include <QtGlobal>

#include <memory>

class SessionRoute;
class StatementUnits;

// Looks at what the server does with the statement that one unit of work of a connection runs
// (StatementUnits), in the session the unit runs in then (SessionRoute), over a connection of its
// own: for a window that says what a statement that is not to be stopped waits for. Holds copies
// and shared state only. Each look opens its connection, asks once and closes it, and blocks for
// as long as the server takes to answer, at most a connect's time: it runs off the GUI thread
// (DatabaseBridge::killerPool).
struct StatementWatch
{
    // What the statement waits for, as the server lists its session.
    enum class Wait {
        Unknown,   // the unit runs no statement, or the server gave no answer
        TableLock, // a lock that another session holds on a table the statement needs
        Other,     // it is at work, or waits for something else
    };

    std::shared_ptr<const SessionRoute> route;
    std::shared_ptr<StatementUnits> units;
    quint64 unit = 0;

    Wait operator()() const;
};
