/*
 * Each accessor takes the one mutex, so a reader on another thread sees id, info, host and port as
 * one snapshot.
 */
#include "SessionRoute.h"

#include <QMutexLocker>

void SessionRoute::open(qulonglong id, const ConnectionInfo &info, const QByteArray &host,
                        unsigned int port)
{
    const QMutexLocker locker(&m_mutex);
    m_session = {id, info, host, port};
}

void SessionRoute::close()
{
    const QMutexLocker locker(&m_mutex);
    // close only clears the id; end also marks the route ended, and open never clears that mark.
    m_session.id = 0;
}

void SessionRoute::end()
{
    const QMutexLocker locker(&m_mutex);
    m_session.id = 0;
    m_ended = true;
}

SessionRoute::Session SessionRoute::now() const
{
    const QMutexLocker locker(&m_mutex);
    return m_session;
}

bool SessionRoute::hasEnded() const
{
    const QMutexLocker locker(&m_mutex);
    return m_ended;
}
