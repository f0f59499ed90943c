/*
 * Each call either forwards to the bridge's *Locked methods or reads the bridge's members
 * directly. This works because runExclusiveSync builds the session only while an ExclusiveScope
 * holds the connection. Beyond forwarding, the session makes texts run as one statement and posts
 * announcements to the bridge's thread. It also keeps track of the user's text: the session it
 * went to, the one before that, and the tab whose transaction may be open.
 */
#include "BridgeSession.h"

#include "MysqlSupport.h"
#include "SqlTextHelpers.h"

QueryResult BridgeSession::query(const QString &sql)
{
    return m_bridge->nativeQueryLocked(sql);
}

QueryResult BridgeSession::queryAlone(const QString &sql)
{
    // The server ends a statement only at a ";": without one the text is one statement.
    const bool several = m_bridge->m_multiStatements;
    // A text without ";", or any text while the option is already off, goes straight through; for
    // example, "SELECT 1" runs as query() would run it.
    if (!several || !sql.contains(u';'))
        return query(sql);
    // If turning the option off fails, the text is not sent, and the error of that switch becomes
    // the query's error.
    if (const StatusResult single = m_bridge->setMultiStatementsLocked(false); !single.ok()) {
        QueryResult refused;
        refused.error = single.error;
        return refused;
    }
    QueryResult result = query(sql);
    // Should the option not come back, texts of several statements fail until it does: a
    // failure the user sees, never a statement run that was not meant to.
    static_cast<void>(m_bridge->setMultiStatementsLocked(true));
    return result;
}

StatusResult BridgeSession::script(const QString &sql)
{
    return m_bridge->scriptLocked(sql, false);
}

ScalarResult BridgeSession::scalar(const QString &sql)
{
    return m_bridge->scalarLocked(sql);
}

StatusResult BridgeSession::update(const QString &sql, const QList<QVariant> &params)
{
    return m_bridge->updateLocked(sql, params);
}

RowCountResult BridgeSession::stream(const QString &sql, const BridgeStream::HeaderCallback &header,
                                     const BridgeStream::RowCallback &row)
{
    return m_bridge->streamLocked(sql, header, row);
}

RowCountResult BridgeSession::rawStream(const QString &sql,
                                        const BridgeStream::RawHeaderCallback &header,
                                        const BridgeStream::RawRowCallback &row)
{
    return m_bridge->rawStreamLocked(sql, header, row);
}

void BridgeSession::announce(const QList<QString> &statements)
{
    // Queued on the bridge's own thread, as each query() posts it; dropped by Qt if the bridge
    // is gone by then.
    DatabaseBridge *bridge = m_bridge;
    QMetaObject::invokeMethod(
        bridge,
        [bridge, statements] {
            for (const QString &sql : statements)
                emit bridge->queryExecuted(sql);
        },
        Qt::QueuedConnection);
}

StatusResult BridgeSession::startTransaction()
{
    return m_bridge->startTransactionLocked();
}

StatusResult BridgeSession::commit()
{
    return m_bridge->endTransactionLocked(true);
}

StatusResult BridgeSession::rollback()
{
    return m_bridge->endTransactionLocked(false);
}

StatusResult BridgeSession::checkConnection()
{
    StatusResult result;
    // openForUnitLocked writes any failure into result.error; its return value is not needed,
    // because an empty error already means ok().
    static_cast<void>(m_bridge->openForUnitLocked(result.error));
    return result;
}

SqlQuoting BridgeSession::reportedQuoting() const
{
    // Without a handle there is no reported state, so a default SqlQuoting is returned.
    return m_bridge->mysqlHandle ? MysqlSupport::sessionState(m_bridge->mysqlHandle).quoting
                                 : SqlQuoting();
}

bool BridgeSession::connectionLost() const
{
    // Both conditions are required: a connection closed on purpose also has no handle, but the
    // bridge has not flagged it as lost.
    return !m_bridge->mysqlHandle && m_bridge->m_connectionLost.load();
}

StatusResult BridgeSession::useDatabase(const QString &database)
{
    if (m_bridge->sessionInDatabaseLocked(database))
        return {};
    // The answer of SELECT DATABASE() is not used; if that statement fails, its error is returned
    // and no USE is sent.
    if (const ScalarResult current = scalar(QStringLiteral("SELECT DATABASE()")); !current.ok())
        return {current.error, 0};
    const QueryResult used = query(QStringLiteral("USE ") + quoteName(database));
    // Only the error is carried over; the affected-row count stays 0.
    return {used.error, 0};
}

void BridgeSession::sendThrough(std::shared_ptr<StatementGate> gate)
{
    // The gate is stored on the bridge for the running unit, and a later call replaces it.
    m_bridge->m_unitGate = std::move(gate);
}

bool BridgeSession::withdrawn() const
{
    return m_bridge->m_unitWithdrawn;
}

quint64 BridgeSession::unit() const
{
    return m_bridge->m_units->running();
}

quint64 BridgeSession::sessionNumber() const
{
    return m_bridge->m_sessionNumber;
}

void BridgeSession::keepToSession()
{
    m_bridge->m_unitSession = m_bridge->m_sessionNumber;
}

quint64 BridgeSession::noteUserText()
{
    // This is the session the unit is kept to. When it is newer than the last session that
    // received user text, the older one moves to m_earlierUserTextSession. For example, text in
    // session 3 and then in session 5 leaves 3 as earlier and 5 as current; a repeated call in
    // session 5 changes nothing.
    const quint64 session = m_bridge->m_unitSession;
    if (session > m_bridge->m_userTextSession) {
        m_bridge->m_earlierUserTextSession = m_bridge->m_userTextSession;
        m_bridge->m_userTextSession = session;
    }
    // holdsUserText compares with the connection's current session number, so this store happens
    // only while the unit's session is still the one the connection holds.
    if (holdsUserText())
        m_bridge->m_sessionHoldingUserText.store(session);
    // The transaction state is noted only while the connection is open on that same session; a
    // unit kept to a session that has since been replaced notes nothing.
    if (m_bridge->mysqlHandle && session == m_bridge->m_sessionNumber)
        m_bridge->m_userTransaction.noteTabText(m_bridge->m_unitTab,
                                                m_bridge->inTransactionLocked());
    return session;
}

void BridgeSession::sendForTab(const QString &tab)
{
    // Both fields are set together, and the tab name is what refusals of program work quote.
    m_bridge->m_unitForTab = true;
    m_bridge->m_unitTab = tab;
}

StatusResult BridgeSession::programMayWrite() const
{
    return {m_bridge->userTransactionRefusalLocked()};
}

quint64 BridgeSession::endedUserTextSession() const
{
    // For example, if user text went to session 4 and then to session 6 while the connection holds
    // 6, the answer is 4; once the connection moves to 7, the answer is 6.
    return holdsUserText() ? m_bridge->m_earlierUserTextSession : m_bridge->m_userTextSession;
}

EndedUserTransaction BridgeSession::endedUserTransaction() const
{
    return m_bridge->m_endedUserTransaction;
}

bool BridgeSession::holdsUserText() const
{
    // 0 means no user text has been sent yet, so a connection that is also at session 0 does not
    // count as holding it.
    return m_bridge->m_userTextSession != 0 &&
           m_bridge->m_userTextSession == m_bridge->m_sessionNumber;
}
