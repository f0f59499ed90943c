#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class SessionRoute;
class StatementUnits;
class StopReach;

// Stops the statement of one unit of work of a connection (StatementUnits) with KILL QUERY over a
// short-lived connection of its own. Every kill names the session the unit runs in when the kill
// is sent (SessionRoute), so a unit that opened the connection again before its statement is
// reached in its new session. A kill is sent only while that unit still runs: one that ended
// meanwhile is left alone, and so is the unit after it.
//
// The server drops a KILL QUERY that reaches a session with no statement running, also one that
// comes before the server has begun the unit's text (still on its way, or unread in the socket's
// buffers): until the server has answered the statement the kill was aimed at, the stop watches
// the session and goes again once the server runs that statement unreached. A server that does
// not answer is tried again, for as long as it takes: the stop ends once the statement has been
// answered or its unit has ended, or the connection is gone (SessionRoute::end). With `read` set
// it stops that one read of the session instead (StatementUnits::stopReads) while it is the
// latest statement.
//
// Holds copies and shared state only, so it may run on any thread at any time; it blocks for as
// long as it tries, so it runs on a pool of its own (DatabaseBridge::killerPool).
struct StatementKiller
{
    // Wraps each send of a kill, for a stop that may reach only some statements of its unit (the
    // work of a save, not its rollback): calls `send` only while one of them runs, and returns
    // its result, or false without calling it once none runs any more, which ends the stop.
    using Guard = std::function<bool(const std::function<bool()> &send)>;
    // UntilAnswered: as described above. Once: one try, for a unit that stops its own statement
    // from its own thread (a stream it leaves), which cannot wait for itself.
    enum class Persistence { UntilAnswered, Once };

    std::shared_ptr<const SessionRoute> route;
    std::shared_ptr<StatementUnits> units;
    quint64 unit = 0;
    quint64 read = 0;
    Guard guard;
    std::shared_ptr<StopReach> reach; // may be null
    Persistence persistence = Persistence::UntilAnswered;

    // True when a kill reached the server.
    bool operator()() const;

private:
    bool aimed() const;
};
