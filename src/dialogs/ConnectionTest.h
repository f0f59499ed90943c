#pragma once

#include "BridgeResults.h"
#include "ConnectionInfo.h"

#include <QObject>
#include <QString>

class DatabaseBridge;
template <typename T> class QFutureWatcher;

// One try of a connection profile on a database bridge of its own. A test outlives the dialog
// that started it: the bridge cannot be destroyed while its connect runs (that would block the
// interface until the connect timed out), so the test frees itself, its bridge and any server
// session the connect opened once the connect has ended, whoever still listens.
class ConnectionTest final : public QObject
{
    Q_OBJECT

public:
    // Starts connecting at once. The test belongs to the application object until it ends.
    static ConnectionTest *start(const ConnectionInfo &info);
    ~ConnectionTest() override;

    // Stops waiting for the tunnel; a handshake under way ends by itself within the connect
    // timeout. The outcome then reports `cancelled`, also when the connect got through: nobody
    // waits for the answer any more.
    void cancel();

signals:
    // Emitted once, on the GUI thread; the test deletes itself right after.
    void finished(const ConnectResult &outcome);

private:
    ConnectionTest();
    void onConnectEnded();

    DatabaseBridge *m_bridge = nullptr;
    QFutureWatcher<ConnectResult> *m_watcher = nullptr;
};
