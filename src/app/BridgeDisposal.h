#pragma once

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class DatabaseBridge;
class QObject;

// Deletes the bridges of connections the window let go of. A bridge waits for the pool work that
// still uses it before it goes, so the deletion runs on a thread of its own and the window never
// waits with it. The hand-over waits for the event loop like deleteLater, so pages closed
// together with their connection are gone before their bridge is.
class BridgeDisposal final
{
public:
    BridgeDisposal();
    // Finishes every disposal, waiting for the work that still uses the bridges.
    ~BridgeDisposal();
    BridgeDisposal(const BridgeDisposal &) = delete;
    BridgeDisposal &operator=(const BridgeDisposal &) = delete;

    // GUI thread. The bridge stops reporting its statements at once.
    void dispose(std::unique_ptr<DatabaseBridge> bridge);
    // GUI thread. DatabaseBridge::stopReads of every bridge not deleted yet: the kills of their
    // running reads, to be run off the GUI thread.
    QList<std::function<bool()>> stopReads();

private:
    class Reaper;
    class Handover;

    std::unique_ptr<Reaper> m_reaper;
    QList<QPointer<QObject>> m_handovers;
};
