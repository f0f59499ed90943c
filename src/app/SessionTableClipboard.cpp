/*
 * Binds TableClipboard to the window's dialog parent, its status sink and the sessions, so callers
 * pass only a database, tables and a bridge or session.
 */
#include "SessionTableClipboard.h"

#include "ConnectionSessions.h"

#include "TableClipboard.h"

SessionTableClipboard::SessionTableClipboard(QWidget *dialogParent,
                                             const ConnectionSessions &sessions,
                                             StatusSink showStatus)
    : m_dialogParent(dialogParent)
    , m_sessions(sessions)
    , m_showStatus(std::move(showStatus))
{}

void SessionTableClipboard::copyTables(const QString &db, const QList<QString> &tableNames,
                                       DatabaseBridge *bridge) const
{
    TableClipboard::copyTables(m_dialogParent, db, tableNames, bridge, m_showStatus);
}

void SessionTableClipboard::pasteTables(const QString &db, const SessionTicket &session,
                                        std::function<void()> onDone) const
{
    // The paste gets a getter rather than a bridge: each call asks m_sessions again for the bridge
    // of the session, which is captured by value.
    TableClipboard::pasteTables(
        m_dialogParent, db, [this, session] { return m_sessions.currentBridge(session); },
        std::move(onDone), m_showStatus);
}

bool SessionTableClipboard::hasTables() const
{
    return TableClipboard::hasValidClipboardData();
}
