#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;
class TabArea;

// Whether the program may quit now. Closing the main window, however it is closed, first asks
// once about the running jobs, which quitting stops, and then about each tab's unsaved work, in
// tab order, with the questions closing that tab asks. Cancel in any of them keeps the window,
// its tabs and its jobs as they were. A design the user saves on the way is saved in the
// background: the questions go on, and the window closes, once that save has succeeded.
class QuitConfirmation final : public QObject
{
    Q_OBJECT

public:
    QuitConfirmation(QWidget *window, TabArea &tabs, QObject *parent = nullptr);

    // For the window's close event: true when the window may close. The running jobs are then
    // cancelled; the program waits for them once its event loop has ended.
    bool confirm();

private:
    bool confirmStoppingJobs();
    bool confirmClosingTabs(const QList<QWidget *> &pages);
    void resumeAfterSave();

    QWidget *m_window;
    TabArea &m_tabs;
    bool m_asking = false;    // a question is open
    bool m_confirmed = false; // set while a close resumed after a save closes the window
    int m_attempt = 0;        // the close that a save's resumption belongs to
    // What the user answered in this attempt: the jobs agreed to stop, the pages answered for.
    QStringList m_jobsToStop;
    QList<QPointer<QWidget>> m_settled;
};
