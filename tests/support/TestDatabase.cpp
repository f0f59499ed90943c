/*
 * Helpers and scoped fixtures for the test MariaDB server. Its port is read from a file in a
 * folder named by an environment variable, and the credentials come from environment variables
 * too. The same login serves bridges, the `mariadb` and `mariadb-dump` command-line tools, and
 * session lookups and KILLs in information_schema.PROCESSLIST. ScratchDatabase, ScratchAccount and
 * ServerSqlMode change the server in their constructors and undo the change in their destructors,
 * each step on a fresh DatabaseBridge connection of its own. Each sets m_valid only when its
 * change succeeded, so a destructor undoes only what was done.
 */
#include "TestDatabase.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

// Reads "<folder>/port" as text, so a file holding "33061\n" gives 33061. A missing file or text
// that is not a number gives 0, which isAvailable and zonedServer take as the fixture not running.
int fixturePort(const char *folderVariable = "VADREL_TEST_DB_DIR")
{
    QFile file(qEnvironmentVariable(folderVariable) + QStringLiteral("/port"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(file.readAll()).trimmed().toInt();
}

} // namespace

namespace TestDatabase {

bool isAvailable()
{
    return fixturePort() > 0;
}

ConnectionInfo connectionInfo(const QString &database)
{
    ConnectionInfo info;
    info.displayName = QStringLiteral("test server");
    info.host = QStringLiteral("127.0.0.1");
    info.port = fixturePort();
    info.username = qEnvironmentVariable("VADREL_TEST_DB_USER");
    info.password = qEnvironmentVariable("VADREL_TEST_DB_PASSWORD");
    info.database = database;
    return info;
}

ConnectionInfo zonedServer(const QString &database)
{
    ConnectionInfo info = connectionInfo(database);
    info.displayName = QStringLiteral("zoned server");
    info.port = fixturePort("VADREL_TEST_ZONED_DB_DIR");
    return info;
}

bool connect(DatabaseBridge &bridge, const QString &database)
{
    // Blocks until the bridge has either connected or failed.
    const ConnectResult connected = bridge.connectSync(connectionInfo(database));
    if (connected.ok())
        return true;
    qWarning() << "test connect failed:" << connected.error;
    return false;
}

namespace {

// --no-defaults keeps the machine's option files from changing the login. Each short option
// carries its value attached, as in "-P33061".
QStringList clientArguments()
{
    const ConnectionInfo info = connectionInfo();
    return {QStringLiteral("--no-defaults"),      QStringLiteral("--default-character-set=utf8mb4"),
            QStringLiteral("-h") + info.host,     QStringLiteral("-P") + QString::number(info.port),
            QStringLiteral("-u") + info.username, QStringLiteral("-p") + info.password};
}

} // namespace

bool runDumpTool(const QStringList &arguments, QByteArray *dump, QString *messages)
{
    QProcess tool;
    // The login options come first, then the caller's options, then the database and tables.
    tool.start(QStringLiteral("mariadb-dump"), clientArguments() + arguments);
    if (!tool.waitForStarted()) {
        *messages = QStringLiteral("mariadb-dump could not be started");
        return false;
    }
    // Nothing is sent to the tool's input; closing it gives end of input at once if the tool reads
    // it.
    tool.closeWriteChannel();
    // Waits with no time limit, so a tool that hangs also hangs the test.
    tool.waitForFinished(-1);
    *dump = tool.readAllStandardOutput();
    *messages = QString::fromUtf8(tool.readAllStandardError());
    // Success needs a normal exit with code 0; output read from a crashed tool is still left in
    // *dump.
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The marker goes into the LIKE pattern as it is, so any % or _ in it acts as a wildcard. LIMIT 1
// takes the first session listed, and an empty result converts to 0.
qulonglong sessionRunning(DatabaseBridge &observer, const QString &marker)
{
    // The observer's own statement holds the marker too, as a literal: it is left out by id.
    return observer
        .executeScalar(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO "
                                      "LIKE '%%1%' AND ID <> CONNECTION_ID() LIMIT 1")
                           .arg(marker))
        .toULongLong();
}

bool endSession(DatabaseBridge &observer, qulonglong sessionId)
{
    // 0 is what sessionRunning returns when no session matched, so it is refused here.
    if (sessionId == 0) {
        qWarning() << "endSession: no session to end";
        return false;
    }
    const QueryResult killed =
        observer.executeNativeQuerySync(QStringLiteral("KILL CONNECTION %1").arg(sessionId));
    // 1094 "Unknown thread id": the session had ended already.
    if (!killed.error.isEmpty() && !killed.error.contains(QStringLiteral("Unknown thread id"))) {
        qWarning() << "endSession: KILL failed:" << killed.error;
        return false;
    }
    // Also runs after "Unknown thread id", and then returns once the count query sees no such row.
    return waitUntilSessionEnded(observer, sessionId);
}

bool endSession(qulonglong sessionId)
{
    // The connection lives only for this call; when it cannot connect, no KILL is sent.
    DatabaseBridge observer;
    return connect(observer) && endSession(observer, sessionId);
}

quint64 sessionNumber(DatabaseBridge &bridge)
{
    // Reads the number inside an exclusive run on the bridge's session, so it is the session that
    // the bridge holds at that moment.
    return bridge.runExclusiveSync([](BridgeSession &session) { return session.sessionNumber(); });
}

bool waitUntilSessionEnded(DatabaseBridge &observer, qulonglong sessionId)
{
    const QString listed =
        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1")
            .arg(sessionId);
    // Polls every 10 ms for up to 30 s. A failed count query is not taken as an answer; it is
    // simply retried.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const ScalarResult count = observer.executeScalarResult(listed);
        if (count.ok() && count.value.toLongLong() == 0)
            return true;
        QThread::msleep(10);
    }
    qWarning() << "waitUntilSessionEnded: session" << sessionId << "is still there";
    return false;
}

// Merged channels put the client's errors and normal output into *output in the order they were
// written.
bool runClient(const QString &database, const QByteArray &script, QString *output,
               const QStringList &options)
{
    QStringList arguments = clientArguments() + options;
    // The database is the client's last argument, after the caller's options.
    if (!database.isEmpty())
        arguments.append(database);
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("mariadb"), arguments);
    if (!client.waitForStarted()) {
        *output = QStringLiteral("the mariadb client could not be started");
        return false;
    }
    client.write(script);
    // Closing input after the script tells the client the script is complete, so it exits instead
    // of waiting for more.
    client.closeWriteChannel();
    client.waitForFinished(-1);
    *output = QString::fromUtf8(client.readAll());
    return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}

} // namespace TestDatabase

