#pragma once

#include "ConnectionInfo.h"

#include <QByteArray>
#include <QMutex>

// Where a connection's server session is now, for a stop sent from another connection: the
// server's id of the session (KILL QUERY names it) and how another connection reaches that server
// (through the connection's own tunnel where it has one). The connection changes it as it opens
// a session, again after a loss too, and as it closes one; a stop reads it when it sends, so that
// it reaches the session its statement runs in then, whatever happened to the connection before.
// Shared by a bridge and the stops aimed at it, from any thread.
class SessionRoute final
{
public:
    struct Session
    {
        qulonglong id = 0; // 0: no session open now
        ConnectionInfo info;
        QByteArray host;
        unsigned int port = 0;
    };

    void open(qulonglong id, const ConnectionInfo &info, const QByteArray &host, unsigned int port);
    void close();
    // The connection is gone for good (closed as the program ends, or cut off): nothing aimed at
    // it is sent any more.
    void end();

    Session now() const;
    bool hasEnded() const;

private:
    mutable QMutex m_mutex;
    Session m_session;    // guarded by m_mutex
    bool m_ended = false; // guarded by m_mutex
};
