#include "SaveStop.h"

#include "DatabaseBridge.h"

#include <chrono>

using namespace Qt::StringLiterals;

std::shared_ptr<SaveStop> SaveStop::create()
{
    return std::shared_ptr<SaveStop>(new SaveStop);
}

SaveStop::Stage SaveStop::stop()
{
    Stage stage = Stage::Waiting;
    bool kill = false;
    {
        const std::lock_guard lock(m_mutex);
        stage = m_stage;
        if (m_stopped)
            return stage;
        m_stopped = true;
        kill = m_running && m_killer;
    }
    if (kill)
        DatabaseBridge::killerPool()->start(
            [self = shared_from_this()] { self->killWhileRunning(); });
    return stage;
}

bool SaveStop::isStopped() const
{
    const std::lock_guard lock(m_mutex);
    return m_stopped;
}

bool SaveStop::begin(const DatabaseBridge &bridge, quint64 unit)
{
    std::function<bool()> killer = bridge.statementKiller(unit);
    const std::lock_guard lock(m_mutex);
    if (m_stopped) {
        m_stage = Stage::Ended;
        m_workStopped = true;
        return false;
    }
    m_stage = Stage::Running;
    m_killer = std::move(killer);
    return true;
}

void SaveStop::end()
{
    const std::lock_guard lock(m_mutex);
    m_stage = Stage::Ended;
    m_killer = {};
}

StatusResult SaveStop::run(const std::function<StatusResult()> &statement)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped) {
            m_workStopped = true;
            StatusResult refused;
            refused.error = stoppedError();
            return refused;
        }
        m_running = true;
    }
    StatusResult result = statement();
    {
        // A kill on its way reaches this statement, or the session while it waits here: the
        // server drops a kill that finds no statement running, so the next one is safe.
        const std::lock_guard killing(m_killing);
        const std::lock_guard lock(m_mutex);
        m_running = false;
        if (m_stopped && !result.ok()) {
            m_workStopped = true;
            result.error = stoppedError();
        }
    }
    m_statementEnded.notify_all();
    return result;
}

bool SaveStop::stoppedTheWork() const
{
    const std::lock_guard lock(m_mutex);
    return m_workStopped;
}

QString SaveStop::stoppedError()
{
    return u"Stopped."_s;
}

// The kill watches the session until the statement is answered, and goes again whenever the
// server runs it unreached (DatabaseBridge::statementKiller). This sends it anew each second
// while the statement still runs after that: the kill's own connection may have failed, or its
// watch may have given up after the connect timeout.
void SaveStop::killWhileRunning()
{
    using namespace std::chrono_literals;
    for (;;) {
        {
            const std::lock_guard killing(m_killing);
            std::function<bool()> killer;
            {
                const std::lock_guard lock(m_mutex);
                if (!m_running || !m_killer)
                    return;
                killer = m_killer;
            }
            // Whether the kill worked shows in the statement's own outcome.
            killer();
        }
        std::unique_lock lock(m_mutex);
        if (m_statementEnded.wait_for(lock, 1s, [this] { return !m_running; }))
            return;
    }
}

StatusResult runUnlessStopped(SaveStop *stop, const std::function<StatusResult()> &statement)
{
    return stop ? stop->run(statement) : statement();
}
