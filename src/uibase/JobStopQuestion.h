#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class JobHandle;
class QWidget;

// What Escape and the close control of a window ask before they stop the window's running long
// job (a dump, a restore, an export...): "Stop Job", Yes or No, No by default. The window's own
// Cancel button stops the job without asking: it says what it does, Escape and the close control
// do not. A child of the window.
class JobStopQuestion final : public QObject
{
    Q_OBJECT

public:
    // `stop` is what Yes does: what the window's own Cancel button does. The box shows over
    // `boxParent`: the window, or its parent for a window that deletes itself once its job has
    // ended, which may be while the box is open (a box goes with its parent).
    JobStopQuestion(QWidget *window, QWidget *boxParent, std::function<void()> stop);

    // Escape or the close control while `job` runs: asks whether to stop it, and stops it on Yes
    // unless it has ended meanwhile. Asks nothing while the question is open or about to be.
    void ask(JobHandle *job);

private:
    void askNow(const QPointer<JobHandle> &job);

    QPointer<QWidget> m_boxParent;
    std::function<void()> m_stop;
    bool m_asking = false;
};
