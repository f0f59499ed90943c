#pragma once

#include <QList>
#include <QString>

#include <functional>

class ConnectionSessions;
class DatabaseBridge;
class QWidget;
struct SessionTicket;

// Tables through the clipboard (TableClipboard) for the connections of the tree: a copy reads
// from a bridge, a paste goes onto the connection of a session, whose bridge is looked up afresh
// after each question. Both return at once.
class SessionTableClipboard final
{
public:
    using StatusSink = std::function<void(const QString &message)>;

    // `dialogParent` parents the dialogs and message boxes; `showStatus` shows a status line.
    SessionTableClipboard(QWidget *dialogParent, const ConnectionSessions &sessions,
                          StatusSink showStatus);

    void copyTables(const QString &db, const QList<QString> &tableNames,
                    DatabaseBridge *bridge) const;
    // `onDone` runs once the paste is committed.
    void pasteTables(const QString &db, const SessionTicket &session,
                     std::function<void()> onDone) const;
    // Whether the clipboard holds tables a paste would take.
    bool hasTables() const;

private:
    QWidget *m_dialogParent;
    const ConnectionSessions &m_sessions;
    StatusSink m_showStatus;
};
