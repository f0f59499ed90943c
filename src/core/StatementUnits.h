#pragma once

#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

#include <functional>

// The units of work one connection runs, one after the other, each under a number of its own
// (unique in the program, never 0). A stop from another connection (KILL QUERY) reaches
// whatever the session runs when it arrives; sendWhileRunning lets it reach only the unit it
// was meant for. Shared by a bridge and the stops aimed at it, from any thread.
class StatementUnits final
{
public:
    // Numbers the unit that starts now on the connection; waits first while a stop is being
    // sent, so that a stop meant for the unit before can never reach this one.
    quint64 begin();
    void end();
    // The unit that runs now; 0 while none does.
    quint64 running() const;

    // Calls `send` if `unit` still runs, and starts no other unit until it has returned: the
    // stop it sends arrives while `unit` runs or while the session is idle (where the server
    // drops it). False without calling it when the unit is over.
    bool sendWhileRunning(quint64 unit, const std::function<bool()> &send);

private:
    mutable QMutex m_mutex;
    QWaitCondition m_sendsDone;
    quint64 m_running = 0; // guarded by m_mutex
    int m_sending = 0;     // guarded by m_mutex: stops being sent now
};
