#pragma once

#include <QList>
#include <QString>

#include <functional>

class ConnectionSessions;
class TabArea;
class QWidget;
struct SessionTicket;

// Dropping tables (TableDrop) on the connection of a session, whose bridge is looked up afresh
// after each question. The tables' data and design tabs come along: the drop is refused while a
// save in one of them runs, or while a query tab's transaction holds the session (before any
// question either way), their unsaved work is asked about once the user has confirmed the
// drop (so that a drop the user calls off asks nothing), and the tabs of the tables dropped
// close once the drop has succeeded.
class SessionTableDrop final
{
public:
    SessionTableDrop(QWidget *dialogParent, const ConnectionSessions &sessions, TabArea &tabs);

    // Returns at once; `done` runs once the drops are over.
    void dropTables(const QString &db, const QList<QString> &tables, const SessionTicket &session,
                    std::function<void()> done) const;

private:
    QWidget *m_dialogParent;
    const ConnectionSessions &m_sessions;
    TabArea &m_tabs;
};
