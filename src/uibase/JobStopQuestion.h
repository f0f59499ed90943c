#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class JobHandle;
class QWidget;

// What Escape and the close control of a window ask before they stop the window's running long
// job (a dump, a restore, an export...): "Stop Job", Yes or No, No by default. The window's own
// Cancel button stops the job without asking: it says what it does, Escape and the close control
// do not.
//
// A cancel ends a job once the server has stopped its statement. While the server does not
// answer the cancel, the window says so (follow), and the stop goes on trying. Escape and the
// close control then ask whether to end the job at once by closing its connection; Yes does that,
// and once the job has ended the window closes and a box names what the server may still finish
// on its own. A child of the window.
class JobStopQuestion final : public QObject
{
    Q_OBJECT

public:
    using Say = std::function<void(const QString &text)>;

    // `stop` is what Yes does: what the window's own Cancel button does. The box shows over
    // `boxParent`: the window, or its parent for a window that deletes itself once its job has
    // ended, which may be while the box is open (a box goes with its parent).
    JobStopQuestion(QWidget *window, QWidget *boxParent, std::function<void()> stop);

    // What a window says while its job is being cancelled: "Cancelling...", and whether the
    // server answers the stop.
    static QString cancellingText(bool waitsForServer);

    // Follows the cancel of the window's `job`: `say` gets cancellingText each time the server
    // stops or starts again answering it while the job runs.
    void follow(JobHandle *job, Say say);

    // Escape or the close control while `job` runs: asks whether to stop it, and stops it on Yes
    // unless it has ended meanwhile; once it is being cancelled, asks whether to end it by
    // closing its connection instead. Asks nothing while the question is open or about to be.
    void ask(JobHandle *job);

private:
    void askNow(const QPointer<JobHandle> &job);
    void askToStop(JobHandle *job);
    void askToAbandon(JobHandle *job);
    void closeWindow(const QString &title);

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_boxParent;
    std::function<void()> m_stop;
    bool m_asking = false;
    QStringList m_unanswered; // what the server had not answered when the job was ended
};
