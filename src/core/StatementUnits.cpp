#include "StatementUnits.h"

#include <QMutexLocker>

#include <atomic>

namespace {

std::atomic<quint64> lastUnit{0};

} // namespace

quint64 StatementUnits::begin()
{
    QMutexLocker locker(&m_mutex);
    while (m_sending > 0)
        m_sendsDone.wait(&m_mutex);
    m_running = ++lastUnit;
    return m_running;
}

void StatementUnits::end()
{
    QMutexLocker locker(&m_mutex);
    m_running = 0;
}

quint64 StatementUnits::running() const
{
    QMutexLocker locker(&m_mutex);
    return m_running;
}

bool StatementUnits::sendWhileRunning(quint64 unit, const std::function<bool()> &send)
{
    {
        QMutexLocker locker(&m_mutex);
        if (unit == 0 || m_running != unit)
            return false;
        ++m_sending;
    }
    // Released whatever way `send` ends.
    struct Release
    {
        StatementUnits *units;
        ~Release()
        {
            QMutexLocker locker(&units->m_mutex);
            if (--units->m_sending == 0)
                units->m_sendsDone.wakeAll();
        }
    } release{this};
    return send();
}
