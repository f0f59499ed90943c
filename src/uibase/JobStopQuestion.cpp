#include "JobStopQuestion.h"

#include "UserPrompts.h"

#include "JobHandle.h"

#include <QWidget>

using namespace Qt::StringLiterals;

JobStopQuestion::JobStopQuestion(QWidget *window, QWidget *boxParent, std::function<void()> stop)
    : QObject(window)
    , m_boxParent(boxParent)
    , m_stop(std::move(stop))
{}

void JobStopQuestion::ask(JobHandle *job)
{
    if (m_asking || !job || !job->isRunning())
        return;
    m_asking = true;
    // Asked from the event loop, not from inside the key or close event: the box runs an event
    // loop of its own, in which the job may end and a window that deletes itself then goes, and
    // Qt's handling of the event must not find its widget gone when it returns.
    QMetaObject::invokeMethod(
        this, [this, job = QPointer<JobHandle>(job)] { askNow(job); }, Qt::QueuedConnection);
}

void JobStopQuestion::askNow(const QPointer<JobHandle> &job)
{
    if (!job || !job->isRunning()) {
        m_asking = false;
        return;
    }
    const QPointer<JobStopQuestion> self(this);
    const QMessageBox::StandardButton answer = UserPrompts::instance().warningQuestion(
        m_boxParent, u"Stop Job"_s, u"%1 is still running.\n\nStop it?"_s.arg(job->title()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!self)
        return;
    m_asking = false;
    if (answer == QMessageBox::Yes && job && job->isRunning())
        m_stop();
}
