#pragma once

#include "ConnectionInfo.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QThread;

// A proxy on loopback in front of the test server, for tests of what the program does while the
// server is slow to take one statement: it forwards every connection as it is, until the test
// makes it hold what one client sends (the statement that holds a marker, or everything of the
// next connection opened, its login too) for as long as the test wants. The server then sees
// nothing of it, as a busy server or a slow tunnel would, and every other connection (the
// program's KILL QUERY among them) goes on. Runs on a thread of its own, so that a test blocked
// on the program's work does not block the proxy.
class HoldingProxy final
{
public:
    HoldingProxy();
    ~HoldingProxy();
    HoldingProxy(const HoldingProxy &) = delete;
    HoldingProxy &operator=(const HoldingProxy &) = delete;

    bool isValid() const;
    // A profile that reaches the test server through the proxy.
    ConnectionInfo connectionInfo(const QString &database = QString()) const;

    // The next statement any client sends that holds `marker` reaches the server only after
    // release(), with whatever its client sends after it.
    void holdStatement(const QByteArray &marker);
    // The next connection opened through the proxy passes nothing either way until release().
    void holdNextConnection();
    // Something is held now (a statement or a connection came that the proxy was to hold).
    bool isHolding() const;
    // Lets through what was held, in order, and holds nothing more.
    void release();

private:
    class Relay;
    std::unique_ptr<QThread> m_thread;
    Relay *m_relay = nullptr; // lives on m_thread
};
