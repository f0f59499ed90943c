#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class ConnectionSessions;
class QueryWidget;
class QWidget;
class TabArea;

// Whether the program may quit now. Closing the main window, however it is closed, first asks
// once about the running work, which quitting stops: the jobs, and the query tabs whose
// statement still runs. Then it asks about each tab's unsaved work, in tab order, with the
// questions closing that tab asks. Cancel in any of them keeps the window, its tabs, their
// statements and the jobs as they were. A tab whose save runs (or a design the user saves on the
// way) is not asked about: the close waits for the save with the window shown, and the questions
// go on, and the window closes, once that save has succeeded; a failed or stopped save keeps the
// window, and says so. The query tabs' statements the user agreed to stop are stopped as soon as
// the close waits.
class QuitConfirmation final : public QObject
{
    Q_OBJECT

public:
    QuitConfirmation(QWidget *window, TabArea &tabs, ConnectionSessions &sessions,
                     QObject *parent = nullptr);
    ~QuitConfirmation() override;

    // For the window's close event: true when the window may close. The running work is then
    // stopped, and so is every read the connections still run, which loses nothing; writes go
    // on. The program waits for all of it once its event loop has ended, for a few seconds
    // (QuitDeadline).
    bool confirm();

private:
    bool confirmStoppingWork();
    bool confirmClosingTabs(const QList<QWidget *> &pages);
    void resumeAfterSave();
    QList<QueryWidget *> runningQueries() const;
    void stopWork();

    QWidget *m_window;
    TabArea &m_tabs;
    ConnectionSessions &m_sessions;
    bool m_asking = false;    // a question is open
    bool m_confirmed = false; // set while a close resumed after a save closes the window
    bool m_waiting = false;   // the close waits for a save
    int m_attempt = 0;        // the close that a save's resumption belongs to
    // What the user answered in this attempt: the jobs and query tabs agreed to stop, the pages
    // answered for.
    QStringList m_jobsToStop;
    QList<QPointer<QueryWidget>> m_queriesToStop;
    QList<QPointer<QWidget>> m_settled;
    // The connect timeout from before the window went (see stopWork).
    std::optional<unsigned int> m_connectTimeout;
};
