/*
 * Runs the grace on a thread of its own. start launches it once; it waits on m_ended for up to
 * m_grace. Unless the destructor has set m_over first, it abandons all connections without holding
 * the mutex.
 */
#include "QuitDeadline.h"

#include "DatabaseBridge.h"

QuitDeadline::QuitDeadline(std::chrono::milliseconds grace)
    : m_grace(grace)
{}

QuitDeadline::~QuitDeadline()
{
    {
        const std::lock_guard lock(m_mutex);
        m_over = true;
    }
    m_ended.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void QuitDeadline::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { waitAndAbandon(); });
}

void QuitDeadline::waitAndAbandon()
{
    std::unique_lock lock(m_mutex);
    if (m_ended.wait_for(lock, m_grace, [this] { return m_over; }))
        return;
    lock.unlock();
    DatabaseBridge::abandonAllConnections();
}