ScratchDatabase::ScratchDatabase(const QString &prefix)
{
    // The counter is shared by every ScratchDatabase in the program and is atomic across threads.
    // The pid keeps names apart between test programs on the same server, e.g. "t_4242_0", then
    // "t_4242_1".
    static QAtomicInt counter;
    m_name = QStringLiteral("%1_%2_%3")
                 .arg(prefix)
                 .arg(QCoreApplication::applicationPid())
                 .arg(counter.fetchAndAddRelaxed(1));
    create();
}

ScratchDatabase::ScratchDatabase(const ExactName &exact)
    : m_name(exact.name)
{
    create();
}

// CREATE DATABASE has no IF NOT EXISTS here, so an ExactName that is already taken leaves the
// object invalid, and its destructor then drops nothing.
void ScratchDatabase::create()
{
    DatabaseBridge bridge;
    m_valid =
        TestDatabase::connect(bridge) &&
        bridge.executeScriptSync(QStringLiteral("CREATE DATABASE %1").arg(quotedName()), false);
}

// Failures to connect or drop are not reported.
ScratchDatabase::~ScratchDatabase()
{
    if (!m_valid)
        return;
    DatabaseBridge bridge;
    if (TestDatabase::connect(bridge))
        bridge.executeScriptSync(QStringLiteral("DROP DATABASE %1").arg(quotedName()), false);
}

// Backticks are doubled inside the quotes: a`b becomes `a``b`.
QString ScratchDatabase::quotedName() const
{
    QString name = m_name;
    return QLatin1Char('`') + name.replace(QLatin1Char('`'), QLatin1String("``")) +
           QLatin1Char('`');
}

