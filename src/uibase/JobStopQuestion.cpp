#include "JobStopQuestion.h"

#include "QuestionText.h"
#include "UserPrompts.h"

#include "JobHandle.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"Stop Job"_s;
// How much of a statement the box names: its start tells which one it is.
constexpr qsizetype kStatementShown = 200;

QString abandonQuestion(const QString &job, bool waitsForServer)
{
    const QString state =
        waitsForServer ? u"the server does not answer"_s : u"it has not ended yet"_s;
    return u"%1 is being cancelled, but %2.\n\nEnd it now by closing its connection? The server "
           "may still finish what it was running on its own."_s.arg(job, state);
}

// A statement on one line, cut after its start when it is long (a batch of rows).
QString shortStatement(const QString &statement)
{
    const QString line = statement.simplified();
    if (line.size() <= kStatementShown)
        return line;
    qsizetype end = kStatementShown;
    if (line.at(end - 1).isHighSurrogate())
        --end;
    return line.left(end) + u"..."_s;
}

QString abandonedText(const QString &job, const QStringList &unanswered)
{
    const QString ended = u"%1 was cancelled by closing its connection."_s.arg(job);
    if (unanswered.isEmpty())
        return ended;
    QStringList shown;
    for (const QString &statement : unanswered)
        shown.append(shortStatement(statement));
    return ended + u" The server may still finish on its own what it was running:\n\n"_s +
           shown.join(u"\n\n"_s);
}

} // namespace

JobStopQuestion::JobStopQuestion(QWidget *window, QWidget *boxParent, std::function<void()> stop)
    : QObject(window)
    , m_window(window)
    , m_boxParent(boxParent)
    , m_stop(std::move(stop))
{}

QString JobStopQuestion::cancellingText(bool waitsForServer)
{
    return waitsForServer ? u"Cancelling... The server does not answer; the stop keeps trying."_s
                          : u"Cancelling... The server answers again."_s;
}

void JobStopQuestion::follow(JobHandle *job, Say say)
{
    connect(job, &JobHandle::stopWaitsForServerChanged, this,
            [job, say = std::move(say)](bool waits) {
                if (job->isRunning())
                    say(cancellingText(waits));
            });
}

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
    if (job->isCancelling())
        askToAbandon(job);
    else
        askToStop(job);
}

void JobStopQuestion::askToStop(JobHandle *job)
{
    const QPointer<JobStopQuestion> self(this);
    const QPointer<JobHandle> watched(job);
    const QMessageBox::StandardButton answer = UserPrompts::instance().warningQuestion(
        m_boxParent, kTitle, u"%1 is still running.\n\nStop it?"_s.arg(job->title()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!self)
        return;
    m_asking = false;
    if (answer == QMessageBox::Yes && watched && watched->isRunning())
        m_stop();
}

// The question follows the job while it is open: it says whether the server answers, and the
// job's end withdraws it.
void JobStopQuestion::askToAbandon(JobHandle *job)
{
    const QPointer<JobStopQuestion> self(this);
    const QPointer<JobHandle> watched(job);
    const QString title = job->title();
    QuestionText question(abandonQuestion(title, job->stopWaitsForServer()));
    connect(job, &JobHandle::stopWaitsForServerChanged, &question,
            [&question, title](bool waits) { question.setText(abandonQuestion(title, waits)); });
    connect(job, &JobHandle::finished, &question, &QuestionText::withdraw);
    const QMessageBox::StandardButton answer = UserPrompts::instance().followingWarningQuestion(
        m_boxParent, kTitle, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!self)
        return;
    m_asking = false;
    if (answer != QMessageBox::Yes || !watched || !watched->isRunning())
        return;
    // Its statements fail at once, whatever the server does: the job ends soon after.
    m_unanswered = watched->abandonConnections();
    connect(watched, &JobHandle::finished, this, [this, title] { closeWindow(title); });
}

// After the window's own report of the job's end: the window goes, as its close was asked to,
// and the box shows over what it leaves.
void JobStopQuestion::closeWindow(const QString &title)
{
    QWidget *owner = m_window ? m_window->parentWidget() : nullptr;
    if (m_window && m_window->isVisible())
        m_window->close();
    UserPrompts::instance().warning(owner, title, abandonedText(title, m_unanswered));
}
