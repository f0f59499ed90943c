#pragma once

#include "ConnectionInfo.h"

#include <QList>
#include <QString>

#include <QStringList>
#include <utility>

class DatabaseBridge;

// The throwaway MariaDB server that the "db" test fixture starts on loopback.
namespace TestDatabase {

// False (and the test should QSKIP) when the fixture did not run.
bool isAvailable();
// A profile that logs into the fixture server as the test account.
ConnectionInfo connectionInfo(const QString &database = QString());
// A profile that logs into the other server, the "db_zoned" fixture's, as the test account,
// under another profile name ("zoned server"): for tests of two servers, which need both
// fixtures. An invalid port (0) when that fixture did not run.
ConnectionInfo zonedServer(const QString &database = QString());
// Connects a bridge blocking; QVERIFY-friendly.
bool connect(DatabaseBridge &bridge, const QString &database = QString());
// Runs `script` through the standard `mariadb` client, as a user restoring a file would, in
// `database` (none when empty), with the client's `options` (such as --force). False when the
// client is missing or reports an error; its messages go to *output.
bool runClient(const QString &database, const QByteArray &script, QString *output,
               const QStringList &options = {});
// Runs the standard `mariadb-dump` tool against the fixture server with `arguments` (options,
// then the database and tables); its output goes to *dump, its messages to *messages.
bool runDumpTool(const QStringList &arguments, QByteArray *dump, QString *messages);
// The id of the session whose running statement holds `marker` (a word of the test's own, such
// as an alias), seen through `observer`; 0 while there is none.
qulonglong sessionRunning(DatabaseBridge &observer, const QString &marker);
// Ends the server's session `sessionId` from `observer`, as a DBA's KILL, a restart or an idle
// timeout would, and returns once the server has ended it: KILL returns before the session is
// gone, and a statement sent in between could still reach the old session. False (with a
// warning) when the KILL failed or the session outlived the wait.
bool endSession(DatabaseBridge &observer, qulonglong sessionId);
// The same through a connection of its own.
bool endSession(qulonglong sessionId);
// The number of the session `bridge` holds now (BridgeSession::sessionNumber): that of a query
// tab whose runs went to it, for the export of the tab's result.
quint64 sessionNumber(DatabaseBridge &bridge);
// Waits until the server no longer lists the session `sessionId`, however it ends (a KILL
// sent meanwhile, its own wait_timeout): false (with a warning) when it outlived the wait.
bool waitUntilSessionEnded(DatabaseBridge &observer, qulonglong sessionId);

} // namespace TestDatabase

// A database with a unique name that exists for the lifetime of the object.
class ScratchDatabase final
{
public:
    explicit ScratchDatabase(const QString &prefix = QStringLiteral("t"));
    // A database of exactly this name, for names that must meet another's ("a/b_..." beside a
    // generated "a_b_..."); a name made from a generated one is as unique.
    struct ExactName
    {
        QString name;
    };
    explicit ScratchDatabase(const ExactName &exact);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    const QString &name() const { return m_name; }
    // The name in backticks, ready for SQL text.
    QString quotedName() const;
    bool isValid() const { return m_valid; }
    // Runs statements on a private connection to this database; false and a warning on error.
    bool exec(const QString &sql) const;

private:
    void create();

    QString m_name;
    bool m_valid = false;
};

// An account of its own on the test server, with every privilege, for a connection whose
// reconnects the test makes fail: while the account is locked no new session of it logs in, as
// while a server is down, and the sessions it has go on. Dropped with the object.
class ScratchAccount final
{
public:
    ScratchAccount();
    ~ScratchAccount();
    ScratchAccount(const ScratchAccount &) = delete;
    ScratchAccount &operator=(const ScratchAccount &) = delete;

    bool isValid() const { return m_valid; }
    // A profile that logs in as this account.
    ConnectionInfo connectionInfo(const QString &database = QString()) const;
    // False and a warning when the server refused.
    bool setLocked(bool locked) const;

private:
    QString m_name;
    bool m_valid = false;
};

// The server's global sql_mode with `flags` added (or, with Setting::Exactly, `flags` alone: ''
// for a lax server), for the lifetime of the object: every connection opened meanwhile starts
// with it, as on a server set up so. Only for test programs of the "db_modes" fixture's server
// (vadrel_add_test ... SERVER_MODES), which run one at a time; make their fixtures before, under
// the server's own mode.
class ServerSqlMode final
{
public:
    enum class Setting { Added, Exactly };

    explicit ServerSqlMode(const QString &flags, Setting setting = Setting::Added);
    ~ServerSqlMode();
    ServerSqlMode(const ServerSqlMode &) = delete;
    ServerSqlMode &operator=(const ServerSqlMode &) = delete;

    bool isValid() const { return m_valid; }

    // The modes servers are often set up with, each with a tag for a test row: the server's own
    // (no flag added), NO_BACKSLASH_ESCAPES, ANSI, ORACLE and EMPTY_STRING_IS_NULL.
    static QList<std::pair<const char *, QString>> usualModes();

private:
    QString m_serverMode;
    bool m_valid = false;
};

#define VADREL_REQUIRE_TEST_DATABASE()                                                             \
    do {                                                                                           \
        if (!TestDatabase::isAvailable())                                                          \
            QSKIP("the test MariaDB server is not running (run through ctest)");                   \
    } while (false)
