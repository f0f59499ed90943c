#include "QuitConfirmation.h"

#include "TabArea.h"

#include "JobRunner.h"
#include "UserPrompts.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The jobs one per line in the order they started, a title that runs several times once with
// its count: "Export (2)".
QString jobList(const QStringList &titles)
{
    QStringList distinct;
    for (const QString &title : titles) {
        if (!distinct.contains(title))
            distinct.append(title);
    }
    QStringList lines;
    for (const QString &title : std::as_const(distinct)) {
        const qsizetype count = titles.count(title);
        lines.append(count > 1 ? u"%1 (%2)"_s.arg(title).arg(count) : title);
    }
    return lines.join(u'\n');
}

QString stopJobsQuestion(const QStringList &titles)
{
    const QString lead =
        titles.size() == 1
            ? u"A job is still running; quitting stops it:"_s
            : u"%1 jobs are still running; quitting stops them:"_s.arg(titles.size());
    return lead + u"\n\n"_s + jobList(titles) + u"\n\nQuit anyway?"_s;
}

// True when every title of `running` is one of `agreed`, as many times as it runs.
bool agreedToAll(const QStringList &running, QStringList agreed)
{
    for (const QString &title : running) {
        if (!agreed.removeOne(title))
            return false;
    }
    return true;
}

} // namespace

QuitConfirmation::QuitConfirmation(QWidget *window, TabArea &tabs, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_tabs(tabs)
{}

bool QuitConfirmation::confirm()
{
    if (!m_confirmed) {
        // A second close while a question is open waits for that question's answer.
        if (m_asking)
            return false;
        const QScopedValueRollback asking(m_asking, true);
        ++m_attempt;
        m_jobsToStop.clear();
        m_settled.clear();
        if (!confirmStoppingJobs() || !confirmClosingTabs(m_tabs.pages()))
            return false;
    }
    JobRunner::instance()->cancelAll();
    return true;
}

bool QuitConfirmation::confirmStoppingJobs()
{
    const QStringList running = JobRunner::instance()->runningWorkTitles();
    if (agreedToAll(running, m_jobsToStop))
        return true;
    const QMessageBox::StandardButton answer = UserPrompts::instance().warningQuestion(
        m_window, u"Running Jobs"_s, stopJobsQuestion(running), QMessageBox::Yes | QMessageBox::No,
        QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    m_jobsToStop = running;
    return true;
}

bool QuitConfirmation::confirmClosingTabs(const QList<QWidget *> &pages)
{
    const QPointer<QuitConfirmation> self(this);
    const int attempt = m_attempt;
    return m_tabs.confirmClosing(pages, [self, attempt](const QList<QWidget *> &settled) {
        // A close started since then asks for itself.
        if (!self || attempt != self->m_attempt)
            return;
        for (QWidget *page : settled)
            self->m_settled.append(page);
        self->resumeAfterSave();
    });
}

void QuitConfirmation::resumeAfterSave()
{
    if (m_asking)
        return;
    // Tabs opened while the design was saved are asked about too, and so are jobs started then.
    QList<QWidget *> open;
    for (QWidget *page : m_tabs.pages()) {
        if (!m_settled.contains(page))
            open.append(page);
    }
    {
        const QScopedValueRollback asking(m_asking, true);
        if (!confirmStoppingJobs() || !confirmClosingTabs(open))
            return;
    }
    const QScopedValueRollback confirmed(m_confirmed, true);
    m_window->close();
}