// Each call opens a new connection with this database as its default, so unqualified names resolve
// to it, and session settings do not carry over to the next call.
bool ScratchDatabase::exec(const QString &sql) const
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge, m_name))
        return false;
    if (bridge.executeScriptSync(sql, false))
        return true;
    qWarning() << "test statement failed:" << bridge.lastError();
    return false;
}

namespace {

// Every ScratchAccount logs in with this same password.
const QString kAccountPassword = QStringLiteral("scratch-Pw1");

// Runs on the fixture's usual test account, not on a scratch account.
bool runAsTestAccount(const QString &sql)
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge))
        return false;
    if (bridge.executeScriptSync(sql, false))
        return true;
    qWarning() << "account statement failed:" << bridge.lastError();
    return false;
}

} // namespace

ScratchAccount::ScratchAccount()
{
    // A counter separate from ScratchDatabase's; names come out as "acct_<pid>_<n>".
    static QAtomicInt counter;
    m_name = QStringLiteral("acct_%1_%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(counter.fetchAndAddRelaxed(1));
    // The host '%' lets the account log in from any address. Both statements run as one script,
    // and the object is valid only when both succeed.
    m_valid = runAsTestAccount(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'; "
                                              "GRANT ALL PRIVILEGES ON *.* TO '%1'@'%'")
                                   .arg(m_name, kAccountPassword));
}

ScratchAccount::~ScratchAccount()
{
    if (m_valid)
        runAsTestAccount(QStringLiteral("DROP USER '%1'@'%'").arg(m_name));
}

ConnectionInfo ScratchAccount::connectionInfo(const QString &database) const
{
    ConnectionInfo info = TestDatabase::connectionInfo(database);
    info.username = m_name;
    info.password = kAccountPassword;
    return info;
}

// Locking blocks only new logins; sessions that already exist go on.
bool ScratchAccount::setLocked(bool locked) const
{
    return runAsTestAccount(
        QStringLiteral("ALTER USER '%1'@'%' ACCOUNT %2")
            .arg(m_name, locked ? QStringLiteral("LOCK") : QStringLiteral("UNLOCK")));
}

// The current global mode is saved first so that the destructor can write it back.
ServerSqlMode::ServerSqlMode(const QString &flags, Setting setting)
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge))
        return;
    m_serverMode = bridge.executeScalar(QStringLiteral("SELECT @@GLOBAL.sql_mode")).toString();
    // Nothing to add: the object is still valid, and its destructor writes back the mode it read.
    if (flags.isEmpty() && setting == Setting::Added) {
        m_valid = true;
        return;
    }
    // NULLIF turns an empty mode into NULL, which CONCAT_WS skips. So '' plus ANSI gives 'ANSI',
    // with no leading comma, while 'STRICT_TRANS_TABLES' plus ANSI gives
    // 'STRICT_TRANS_TABLES,ANSI'.
    const QString set =
        setting == Setting::Exactly
            ? QStringLiteral("SET GLOBAL sql_mode = '%1'")
            : QStringLiteral(
                  "SET GLOBAL sql_mode = CONCAT_WS(',', NULLIF(@@GLOBAL.sql_mode, ''), '%1')");
    m_valid = bridge.executeScriptSync(set.arg(flags), false);
    if (!m_valid)
        qWarning() << "the server's sql_mode could not be set:" << bridge.lastError();
}

// Restores the exact text that was saved; a failure only warns.
ServerSqlMode::~ServerSqlMode()
{
    if (!m_valid)
        return;
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge) ||
        !bridge.executeScriptSync(QStringLiteral("SET GLOBAL sql_mode = '%1'").arg(m_serverMode),
                                  false))
        qWarning() << "the server's sql_mode could not be put back:" << bridge.lastError();
}

// The "default" row has an empty flag string, and with Setting::Added the constructor then changes
// nothing.
QList<std::pair<const char *, QString>> ServerSqlMode::usualModes()
{
    return {{"default", QString()},
            {"no_backslash_escapes", QStringLiteral("NO_BACKSLASH_ESCAPES")},
            {"ansi", QStringLiteral("ANSI")},
            {"oracle", QStringLiteral("ORACLE")},
            {"empty_string_is_null", QStringLiteral("EMPTY_STRING_IS_NULL")}};
}
