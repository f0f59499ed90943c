#pragma once

#include <QList>
#include <QString>

#include <functional>

class ConnectionSessions;
class QWidget;
struct SessionTicket;

// Dropping tables (TableDrop) on the connection of a session, whose bridge is looked up afresh
// after each question.
class SessionTableDrop final
{
public:
    SessionTableDrop(QWidget *dialogParent, const ConnectionSessions &sessions);

    // Returns at once; `done` runs once the drops are over.
    void dropTables(const QString &db, const QList<QString> &tables, const SessionTicket &session,
                    std::function<void()> done) const;

private:
    QWidget *m_dialogParent;
    const ConnectionSessions &m_sessions;
};
