/*
 * A loopback TCP relay that copies bytes between each test client and the test server, and can
 * stop passing one connection's traffic until the test lets it go. The public methods run on the
 * test's thread and hand each change to the Relay, which lives on a thread of its own, through
 * blocking queued invocations, so the relay's state is only changed on that thread and each change
 * is done when the call returns. Each accepted client gets a Link with its own upstream socket.
 * Client bytes are cut into whole packets before they go on, so a hold can begin at a statement's
 * first byte, while server bytes pass on as they arrive.
 */
#include "HoldingProxy.h"

#include "TestDatabase.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <memory>
#include <utility>

namespace {

// COM_QUERY: the first byte of the payload of a packet that carries a statement's text.
constexpr char kQueryCommand = 0x03;
constexpr qsizetype kHeaderSize = 4; // 3 bytes of payload length, 1 of sequence number

} // namespace

// Owns the listener and every link; apart from holding and the port, its members are only touched
// on the relay's thread.
class HoldingProxy::Relay final : public QObject
{
public:
    explicit Relay(const ConnectionInfo &server)
        : m_server(server)
    {}

    // On the relay's thread from here on.
    bool listen()
    {
        // Made here, on the relay's thread, so the listener and the sockets it hands out belong to
        // that thread; closeAll() deletes it.
        m_listener = new QTcpServer(this);
        QObject::connect(m_listener, &QTcpServer::newConnection, this, [this] { accept(); });
        // No port is given, so the system picks a free one; the caller reads it from serverPort().
        return m_listener->listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    QTcpServer *listener() const { return m_listener; }

    void holdStatement(const QByteArray &marker) { m_marker = marker; }
    // Only affects the next connection accept() takes, not those already open.
    void holdNextConnection() { m_holdNext = true; }
    // Flushes each held link in the order its bytes came, then clears both requests so nothing
    // more is held.
    void release()
    {
        m_marker.clear();
        m_holdNext = false;
        for (const std::shared_ptr<Link> &link : std::as_const(m_links)) {
            if (!link->held)
                continue;
            link->held = false;
            if (link->upstream)
                link->upstream->write(std::exchange(link->heldUp, {}));
            if (link->client)
                link->client->write(std::exchange(link->heldDown, {}));
        }
        // Cleared only after the flush, so isHolding() turns false once the held bytes have been
        // handed to the sockets.
        holding.store(false);
    }
    // Runs just before the relay is deleted; deleting the sockets turns the QPointers in every
    // Link still captured by a lambda into null.
    void closeAll()
    {
        for (const std::shared_ptr<Link> &link : std::as_const(m_links)) {
            delete link->client;
            delete link->upstream;
        }
        m_links.clear();
        delete m_listener;
    }

    std::atomic<bool> holding{false};

private:
    // Shared by m_links and its sockets' lambdas, so it lives as long as a signal can still reach
    // it.
    struct Link
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray unread; // of the client, not yet a whole packet
        bool held = false;
        QByteArray heldUp;
        QByteArray heldDown;
    };

    void accept()
    {
        // Loops because one newConnection signal may stand for several pending connections.
        while (QTcpSocket *client = m_listener->nextPendingConnection()) {
            auto link = std::make_shared<Link>();
            link->client = client;
            // Parented to the relay, so it lives on the relay's thread like the client socket,
            // which is a child of the listener.
            link->upstream = new QTcpSocket(this);
            // exchange consumes the request, so only this one connection is held.
            if (std::exchange(m_holdNext, false)) {
                link->held = true;
                holding.store(true);
            }
            m_links.append(link);
            QObject::connect(client, &QTcpSocket::readyRead, this,
                             [this, link] { fromClient(*link); });
            QObject::connect(link->upstream, &QTcpSocket::readyRead, this,
                             [this, link] { fromServer(*link); });
            // A hang-up on either side closes the other, so each end sees the other's disconnect.
            QObject::connect(client, &QTcpSocket::disconnected, this, [link] {
                if (link->upstream)
                    link->upstream->disconnectFromHost();
            });
            QObject::connect(link->upstream, &QTcpSocket::disconnected, this, [link] {
                if (link->client)
                    link->client->disconnectFromHost();
            });
            link->upstream->connectToHost(m_server.host, static_cast<quint16>(m_server.port));
        }
    }

