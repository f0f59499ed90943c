#pragma once

#include "BridgeDisposal.h"
#include "LatestRequest.h"

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <unordered_map>

class DatabaseBridge;
class QObject;
class QTreeWidgetItem;

// Names one session of a connection item: from the moment its bridge is made until it is torn
// down. A result that arrives for a session that is no longer current is dropped, whatever
// became of the item since.
struct SessionTicket
{
    QTreeWidgetItem *item = nullptr;
    quint64 id = 0;
};

// The open (or opening) connections of the tree: the one owner of each connection item's
// DatabaseBridge, of the connect running for it and of the order of its list requests.
class ConnectionSessions final
{
public:
    ConnectionSessions();
    // Cancels running connects and deletes every bridge, waiting for the work that uses them.
    ~ConnectionSessions();
    ConnectionSessions(const ConnectionSessions &) = delete;
    ConnectionSessions &operator=(const ConnectionSessions &) = delete;

    DatabaseBridge *bridge(const QTreeWidgetItem *connectionItem) const;
    // The item's bridge, made when it has none (`created` tells which).
    DatabaseBridge *open(QTreeWidgetItem *connectionItem, bool *created);
    QList<QTreeWidgetItem *> connectionItems() const;

    SessionTicket ticket(const QTreeWidgetItem *connectionItem) const;
    bool isCurrent(const SessionTicket &ticket) const;
    // The ticket's bridge while its session is current; null once it ended.
    DatabaseBridge *currentBridge(const SessionTicket &ticket) const;

    void setConnecting(const QTreeWidgetItem *connectionItem, QFutureWatcherBase *watcher);
    void connectFinished(const QTreeWidgetItem *connectionItem);
    bool isConnecting(const QTreeWidgetItem *connectionItem) const;

    // A new request for the list of databases (empty `db`) or of one database's tables; it
    // makes the results of the earlier ones stale.
    quint64 startListing(const QTreeWidgetItem *connectionItem, const QString &db);
    bool isLatestListing(const SessionTicket &ticket, const QString &db, quint64 listing) const;

    // The connection item whose connect succeeded last; null after its teardown.
    QTreeWidgetItem *current() const { return m_current; }
    void setCurrent(QTreeWidgetItem *connectionItem) { m_current = connectionItem; }

    // Forgets the item's session: its bridge leaves at once, a running connect is cancelled,
    // and the bridge is deleted once no work uses it any more. Nothing for an idle item.
    void tearDown(const QTreeWidgetItem *connectionItem);
    // `handler` runs with the bridge of every session torn down from now on, just before the
    // bridge leaves, while `context` lives: holders of the bridge let go of it there.
    void onTearDown(QObject *context, std::function<void(const DatabaseBridge *bridge)> handler);

    // The program is quitting: the running connects are cancelled, and every bridge, those torn
    // down and not yet deleted too, stops its reads (DatabaseBridge::stopReads). Their writes go
    // on. The kills of the running reads are sent off the GUI thread and have ended when this
    // object is gone.
    void stopReadsAndConnects();

private:
    struct Session
    {
        std::unique_ptr<DatabaseBridge> bridge;
        quint64 id = 0;
        QPointer<QFutureWatcherBase> pendingConnect;
        QHash<QString, LatestRequest> listings; // "" = the database list
    };

    const Session *find(const QTreeWidgetItem *connectionItem) const;

    struct TearDownHandler
    {
        QPointer<QObject> context;
        std::function<void(const DatabaseBridge *)> handler;
    };

    std::unordered_map<const QTreeWidgetItem *, Session> m_sessions;
    QList<TearDownHandler> m_tearDownHandlers;
    QTreeWidgetItem *m_current = nullptr;
    quint64 m_lastSessionId = 0;
    BridgeDisposal m_disposal;
    // The kills of stopReadsAndConnects. They connect to the server, so they must not wait
    // behind pool tasks that wait for the very connections they free.
    QThreadPool m_kills;
};
