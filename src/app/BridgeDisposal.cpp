#include "BridgeDisposal.h"

#include "DatabaseBridge.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <deque>

class BridgeDisposal::Reaper final : public QThread
{
public:
    Reaper() { start(); }
    ~Reaper() override
    {
        {
            QMutexLocker locker(&m_mutex);
            m_stopping = true;
        }
        m_wake.wakeAll();
        wait();
    }

    // GUI thread: the bridge's events go to this thread from now on, which delivers none, so
    // nothing can reach the bridge while it is deleted here.
    void take(DatabaseBridge *bridge)
    {
        bridge->moveToThread(this);
        {
            QMutexLocker locker(&m_mutex);
            m_queue.push_back(bridge);
        }
        m_wake.wakeAll();
    }

    // Any thread.
    QList<std::function<bool()>> stopReads()
    {
        QMutexLocker locker(&m_mutex);
        QList<std::function<bool()>> kills;
        for (DatabaseBridge *bridge : m_queue)
            kills.append(bridge->stopReads());
        if (m_waitingFor)
            kills.append(m_waitingFor->stopReads());
        return kills;
    }

protected:
    void run() override
    {
        for (;;) {
            DatabaseBridge *bridge = nullptr;
            {
                QMutexLocker locker(&m_mutex);
                while (m_queue.empty() && !m_stopping)
                    m_wake.wait(&m_mutex);
                if (m_queue.empty())
                    return;
                bridge = m_queue.front();
                m_queue.pop_front();
                m_waitingFor = bridge;
            }
            // The bridge stays whole while its work ends, so that stopReads can still reach it;
            // once nothing can, it goes.
            bridge->waitUntilUnused();
            {
                QMutexLocker locker(&m_mutex);
                m_waitingFor = nullptr;
            }
            delete bridge;
        }
    }

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<DatabaseBridge *> m_queue;   // guarded by m_mutex
    DatabaseBridge *m_waitingFor = nullptr; // guarded by m_mutex: taken from the queue, not deleted
    bool m_stopping = false;                // guarded by m_mutex
};

// Carries a bridge until the event loop deletes it (deleteLater), then gives it to the reaper.
class BridgeDisposal::Handover final : public QObject
{
public:
    Handover(Reaper *reaper, std::unique_ptr<DatabaseBridge> bridge)
        : m_reaper(reaper)
        , m_bridge(std::move(bridge))
    {}
    ~Handover() override { m_reaper->take(m_bridge.release()); }

    DatabaseBridge *bridge() const { return m_bridge.get(); }

private:
    Reaper *m_reaper;
    std::unique_ptr<DatabaseBridge> m_bridge;
};

BridgeDisposal::BridgeDisposal()
    : m_reaper(std::make_unique<Reaper>())
{}

BridgeDisposal::~BridgeDisposal()
{
    for (const QPointer<QObject> &handover : std::as_const(m_handovers))
        delete handover.data();
    m_reaper.reset();
}

void BridgeDisposal::dispose(std::unique_ptr<DatabaseBridge> bridge)
{
    if (!bridge)
        return;
    QObject::disconnect(bridge.get(), &DatabaseBridge::queryExecuted, nullptr, nullptr);
    QObject::disconnect(bridge.get(), &DatabaseBridge::disconnected, nullptr, nullptr);
    bridge->setParent(nullptr);
    m_handovers.removeAll(nullptr);
    auto *handover = new Handover(m_reaper.get(), std::move(bridge));
    m_handovers.append(handover);
    handover->deleteLater();
}

QList<std::function<bool()>> BridgeDisposal::stopReads()
{
    QList<std::function<bool()>> kills = m_reaper->stopReads();
    for (const QPointer<QObject> &handover : std::as_const(m_handovers)) {
        if (handover)
            kills.append(static_cast<Handover *>(handover.data())->bridge()->stopReads());
    }
    return kills;
}
