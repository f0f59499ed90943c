/*
 * Gives a job function its cancel check, progress, log and connections of its own, all through a
 * JobState shared with its handle and runner. Progress, counts and log lines go into that state
 * under its mutex, for the handle to collect. The context owns the bridges it opens. Each bridge
 * stays listed in the state from before its connect until it is dropped, so that a cancel from
 * another thread can reach it.
 */
#include "JobContext.h"

#include "DatabaseBridge.h"
#include "JobState.h"

#include <QMutexLocker>

namespace {

const QString kJobCancelled = QStringLiteral("Cancelled");

} // namespace

JobContext::JobContext()
    : JobContext(std::make_shared<JobState>(QString(), nullptr))
{}

JobContext::JobContext(std::shared_ptr<JobState> state)
    : m_state(std::move(state))
{}

JobContext::~JobContext()
{
    // Each bridge leaves the shared list before clear() destroys it. The removal takes the mutex
    // that a cancel holds while it walks the list, so a cancel never touches a destroyed bridge.
    for (const auto &bridge : m_connections)
        forget(bridge.get());
    m_connections.clear();
}

JobConnectionResult JobContext::openConnection(const ConnectionInfo &profile)
{
    auto bridge = std::make_unique<DatabaseBridge>();
    bridge->disableReconnect();
    {
        // The cancel check and the listing share one mutex. Either a cancel comes first and is
        // seen here, or it finds the bridge listed and stops its connect.
        QMutexLocker locker(&m_state->mutex);
        if (isCancelled())
            return {nullptr, kJobCancelled};
        // Known while it connects, so that a cancel can stop the connect as well.
        m_state->connections.push_back({bridge.get(), true});
    }
    // Runs unlocked, because a cancel needs the mutex to stop this connect.
    const ConnectResult connect = bridge->connectSync(profile);
    bool cancelled = false;
    {
        QMutexLocker locker(&m_state->mutex);
        for (JobState::Connection &connection : m_state->connections) {
            if (connection.bridge == bridge.get())
                connection.connecting = false;
        }
        // A cancel that came during the connect found nothing to stop yet.
        cancelled = isCancelled();
    }
    // The bridge is taken off the list before its unique_ptr goes out of scope and closes it, as
    // in the destructor.
    if (!connect.ok() || cancelled) {
        forget(bridge.get());
        return {nullptr, cancelled || connect.cancelled ? kJobCancelled : connect.error};
    }
    m_connections.push_back(std::move(bridge));
    return {m_connections.back().get(), {}};
}

void JobContext::forget(DatabaseBridge *bridge)
{
    QMutexLocker locker(&m_state->mutex);
    std::erase_if(m_state->connections,
                  [bridge](const JobState::Connection &c) { return c.bridge == bridge; });
}

bool JobContext::isCancelled() const
{
    return m_state->cancelRequested.load();
}

void JobContext::setProgress(qint64 value, qint64 maximum)
{
    QMutexLocker locker(&m_state->mutex);
    m_state->value = value;
    m_state->maximum = maximum;
    m_state->counts = counts;
    m_state->progressPending = true;
}

void JobContext::log(const QString &line)
{
    QMutexLocker locker(&m_state->mutex);
    m_state->pendingLog.append(line);
}

JobOutcome JobContext::done() const
{
    return {JobOutcome::Status::Done, QString(), counts, {}};
}

JobOutcome JobContext::failed(const QString &error) const
{
    return {JobOutcome::Status::Failed, error, counts, {}};
}

JobOutcome JobContext::cancelled() const
{
    return {JobOutcome::Status::Cancelled, QString(), counts, {}};
}
