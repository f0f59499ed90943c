#include "StatementKiller.h"

#include "MysqlSupport.h"
#include "SessionRoute.h"
#include "StatementUnits.h"
#include "StopReach.h"

#include <errmsg.h>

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

// What a session is doing, as the server lists it.
enum class SessionActivity {
    Idle,     // no statement: the text has not come, waits unread, or its statement has ended
    Running,  // a statement that no kill has reached
    Stopping, // a statement that a kill reached, or the server would not show the session
    Unseen,   // the server gave no answer
};

// The stop's own connection to the server of the session it stops.
class SideConnection final
{
public:
    SideConnection() = default;
    ~SideConnection() { close(); }
    SideConnection(const SideConnection &) = delete;
    SideConnection &operator=(const SideConnection &) = delete;

    // Open, to the server `session` is on.
    bool reaches(const SessionRoute::Session &session) const
    {
        return m_handle && m_host == session.host && m_port == session.port &&
               m_user == session.info.username;
    }

    bool open(const SessionRoute::Session &session)
    {
        close();
        m_handle = mysql_init(nullptr);
        if (!m_handle)
            return false;
        setClientOptions(m_handle);
        // A server that stops answering holds each try no longer than a connect may take.
        const unsigned int timeout = connectTimeoutSeconds();
        mysql_options(m_handle, MYSQL_OPT_READ_TIMEOUT, &timeout);
        mysql_options(m_handle, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
        const QByteArray user = session.info.username.toUtf8();
        const QByteArray password = session.info.password.toUtf8();
        if (!mysql_real_connect(m_handle, session.host.constData(), user.constData(),
                                password.constData(), nullptr, session.port, nullptr, 0)) {
            close();
            return false;
        }
        m_host = session.host;
        m_port = session.port;
        m_user = session.info.username;
        return true;
    }

    void close()
    {
        if (m_handle)
            mysql_close(m_handle);
        m_handle = nullptr;
    }

    // True when the server answered, also with an error of its own: a session that has gone is
    // unknown to it.
    bool kill(qulonglong sessionId)
    {
        const QByteArray sql = "KILL QUERY " + QByteArray::number(sessionId);
        return mysql_real_query(m_handle, sql.constData(),
                                static_cast<unsigned long>(sql.size())) == 0 ||
               serverAnswered();
    }

    SessionActivity activity(qulonglong sessionId)
    {
        const QByteArray sql =
            "SELECT COMMAND, INFO IS NULL FROM information_schema.PROCESSLIST WHERE ID = " +
            QByteArray::number(sessionId);
        if (mysql_real_query(m_handle, sql.constData(), static_cast<unsigned long>(sql.size())) !=
            0)
            return serverAnswered() ? SessionActivity::Stopping : SessionActivity::Unseen;
        MYSQL_RES *res = mysql_store_result(m_handle);
        if (!res)
            return serverAnswered() ? SessionActivity::Stopping : SessionActivity::Unseen;
        SessionActivity activity = SessionActivity::Stopping;
        if (const MYSQL_ROW row = mysql_fetch_row(res); row && row[0] && row[1]) {
            // A session that a KILL QUERY reached shows "Killed" until its next statement begins,
            // also when the kill found it idle and was dropped: only a statement tells it is idle.
            if (qstrcmp(row[1], "1") == 0)
                activity = SessionActivity::Idle;
            else if (qstrcmp(row[0], "Killed") != 0)
                activity = SessionActivity::Running;
        }
        mysql_free_result(res);
        return activity;
    }

private:
    // The client library's own errors are those of the link: the server's are below them.
    bool serverAnswered() const { return mysql_errno(m_handle) < CR_MIN_ERROR; }

    MYSQL *m_handle = nullptr;
    QByteArray m_host;
    unsigned int m_port = 0;
    QString m_user;
};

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
        case SessionActivity::Idle:
            wait = kLookAgainAfter;
            break;
        case SessionActivity::Running:
            killed = 0; // goes again
            wait = std::min(wait * 2, kLongestLookAgainAfter);
            break;
        case SessionActivity::Stopping:
            wait = std::min(wait * 2, kLongestLookAgainAfter);
            break;
        case SessionActivity::Unseen:
            unanswered();
            break;
        }
    }
    return reachedServer;
}
