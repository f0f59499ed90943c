#include "StatementKiller.h"

#include "MysqlSupport.h"
#include "SessionRoute.h"
#include "SideConnection.h"
#include "StatementUnits.h"
#include "StopReach.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace MysqlSupport;

namespace {

using namespace std::chrono_literals;

// How soon a stop looks again at a session whose text the server has not answered, and how long
// it waits at most while the statement runs: a statement slow to end after a kill is not stopped
// any sooner by many more.
constexpr std::chrono::milliseconds kLookAgainAfter = 10ms;
constexpr std::chrono::milliseconds kLongestLookAgainAfter = 320ms;
// How soon a stop tries again a server that gave no answer (each try waits as long as a connect
// may take), and looks again at a connection that is opening its session anew.
constexpr std::chrono::milliseconds kTryAgainAfter = 1000ms;
constexpr std::chrono::milliseconds kReopenLookAgainAfter = 50ms;

} // namespace

bool StatementKiller::aimed() const
{
    return units &&
           (read != 0 ? units->isReadRunning(read) : unit != 0 && units->running() == unit);
}

bool StatementKiller::operator()() const
{
    if (!route || !aimed())
        return false;
    initLibraryOnce();
    ThreadGuard threadGuard;
    SideConnection side;
    const bool once = persistence == Persistence::Once;
    // The unit's statement the stop is aimed at: the one it runs when the first kill goes.
    quint64 statement = read;
    enum class Try { Over, Unanswered, Reached };
    const auto tryKill = [&](qulonglong sessionId) {
        bool sent = false;
        bool answered = false;
        const auto send = [&] {
            if (read == 0 && statement != 0 && units->statement() != statement)
                return false; // the unit has gone on past the statement: it is over
            sent = true;
            if (statement == 0)
                statement = units->statement();
            answered = side.kill(sessionId);
            return answered;
        };
        const auto sendWhileAimed = [&] {
            return read != 0 ? units->sendWhileReadRuns(read, send)
                             : units->sendWhileRunning(unit, send);
        };
        if (guard)
            guard(sendWhileAimed);
        else
            sendWhileAimed();
        if (!sent)
            return Try::Over;
        return answered ? Try::Reached : Try::Unanswered;
    };
    const auto unanswered = [&] {
        side.close();
        if (reach)
            reach->noteUnanswered();
    };

    bool reachedServer = false;
    qulonglong killed = 0; // the session a kill reached while it ran the statement
    std::chrono::milliseconds wait = kLookAgainAfter;
    while (aimed() && !route->hasEnded()) {
        const SessionRoute::Session session = route->now();
        if (session.id == 0) {
            // The connection is opening its session (anew): the statement goes there, if at all.
            if (once)
                break;
            std::this_thread::sleep_for(kReopenLookAgainAfter);
            continue;
        }
        if (!side.reaches(session) && !side.open(session)) {
            unanswered();
            if (once)
                break;
            std::this_thread::sleep_for(kTryAgainAfter);
            continue;
        }
        if (killed != session.id) {
            const Try tried = tryKill(session.id);
            if (tried == Try::Over)
                break;
            if (tried == Try::Unanswered) {
                unanswered();
                if (once)
                    break;
                std::this_thread::sleep_for(kTryAgainAfter);
                continue;
            }
            reachedServer = true;
            if (reach)
                reach->noteReached();
            killed = session.id;
            if (once || read != 0)
                break;
            wait = kLookAgainAfter;
            continue;
        }
        // The server's answer to the statement tells whether the kill stopped it or came after
        // its end; until it comes the server may not have begun the statement, and the kill was
        // dropped.
        if (!units->awaitsAnswer(unit, statement))
            break;
        std::this_thread::sleep_for(wait);
        switch (side.activity(session.id)) {
        case SideConnection::Activity::Idle:
            wait = kLookAgainAfter;
            break;
        case SideConnection::Activity::Running:
            killed = 0; // goes again
            wait = std::min(wait * 2, kLongestLookAgainAfter);
            break;
        case SideConnection::Activity::Stopping:
            wait = std::min(wait * 2, kLongestLookAgainAfter);
            break;
        case SideConnection::Activity::Unseen:
            unanswered();
            break;
        }
    }
    // A look at the session that went unanswered after a kill had reached it leaves no "waits
    // for the server" behind once the stop is over.
    if (reach && reachedServer)
        reach->noteReached();
    return reachedServer;
}
