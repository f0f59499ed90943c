#pragma once

#include "ConnectionInfo.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throwaway MariaDB server of the test program's own (scripts/test-mariadb.sh), which the test
// may take down and start again as a server's restart does, while the programs beside it go on
// using the shared fixture servers.
class PrivateServer final
{
public:
    // Starts it, with the server's `options` beside those of every test server (such as
    // "--innodb-rollback-on-timeout=ON"), also when it is resumed; isValid() tells whether it runs.
    explicit PrivateServer(const QStringList &options = {});
    // Stops it and removes its data.
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    bool isValid() const { return m_valid; }
    // Points TestDatabase, and what is built on it (ScratchDatabase, ServerQueryLog,
    // TestProfiles), at this server for the rest of the program.
    void useForTests() const;
    // A profile of this server, for a test that uses it beside the fixture server.
    ConnectionInfo connectionInfo(const QString &database = QString()) const;
    // Stops the server as a server that goes down: every session ends and connects fail until
    // resume(). Its data and its port stay.
    [[nodiscard]] bool halt();
    // Starts the halted server again on its data and its port.
    [[nodiscard]] bool resume();
    // Holds the server's process still (SIGSTOP), as a server that stops answering: its
    // connections stay open, new ones are taken by the system and get no greeting, and nothing
    // comes back until thaw() (SIGCONT), when it goes on where it was.
    [[nodiscard]] bool freeze();
    bool thaw();

private:
    bool run(const QString &command);
    bool sendSignal(int signalNumber);
    QString folder() const;

    QTemporaryDir m_parent;
    QStringList m_options;
    bool m_valid = false;
};
