/*
 * Holds one session per connection item: an owned DatabaseBridge, an id from a counter, the
 * watcher of a connect under way, and listing counters per database. A ticket pairs an item with
 * its session id, so a callback can tell whether the session it began with still exists; a
 * reopened session gets a new id. Removed bridges are cancelled and handed to disposal rather than
 * destroyed here.
 */
#include "ConnectionSessions.h"

#include "DatabaseBridge.h"

ConnectionSessions::ConnectionSessions() = default;

ConnectionSessions::~ConnectionSessions()
{
    // Teardown handlers are not called on destruction; each bridge only has its connect cancelled.
    for (auto &[item, session] : m_sessions) {
        session.bridge->cancelConnect();
        m_disposal.dispose(std::move(session.bridge));
    }
    m_sessions.clear();
}

const ConnectionSessions::Session *
ConnectionSessions::find(const QTreeWidgetItem *connectionItem) const
{
    const auto it = m_sessions.find(connectionItem);
    return it == m_sessions.end() ? nullptr : &it->second;
}

DatabaseBridge *ConnectionSessions::bridge(const QTreeWidgetItem *connectionItem) const
{
    const Session *session = find(connectionItem);
    return session ? session->bridge.get() : nullptr;
}

DatabaseBridge *ConnectionSessions::open(QTreeWidgetItem *connectionItem, bool *created)
{
    // operator[] creates an empty session for a new item. A later call for the same item returns
    // the existing bridge and keeps its id.
    Session &session = m_sessions[connectionItem];
    *created = !session.bridge;
    if (!session.bridge) {
        session.bridge = std::make_unique<DatabaseBridge>();
        session.id = ++m_lastSessionId;
    }
    return session.bridge.get();
}

QList<QTreeWidgetItem *> ConnectionSessions::connectionItems() const
{
    QList<QTreeWidgetItem *> items;
    for (const auto &entry : m_sessions)
        items.append(const_cast<QTreeWidgetItem *>(entry.first));
    return items;
}

SessionTicket ConnectionSessions::ticket(const QTreeWidgetItem *connectionItem) const
{
    const Session *session = find(connectionItem);
    if (!session)
        return {};
    return {const_cast<QTreeWidgetItem *>(connectionItem), session->id};
}

bool ConnectionSessions::isCurrent(const SessionTicket &ticket) const
{
    const Session *session = find(ticket.item);
    return session && session->id == ticket.id;
}

DatabaseBridge *ConnectionSessions::currentBridge(const SessionTicket &ticket) const
{
    const Session *session = find(ticket.item);
    return session && session->id == ticket.id ? session->bridge.get() : nullptr;
}

void ConnectionSessions::setConnecting(const QTreeWidgetItem *connectionItem,
                                       QFutureWatcherBase *watcher)
{
    const auto it = m_sessions.find(connectionItem);
    if (it != m_sessions.end())
        it->second.pendingConnect = watcher;
}

void ConnectionSessions::connectFinished(const QTreeWidgetItem *connectionItem)
{
    setConnecting(connectionItem, nullptr);
}

bool ConnectionSessions::isConnecting(const QTreeWidgetItem *connectionItem) const
{
    const Session *session = find(connectionItem);
    return session && session->pendingConnect;
}

quint64 ConnectionSessions::startListing(const QTreeWidgetItem *connectionItem, const QString &db)
{
    const auto it = m_sessions.find(connectionItem);
    if (it == m_sessions.end())
        return 0;
    // A missing session returns 0. listings[db] creates the counter for a database not listed
    // before.
    return it->second.listings[db].start();
}

bool ConnectionSessions::isLatestListing(const SessionTicket &ticket, const QString &db,
                                         quint64 listing) const
{
    const Session *session = find(ticket.item);
    // The session id must also match, so a listing from before a reconnect is rejected even when
    // its number matches.
    return session && session->id == ticket.id && session->listings.value(db).isLatest(listing);
}

void ConnectionSessions::tearDown(const QTreeWidgetItem *connectionItem)
{
    if (m_current == connectionItem)
        m_current = nullptr;
    const auto it = m_sessions.find(connectionItem);
    if (it == m_sessions.end())
        return;
    // The session is erased before the cancel and the handlers run, so bridge() and isCurrent
    // already fail for this item while they run. The bridge itself lives on until disposal.
    std::unique_ptr<DatabaseBridge> bridge = std::move(it->second.bridge);
    m_sessions.erase(it);
    bridge->cancelConnect();
    // Entries whose context tests as null are dropped before the remaining handlers run.
    m_tearDownHandlers.removeIf([](const TearDownHandler &entry) { return !entry.context; });
    for (const TearDownHandler &entry : std::as_const(m_tearDownHandlers))
        entry.handler(bridge.get());
    m_disposal.dispose(std::move(bridge));
}

void ConnectionSessions::onTearDown(QObject *context,
                                    std::function<void(const DatabaseBridge *)> handler)
{
    m_tearDownHandlers.append({context, std::move(handler)});
}

void ConnectionSessions::stopReadsAndConnects()
{
    // Stop functions come from bridges already in disposal and from every live session, whose
    // pending connects are cancelled first. Each non-empty one then runs through m_kills.
    QList<std::function<bool()>> kills = m_disposal.stopReads();
    for (auto &[item, session] : m_sessions) {
        if (session.pendingConnect)
            session.bridge->cancelConnect();
        kills.append(session.bridge->stopReads());
    }
    for (const std::function<bool()> &kill : std::as_const(kills)) {
        // Whether a kill worked shows in the outcome of the statement it stops.
        if (kill)
            m_kills.start([kill] { kill(); });
    }
}
