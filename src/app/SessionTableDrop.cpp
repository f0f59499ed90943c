/*
 * Runs a table drop in order: first the refusals that need no question, then TableDrop's dialog
 * with three callbacks, which are a bridge getter, a check after the user confirms and an end
 * after the drop.
 */
#include "SessionTableDrop.h"

#include "ConnectionSessions.h"
#include "RefusedBeforeAsking.h"
#include "TabArea.h"

#include "TableDrop.h"

using namespace Qt::StringLiterals;

SessionTableDrop::SessionTableDrop(QWidget *dialogParent, const ConnectionSessions &sessions,
                                   TabArea &tabs)
    : m_dialogParent(dialogParent)
    , m_sessions(sessions)
    , m_tabs(tabs)
{}

void SessionTableDrop::dropTables(const QString &db, const QList<QString> &tables,
                                  const SessionTicket &session, std::function<void()> done) const
{
    // Nothing to confirm while the drop could not go on.
    if (m_tabs.refuseWhileSaving(m_tabs.tableTabsOf(session.item, db, tables)) ||
        refusedBeforeAsking(m_sessions.currentBridge(session), m_dialogParent, u"Error"_s,
                            tables.size() == 1 ? u"Failed to drop table: "_s
                                               : u"Failed to drop tables: "_s))
        return;
    // The second callback runs once the user has confirmed. It fails for a session that is no
    // longer current, and otherwise asks about the unsaved work of the tables' tabs.
    TableDrop::showDropTableDialog(
        m_dialogParent, db, tables, [this, session] { return m_sessions.currentBridge(session); },
        [this, session, db, tables] {
            return m_sessions.isCurrent(session) &&
                   m_tabs.confirmClosing(m_tabs.tableTabsOf(session.item, db, tables));
        },
        [this, session, db, done](const QList<QString> &dropped) {
            // A closed connection took its tabs along, and its item may be gone.
            if (m_sessions.isCurrent(session))
                m_tabs.closeWithoutAsking(m_tabs.tableTabsOf(session.item, db, dropped));
            // `done` may be empty; when it is given, it runs whether or not the session is still
            // current.
            if (done)
                done();
        });
}
