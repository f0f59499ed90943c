#include "QuitConfirmation.h"

#include "ConnectionSessions.h"
#include "StopWorkQuestion.h"
#include "TabArea.h"
#include "UnsavedWork.h"

#include "DatabaseBridge.h"
#include "JobRunner.h"
#include "QueryWidget.h"
#include "QuestionText.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QWidget>

#include <algorithm>

namespace {

// How long a kill sent as the program quits may take to reach its server.
constexpr unsigned int quitConnectSeconds = 3;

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

QuitConfirmation::QuitConfirmation(QWidget *window, TabArea &tabs, ConnectionSessions &sessions,
                                   QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_tabs(tabs)
    , m_sessions(sessions)
{}

// The window has gone with its connections and their kills: connects take their time again.
QuitConfirmation::~QuitConfirmation()
{
    if (m_connectTimeout)
        DatabaseBridge::setConnectTimeout(*m_connectTimeout);
}

bool QuitConfirmation::confirm()
{
    // From the first question on, nothing more of the tabs' work is sent until the answers are
    // in; what the user agreed to stop is withdrawn before the hold goes.
    const TabArea::WorkHold hold = m_tabs.holdWork(m_tabs.pages());
    if (!m_confirmed) {
        // A second close while a question is open waits for that question's answer.
        if (m_asking)
            return false;
        // A close that waits for a save goes on by itself once the save has succeeded; the
        // status bar says so meanwhile.
        if (m_waiting)
            return false;
        const QScopedValueRollback asking(m_asking, true);
        ++m_attempt;
        m_jobsToStop.clear();
        m_queriesToStop.clear();
        m_settled.clear();
        if (!confirmStoppingWork() || !confirmClosingTabs(m_tabs.pages()))
            return false;
    }
    stopWork();
    return true;
}

bool QuitConfirmation::confirmStoppingWork()
{
    const QStringList jobs = JobRunner::instance()->runningWorkTitles();
    const QList<QueryWidget *> queries = runningQueries();
    const bool queriesAgreed = std::all_of(queries.cbegin(), queries.cend(), [this](auto *query) {
        return m_queriesToStop.contains(query);
    });
    if (agreedToAll(jobs, m_jobsToStop) && queriesAgreed)
        return true;
    const auto titles = [this](const QStringList &jobTitles, const QList<QueryWidget *> &named) {
        QStringList titles = jobTitles;
        for (QueryWidget *query : named)
            titles.append(withoutUnsavedMark(m_tabs.title(query)));
        return titles;
    };
    // The question follows the query tabs' statements while it is open: one that ends meanwhile
    // is named no more.
    QuestionText question(stopWorkQuestion(titles(jobs, queries), StopWorkAction::quitting()));
    for (QueryWidget *query : queries) {
        connect(query, &QueryWidget::statementRunningChanged, &question, [&] {
            const QStringList still =
                titles(JobRunner::instance()->runningWorkTitles(), runningQueries());
            if (still.isEmpty())
                question.withdraw();
            else
                question.setText(stopWorkQuestion(still, StopWorkAction::quitting()));
        });
    }
    switch (askBeforeStoppingWork(m_window, question)) {
    case StopWorkAnswer::Keep:
        return false;
    case StopWorkAnswer::NothingRuns:
        return true;
    case StopWorkAnswer::Stop:
        break;
    }
    m_jobsToStop = jobs;
    m_queriesToStop = QList<QPointer<QueryWidget>>(queries.cbegin(), queries.cend());
    return true;
}

// The query tabs whose statement runs, in tab order.
QList<QueryWidget *> QuitConfirmation::runningQueries() const
{
    QList<QueryWidget *> running;
    for (QWidget *page : m_tabs.pages()) {
        auto *query = qobject_cast<QueryWidget *>(page);
        if (query && query->isStatementRunning())
            running.append(query);
    }
    return running;
}

// What the user agreed to stop, each as its own Cancel or Stop does, and then the reads. Every
// tab goes with the window: what waits for a connection is withheld before anything running is
// ended, since ending one tab's statement or count frees the connection for another's. The kills
// connect to the servers: one that a server does not take within a few seconds is given up,
// so that the program does not outlive its window waiting for it.
void QuitConfirmation::stopWork()
{
    if (!m_connectTimeout) {
        m_connectTimeout = DatabaseBridge::connectTimeout();
        DatabaseBridge::setConnectTimeout(std::min(*m_connectTimeout, quitConnectSeconds));
    }
    JobRunner::instance()->cancelAll();
    for (QWidget *page : m_tabs.pages()) {
        if (auto *query = qobject_cast<QueryWidget *>(page))
            query->withholdWork();
    }
    for (const QPointer<QueryWidget> &query : std::as_const(m_queriesToStop)) {
        if (query)
            query->stopStatement();
    }
    m_sessions.stopReadsAndConnects();
}

bool QuitConfirmation::confirmClosingTabs(const QList<QWidget *> &pages)
{
    const QPointer<QuitConfirmation> self(this);
    const int attempt = m_attempt;
    const TabArea::CloseAnswer answer =
        m_tabs.askClosing(pages, [self, attempt](const QList<QWidget *> &settled, bool saved) {
            // A close started since then asks for itself.
            if (!self || attempt != self->m_attempt)
                return;
            self->m_waiting = false;
            // A failed save has shown its error: the window stays, with the edits.
            if (!saved) {
                self->m_tabs.sayNotDone(StopWorkAction::quitting());
                return;
            }
            for (QWidget *page : settled)
                self->m_settled.append(page);
            self->resumeAfterSave();
        });
    m_waiting = answer == TabArea::CloseAnswer::Wait;
    // A Yes holds while the close waits, whatever the save's end: the statements it named are
    // stopped now, before the hold goes and the save's end frees the connection for them.
    if (m_waiting) {
        for (const QPointer<QueryWidget> &query : std::as_const(m_queriesToStop)) {
            if (query)
                query->stopStatement();
        }
    }
    return answer == TabArea::CloseAnswer::Close;
}

void QuitConfirmation::resumeAfterSave()
{
    if (m_asking)
        return;
    // Tabs opened while the design was saved are asked about too, and so is work started then.
    QList<QWidget *> open;
    for (QWidget *page : m_tabs.pages()) {
        if (!m_settled.contains(page))
            open.append(page);
    }
    const TabArea::WorkHold hold = m_tabs.holdWork(m_tabs.pages());
    {
        const QScopedValueRollback asking(m_asking, true);
        if (!confirmStoppingWork() || !confirmClosingTabs(open))
            return;
    }
    const QScopedValueRollback confirmed(m_confirmed, true);
    m_window->close();
}
