/*
 * Each StatementGate counts holds under its mutex and wakes waiters in waitUntilOpen() when the
 * count falls to zero or the gate is withdrawn. StatementGates, used from one thread, keeps weak
 * pointers to its gates by connection, passes only its first hold and last release on to every
 * live gate, and starts each new gate in its current held or withdrawn state.
 */
#include "StatementGate.h"

#include <QMutexLocker>

void StatementGate::hold()
{
    QMutexLocker locker(&m_mutex);
    ++m_holds;
}

void StatementGate::release()
{
    QMutexLocker locker(&m_mutex);
    // A release with no hold is ignored; after two holds, only the second release wakes waiters.
    if (m_holds > 0 && --m_holds == 0)
        m_changed.wakeAll();
}

void StatementGate::withdraw()
{
    QMutexLocker locker(&m_mutex);
    m_withdrawn = true;
    m_changed.wakeAll();
}

bool StatementGate::isWithdrawn() const
{
    QMutexLocker locker(&m_mutex);
    return m_withdrawn;
}

bool StatementGate::isHeld() const
{
    QMutexLocker locker(&m_mutex);
    return m_holds > 0 && !m_withdrawn;
}

bool StatementGate::waitUntilOpen()
{
    QMutexLocker locker(&m_mutex);
    // The loop also covers spurious wakeups; withdraw() ends the wait even while holds remain.
    while (m_holds > 0 && !m_withdrawn)
        m_changed.wait(&m_mutex);
    return !m_withdrawn;
}

std::shared_ptr<StatementGate> StatementGates::open(const DatabaseBridge *connection)
{
    // Gates of ended work expire here, so the list stays short.
    m_entries.removeIf([](const Entry &entry) { return entry.gate.expired(); });
    auto gate = std::make_shared<StatementGate>();
    if (m_withdrawn)
        gate->withdraw();
    else if (m_holds > 0)
        gate->hold();
    m_entries.append({connection, gate});
    return gate;
}

void StatementGates::hold()
{
    // Only the step from 0 to 1 reaches the gates, so each gate gets at most one hold from here.
    if (m_holds++ > 0)
        return;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (const std::shared_ptr<StatementGate> gate = entry.gate.lock())
            gate->hold();
    }
}

void StatementGates::release()
{
    if (m_holds == 0 || --m_holds > 0)
        return;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (const std::shared_ptr<StatementGate> gate = entry.gate.lock())
            gate->release();
    }
}

void StatementGates::withdraw()
{
    for (const Entry &entry : std::as_const(m_entries)) {
        if (const std::shared_ptr<StatementGate> gate = entry.gate.lock())
            gate->withdraw();
    }
}

void StatementGates::withdrawForGood()
{
    // The flag is set first, so any later open() withdraws its new gate.
    m_withdrawn = true;
    withdraw();
}

void StatementGates::withdrawOn(const DatabaseBridge *connection)
{
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.connection != connection)
            continue;
        if (const std::shared_ptr<StatementGate> gate = entry.gate.lock())
            gate->withdraw();
    }
}
