/*
 * Shows a job's shared JobState on the GUI thread. A timer polls the state every 100 ms, takes the
 * pending progress, counts and log lines under its mutex, and emits them outside the lock. When
 * the job's promise finishes, a future watcher calls onFinished, which makes a last delivery,
 * reads the outcome and emits finished. Cancels and abandons reach the state only while the job
 * runs.
 */
#include "JobHandle.h"

#include "JobState.h"
#include "StopReach.h"

#include <QMutexLocker>

namespace {

constexpr int kDeliveryIntervalMs = 100;

} // namespace

JobHandle::JobHandle(std::shared_ptr<JobState> state, QFuture<JobOutcome> future, QObject *parent)
    : QObject(parent)
    , m_state(std::move(state))
    , m_future(std::move(future))
{
    // The handle asks for news at a fixed pace instead of being told of every row, which
    // bounds both the signals a dialog gets and the events a fast job would post.
    m_pollTimer.setInterval(kDeliveryIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &JobHandle::deliverPending);
    connect(&m_watcher, &QFutureWatcher<JobOutcome>::finished, this, &JobHandle::onFinished);
    m_pollTimer.start();
    // Set only after the connects, so that a future that has already finished, as start() returns
    // after shutdown, still reaches onFinished.
    m_watcher.setFuture(m_future);
}

JobHandle::~JobHandle()
{
    if (m_running)
        m_state->cancel();
}

QString JobHandle::title() const
{
    return m_state->title;
}

bool JobHandle::isRunning() const
{
    return m_running;
}

void JobHandle::cancel()
{
    if (m_running)
        m_state->cancel();
}

bool JobHandle::isCancelling() const
{
    return m_running && m_state->cancelRequested.load();
}

bool JobHandle::stopWaitsForServer() const
{
    return isCancelling() && m_state->stopReach->waitsForServer();
}

QStringList JobHandle::abandonConnections()
{
    return m_running ? m_state->abandonConnections() : QStringList();
}

QFuture<JobOutcome> JobHandle::future() const
{
    return m_future;
}

JobOutcome JobHandle::outcome() const
{
    return m_outcome;
}

JobCounts JobHandle::counts() const
{
    return m_counts;
}

void JobHandle::deliverPending()
{
    bool progress = false;
    qint64 value = 0;
    qint64 maximum = 0;
    QStringList lines;
    {
        QMutexLocker locker(&m_state->mutex);
        // Clearing the flag keeps one setProgress from being emitted again on every later tick.
        progress = std::exchange(m_state->progressPending, false);
        value = m_state->value;
        maximum = m_state->maximum;
        m_counts = m_state->counts;
        lines.swap(m_state->pendingLog);
    }
    if (progress)
        emit progressChanged(value, maximum);
    // Emitted only when the value changes, so a dialog is not told on every tick.
    if (const bool waits = stopWaitsForServer(); waits != m_stopWaits) {
        m_stopWaits = waits;
        emit stopWaitsForServerChanged(waits);
    }
    if (!lines.isEmpty())
        emit logged(lines);
}

void JobHandle::onFinished()
{
    // The timer stops and a last delivery runs while m_running is still true, so the last progress
    // and log lines come before finished.
    m_pollTimer.stop();
    deliverPending();
    m_running = false;
    m_outcome = m_future.result();
    // The job has ended, so its stop no longer waits.
    if (m_stopWaits) {
        m_stopWaits = false;
        emit stopWaitsForServerChanged(false);
    }
    emit finished(m_outcome);
}
