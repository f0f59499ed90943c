#pragma once

#include "SessionRoute.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct st_mysql;

// A connection of the program's own to the server of a session it stops or looks at from outside
// (StatementKiller, StatementWatch), with the session's login and on its route. A server that
// stops answering holds each call no longer than a connect may take. Used by one thread at a
// time, which has initialised the client library (MysqlSupport::ThreadGuard).
class SideConnection final
{
public:
    // What a session is doing, as the server lists it.
    enum class Activity {
        Idle,     // no statement: the text has not come, waits unread, or its statement has ended
        Running,  // a statement that no kill has reached
        Stopping, // a statement that a kill reached, or the server would not show the session
        Unseen,   // the server gave no answer
    };

    SideConnection() = default;
    ~SideConnection();
    SideConnection(const SideConnection &) = delete;
    SideConnection &operator=(const SideConnection &) = delete;

    // Open, to the server `session` is on.
    bool reaches(const SessionRoute::Session &session) const;
    bool open(const SessionRoute::Session &session);
    void close();

    // KILL QUERY: true when the server answered, also with an error of its own (a session that
    // has gone is unknown to it).
    bool kill(qulonglong sessionId);
    Activity activity(qulonglong sessionId);
    // The session's state as the server lists it, such as "Waiting for table metadata lock"
    // (empty while it lists none); nothing when the server gave no answer or lists no such
    // session.
    std::optional<QString> state(qulonglong sessionId);

private:
    bool query(const QByteArray &sql);
    // The client library's own errors are those of the link: the server's are below them.
    bool serverAnswered() const;

    st_mysql *m_handle = nullptr;
    QByteArray m_host;
    unsigned int m_port = 0;
    QString m_user;
};
