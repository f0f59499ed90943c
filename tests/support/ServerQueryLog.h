#pragma once

#include <QStringList>

// The texts the test server received from one client connection, read from its general query
// log: the oracle for "what was sent" in tests of code that builds statements. The log is on
// while an object of any test program lives (it is server-wide, so other tests' statements are
// logged too, which only costs time), and emptied once the last one goes.
class ServerQueryLog final
{
public:
    ServerQueryLog();
    ~ServerQueryLog();
    ServerQueryLog(const ServerQueryLog &) = delete;
    ServerQueryLog &operator=(const ServerQueryLog &) = delete;

    bool isValid() const { return m_valid; }
    // Every statement text of the connection (DatabaseBridge::serverConnectionId) since the log
    // was switched on, in the order the server received them.
    QStringList statementsOf(qulonglong connectionId) const;
    // How many times any connection sent exactly `statement` since the log was switched on.
    int timesSent(const QString &statement) const;

private:
    bool m_valid = false;
};
