#include "SessionTableDrop.h"

#include "ConnectionSessions.h"

#include "TableDrop.h"

SessionTableDrop::SessionTableDrop(QWidget *dialogParent, const ConnectionSessions &sessions)
    : m_dialogParent(dialogParent)
    , m_sessions(sessions)
{}

void SessionTableDrop::dropTables(const QString &db, const QList<QString> &tables,
                                  const SessionTicket &session, std::function<void()> done) const
{
    TableDrop::showDropTableDialog(
        m_dialogParent, db, tables, [this, session] { return m_sessions.currentBridge(session); },
        done);
}
