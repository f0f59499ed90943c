#include "SaveStop.h"

#include "DatabaseBridge.h"

using namespace Qt::StringLiterals;

std::shared_ptr<SaveStop> SaveStop::create()
{
    return std::shared_ptr<SaveStop>(new SaveStop);
}

SaveStop::Stage SaveStop::stop()
{
    Stage stage = Stage::Waiting;
    std::function<bool()> killer;
    {
        const std::lock_guard lock(m_mutex);
        stage = m_stage;
        if (m_stopped || m_stage == Stage::PuttingBack)
            return stage;
        m_stopped = true;
        m_stoppedWhileRunning = m_running;
        if (m_running)
            killer = m_killer;
    }
    // The kill goes on until the statement has been answered.
    if (killer)
        DatabaseBridge::killerPool()->start([killer] { killer(); });
    return stage;
}

bool SaveStop::isStopped() const
{
    const std::lock_guard lock(m_mutex);
    return m_stopped;
}

bool SaveStop::begin(const DatabaseBridge &bridge, quint64 unit)
{
    // Aimed at the session the work's statement runs in once it is sent: the unit's first
    // statement may open the connection anew.
    std::weak_ptr<SaveStop> self = weak_from_this();
    std::function<bool()> killer =
        bridge.statementKiller(unit, [self](const std::function<bool()> &send) {
            const std::shared_ptr<SaveStop> stop = self.lock();
            return stop && stop->sendWhileWorkRuns(send);
        });
    const std::lock_guard lock(m_mutex);
    if (m_stopped) {
        m_stage = Stage::Ended;
        m_workStopped = true;
        return false;
    }
    m_stage = Stage::Running;
    m_killer = std::move(killer);
    m_watch = bridge.statementWatch(unit);
    return true;
}

void SaveStop::end()
{
    const std::lock_guard lock(m_mutex);
    m_stage = Stage::Ended;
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
    return result;
}

bool SaveStop::stoppedTheWork() const
{
    const std::lock_guard lock(m_mutex);
    return m_workStopped;
}

std::optional<SaveStop::LateStop> SaveStop::lateStop() const
{
    const std::lock_guard lock(m_mutex);
    if (!m_stopped || m_workStopped)
        return std::nullopt;
    if (!m_stoppedWhileRunning)
        return LateStop::AfterTheWork;
    return m_killReached ? LateStop::KillReachedLate : LateStop::KillNotReached;
}

void SaveStop::putBack(const QString &what, const std::function<void()> &restore)
{
    {
        const std::lock_guard lock(m_mutex);
        m_stage = Stage::PuttingBack;
        m_putBack = PutBack{what, StatementWatch::Wait::Unknown};
    }
    restore();
    const std::lock_guard lock(m_mutex);
    m_stage = Stage::Running;
    m_putBack.reset();
}

std::optional<SaveStop::PutBack> SaveStop::puttingBack() const
{
    const std::lock_guard lock(m_mutex);
    return m_putBack;
}

void SaveStop::lookAtPutBack()
{
    StatementWatch watch;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_putBack || m_looking)
            return;
        m_looking = true;
        watch = m_watch;
    }
    const StatementWatch::Wait wait = watch();
    const std::lock_guard lock(m_mutex);
    m_looking = false;
    // A look that ends after its put-back tells of whatever the session ran next.
    if (m_putBack)
        m_putBack->wait = wait;
}

QString SaveStop::stoppedError()
{
    return u"Stopped."_s;
}

bool SaveStop::sendWhileWorkRuns(const std::function<bool()> &send)
{
    const std::lock_guard killing(m_killing);
    {
        const std::lock_guard lock(m_mutex);
        if (!m_running)
            return false;
    }
    // Noted before the statement's end can be: that waits for m_killing.
    const bool reached = send();
    if (reached) {
        const std::lock_guard lock(m_mutex);
        m_killReached = true;
    }
    return reached;
}

StatusResult runUnlessStopped(SaveStop *stop, const std::function<StatusResult()> &statement)
{
    return stop ? stop->run(statement) : statement();
}