    // Whole packets only: a statement is held from its own first byte on.
    void fromClient(Link &link)
    {
        link.unread += link.client->readAll();
        while (link.unread.size() >= kHeaderSize) {
            const auto *bytes = reinterpret_cast<const uchar *>(link.unread.constData());
            // Example: header bytes 2A 00 00 01 give a 42-byte payload, so the packet is taken
            // only once unread holds 46 bytes.
            const qsizetype length = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
            // An incomplete packet stays in unread until more bytes arrive.
            if (link.unread.size() < kHeaderSize + length)
                break;
            const QByteArray packet = link.unread.left(kHeaderSize + length);
            link.unread.remove(0, kHeaderSize + length);
            // Only a COM_QUERY packet that contains the marker starts a hold; clearing the marker
            // means only the first match is held, and every later packet on that link is buffered
            // behind it.
            if (!link.held && !m_marker.isEmpty() && length > 0 &&
                packet.at(kHeaderSize) == kQueryCommand && packet.contains(m_marker)) {
                m_marker.clear();
                link.held = true;
                holding.store(true);
            }
            if (link.held)
                link.heldUp += packet;
            else
                link.upstream->write(packet);
        }
    }

    // Server bytes need no packet split: a held link only buffers them, and once the client is
    // gone they are dropped.
    void fromServer(Link &link)
    {
        const QByteArray bytes = link.upstream->readAll();
        if (link.held)
            link.heldDown += bytes;
        else if (link.client)
            link.client->write(bytes);
    }

    const ConnectionInfo m_server;
    QTcpServer *m_listener = nullptr;
    quint16 m_port = 0;
    QByteArray m_marker;
    bool m_holdNext = false;
    QList<std::shared_ptr<Link>> m_links;
};

// The relay is moved before the thread starts, and the constructor waits for listen(), so the port
// is set, or left 0, before any test call.
HoldingProxy::HoldingProxy()
    : m_thread(std::make_unique<QThread>())
    , m_relay(new Relay(TestDatabase::connectionInfo()))
{
    m_relay->moveToThread(m_thread.get());
    m_thread->start();
    QMetaObject::invokeMethod(
        m_relay,
        [relay = m_relay] {
            if (relay->listen())
                relay->setPort(relay->listener()->serverPort());
        },
        Qt::BlockingQueuedConnection);
}

// The sockets and the relay are deleted on the relay's thread, where they live, before that thread
// is stopped and joined.
HoldingProxy::~HoldingProxy()
{
    QMetaObject::invokeMethod(
        m_relay,
        [relay = m_relay] {
            relay->closeAll();
            delete relay;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

// The port stays 0 when listen() failed.
bool HoldingProxy::isValid() const
{
    return m_relay->port() != 0;
}

// Keeps the rest of the test profile; only host and port are replaced so the client reaches the
// proxy.
ConnectionInfo HoldingProxy::connectionInfo(const QString &database) const
{
    ConnectionInfo info = TestDatabase::connectionInfo(database);
    info.host = QStringLiteral("127.0.0.1");
    info.port = m_relay->port();
    return info;
}

// Blocking, so a statement the test sends right after this call is already checked against the
// marker.
void HoldingProxy::holdStatement(const QByteArray &marker)
{
    QMetaObject::invokeMethod(
        m_relay, [relay = m_relay, marker] { relay->holdStatement(marker); },
        Qt::BlockingQueuedConnection);
}

void HoldingProxy::holdNextConnection()
{
    QMetaObject::invokeMethod(
        m_relay, [relay = m_relay] { relay->holdNextConnection(); }, Qt::BlockingQueuedConnection);
}

// Read without a hop to the relay's thread, so a test can poll it while the relay is busy.
bool HoldingProxy::isHolding() const
{
    return m_relay->holding.load();
}

void HoldingProxy::release()
{
    QMetaObject::invokeMethod(
        m_relay, [relay = m_relay] { relay->release(); }, Qt::BlockingQueuedConnection);
}
