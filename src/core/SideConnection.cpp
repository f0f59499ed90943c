/*
 * Keeps a separate MySQL client connection to the server a session route names, used to send KILL
 * QUERY for that session and to read its row in information_schema.PROCESSLIST. reaches tells
 * whether the open handle already matches the route's host, port and user. serverAnswered
 * separates an error the server sent from a client error such as a lost connection.
 */
#include "SideConnection.h"

#include "MysqlSupport.h"

#include <errmsg.h>

using namespace MysqlSupport;

SideConnection::~SideConnection()
{
    close();
}

bool SideConnection::reaches(const SessionRoute::Session &session) const
{
    return m_handle && m_host == session.host && m_port == session.port &&
           m_user == session.info.username;
}

bool SideConnection::open(const SessionRoute::Session &session)
{
    // Any previous handle is closed first, so a reopen never leaks one.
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
        // On a failed connect the handle is freed and left null, so reaches stays false.
        close();
        return false;
    }
    m_host = session.host;
    m_port = session.port;
    m_user = session.info.username;
    return true;
}

void SideConnection::close()
{
    if (m_handle)
        mysql_close(m_handle);
    m_handle = nullptr;
}

bool SideConnection::kill(qulonglong sessionId)
{
    // A kill the server refused, such as one naming a session that no longer exists, still counts
    // as answered; only a client-side error returns false.
    return query("KILL QUERY " + QByteArray::number(sessionId)) || serverAnswered();
}

SideConnection::Activity SideConnection::activity(qulonglong sessionId)
{
    if (!query("SELECT COMMAND, INFO IS NULL FROM information_schema.PROCESSLIST WHERE ID = " +
               QByteArray::number(sessionId)))
        return serverAnswered() ? Activity::Stopping : Activity::Unseen;
    MYSQL_RES *res = mysql_store_result(m_handle);
    if (!res)
        return serverAnswered() ? Activity::Stopping : Activity::Unseen;
    // Stopping also stands for no row found or a NULL column: then the session is shown neither as
    // idle nor as running.
    Activity activity = Activity::Stopping;
    if (const MYSQL_ROW row = mysql_fetch_row(res); row && row[0] && row[1]) {
        // A session that a KILL QUERY reached shows "Killed" until its next statement begins,
        // also when the kill found it idle and was dropped: only a statement tells it is idle.
        if (qstrcmp(row[1], "1") == 0)
            activity = Activity::Idle;
        else if (qstrcmp(row[0], "Killed") != 0)
            activity = Activity::Running;
    }
    mysql_free_result(res);
    return activity;
}

std::optional<QString> SideConnection::state(qulonglong sessionId)
{
    if (!query("SELECT STATE FROM information_schema.PROCESSLIST WHERE ID = " +
               QByteArray::number(sessionId)))
        return std::nullopt;
    MYSQL_RES *res = mysql_store_result(m_handle);
    if (!res)
        return std::nullopt;
    std::optional<QString> state;
    if (const MYSQL_ROW row = mysql_fetch_row(res))
        state = row[0] ? QString::fromUtf8(row[0]) : QString();
    mysql_free_result(res);
    return state;
}

bool SideConnection::query(const QByteArray &sql)
{
    return mysql_real_query(m_handle, sql.constData(), static_cast<unsigned long>(sql.size())) == 0;
}

bool SideConnection::serverAnswered() const
{
    // Client library errors are numbered from CR_MIN_ERROR up; any lower number came from the
    // server.
    return mysql_errno(m_handle) < CR_MIN_ERROR;
}
