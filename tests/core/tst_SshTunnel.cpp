/*
 * Tests both the ssh command line that SshTunnel builds and live database connections that
 * DatabaseBridge opens through an ssh port forward. The argument tests call SshTunnel::arguments
 * directly and need no server. The live tests read the fixture directory named by
 * VADREL_TEST_SSH_DIR for the sshd port, user, password and client key, build a profile with
 * tunnelProfile, then connect, fail, cancel or reconnect through the bridge or a JobRunner job.
 * init deletes the user's known_hosts before each test, and cleanup fails any test that leaves an
 * ssh child of this process, which it finds by scanning /proc.
 */
#include "DatabaseBridge.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "SshTunnel.h"
#include "TestDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// Tunnels go through the throwaway sshd of the "ssh" fixture to the "db" fixture's server.
namespace {

// Plain concatenation: if the variable is unset the result is "/" plus the name, which normally
// does not exist, so reads through readSshFixture fail.
QString sshFixtureFile(const QString &name)
{
    return qEnvironmentVariable("VADREL_TEST_SSH_DIR") + QLatin1Char('/') + name;
}

QString readSshFixture(const QString &name)
{
    QFile file(sshFixtureFile(name));
    // An unreadable or missing fixture gives a null string, which callers turn into port 0 or an
    // empty user.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // trimmed() drops the trailing newline a fixture file usually ends with, so "2222\n" parses as
    // 2222.
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool sshServerAvailable()
{
    // toInt() of an empty or non-numeric string is 0, so a missing port file counts as no server.
    return readSshFixture(QStringLiteral("port")).toInt() > 0;
}

// The do/while(false) wrapper makes the macro one statement; QSKIP returns from the calling
// function, so it only works directly inside a test slot.
#define REQUIRE_SSH_SERVER()                                                                       \
    do {                                                                                           \
        VADREL_REQUIRE_TEST_DATABASE();                                                            \
        if (!sshServerAvailable())                                                                 \
            QSKIP("the test sshd is not running (run through ctest)");                             \
    } while (false)

// Starts from the test database profile so its port and credentials stay, then routes it through
// the fixture sshd on the loopback address.
ConnectionInfo tunnelProfile(const QString &method, const QString &password, const QString &keyPath)
{
    ConnectionInfo info = TestDatabase::connectionInfo();
    info.host = QStringLiteral("LocalHost"); // the database as the SSH server sees it
    info.useSsh = true;
    info.sshHost = QStringLiteral("127.0.0.1");
    // A missing port fixture yields port 0 here; live tests guard against that with
    // REQUIRE_SSH_SERVER first.
    info.sshPort = readSshFixture(QStringLiteral("port")).toInt();
    info.sshUser = readSshFixture(QStringLiteral("user"));
    info.sshAuthMethod = method;
    info.sshPassword = password;
    info.sshKeyPath = keyPath;
    return info;
}

QString knownHostsPath()
{
    // QDir::homePath() follows HOME, so an EnvironmentOverride of HOME also moves this file.
    return QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
}

// The ssh processes this test program started and that have not been reaped.
QList<qint64> sshChildren()
{
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        // Entries such as "sys" have no stat file and are skipped; "self" opens but is this
        // program, not ssh.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ..."
        const QByteArray line = stat.readAll();
        // The command name may hold spaces or parentheses, so the last ')' marks its end rather
        // than the first.
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // After ") " the fields are state then parent pid, so rest.value(1) is the ppid; value()
        // returns an empty array on a short line instead of reading past the end.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        // A zombie keeps its stat entry, so an ssh that exited but was never waited for still
        // counts.
        if (line.mid(open + 1, close - open - 1) == "ssh" && rest.value(1) == self)
            pids.append(entry.toLongLong());
    }
    return pids;
}

// Entries may be hashed, so ssh-keygen looks the host up.
bool knownHostsHold(const QString &host)
{
    // ssh-keygen -F prints the matching known_hosts lines and is checked for exit code 0; a
    // failure to start or a run past 10 s makes waitForFinished false.
    QProcess lookup;
    lookup.start(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-F"), host, QStringLiteral("-f"), knownHostsPath()});
    return lookup.waitForFinished(10000) && lookup.exitCode() == 0 &&
           !lookup.readAllStandardOutput().isEmpty();
}

bool processExists(qint64 pid)
{
    // A zombie keeps its /proc entry, so this is false only once the process is gone and reaped.
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

QStringList askpassFilesLeft()
{
    QStringList found;
    // Searches subdirectories too, so askpass helpers placed in a private folder under the temp
    // directory are still found.
    QDirIterator it(QDir::tempPath(), {QStringLiteral("ssh_askpass*")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Sets an environment variable for the lifetime of a scope and writes the saved value back on
// destruction.
class EnvironmentOverride
{
public:
    // A null value means "leave the variable alone", which the home-override test uses for rows
    // with an empty home.
    EnvironmentOverride(const char *name, const QByteArray &value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_active(!value.isNull())
    {
        if (m_active)
            qputenv(m_name, value);
    }
    ~EnvironmentOverride()
    {
        if (m_active)
            qputenv(m_name, m_old);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char *m_name;
    QByteArray m_old;
    bool m_active;
};

} // namespace

class tst_SshTunnel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void forwardTarget_data();
    void forwardTarget();
    void argumentList();
    void unsafeTargetsAreRefused_data();
    void unsafeTargetsAreRefused();

    void connectsThroughTunnel_data();
    void connectsThroughTunnel();
    void failuresCarrySshMessage_data();
    void failuresCarrySshMessage();
    void cancelDuringTunnelWaitEndsSsh();
    void cancelStopsAJobConnectBehindTheTunnel();
    void reconnectReplacesTunnel();
};

void tst_SshTunnel::init()
{
    // Without a recorded key, each test goes through the first-contact accept-new path, and
    // knownHostsHold sees only what this test wrote.
    QFile::remove(knownHostsPath());
}

void tst_SshTunnel::cleanup()
{
    // Failing here fails the test just run, so a bridge or job that leaves its ssh running is
    // caught in every test.
    QCOMPARE(sshChildren(), QList<qint64>());
}

void tst_SshTunnel::forwardTarget_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("forward");
    // clang-format off
    QTest::newRow("localhost")          << "localhost"      << "41000:127.0.0.1:3307";
    QTest::newRow("localhost_capitals") << "LOCALhost"      << "41000:127.0.0.1:3307";
    QTest::newRow("contains_localhost") << "mylocalhost"    << "41000:mylocalhost:3307";
    QTest::newRow("name")               << "db.example.com" << "41000:db.example.com:3307";
    QTest::newRow("ipv4")               << "10.0.0.5"       << "41000:10.0.0.5:3307";
    // IPv6 literals are bracketed so their colons are not read as -L field separators, and an
    // already bracketed one is not wrapped again.
    QTest::newRow("ipv6")               << "::1"            << "41000:[::1]:3307";
    QTest::newRow("ipv6_bracketed")     << "[fd00::5]"      << "41000:[fd00::5]:3307";
    // Percent signs are left single in the -L value, unlike the -o values where they are doubled.
    QTest::newRow("percent_kept")       << "db%2"           << "41000:db%2:3307";
    // clang-format on
}

void tst_SshTunnel::forwardTarget()
{
    QFETCH(QString, host);
    QFETCH(QString, forward);
    ConnectionInfo info;
    info.host = host;
    info.port = 3307;
    // Listen port 41000 and database port 3307 frame every expected value; only the word after -L
    // is checked.
    const QStringList args = SshTunnel::arguments(info, 41000, QStringLiteral("/h/.ssh/kh"));
    const qsizetype flag = args.indexOf(QStringLiteral("-L"));
    QVERIFY(flag >= 0);
    QCOMPARE(args.value(flag + 1), forward);
}

void tst_SshTunnel::argumentList()
{
    ConnectionInfo info;
    info.host = QStringLiteral("db");
    info.port = 3306;
    info.sshHost = QStringLiteral("gate.example.com");
    info.sshPort = 2222;
    info.sshUser = QStringLiteral("ann");
    info.sshAuthMethod = QStringLiteral("Password"); // key options follow the path alone
    info.sshKeyPath = QStringLiteral("/keys/my key 100%");
    // The exact, ordered argument list: no host key prompt, keepalives every 30 s with 4 misses
    // allowed, and failure when the forward cannot be set up.
    const QStringList expected = {"-N",
                                  "-C",
                                  "-c",
                                  "aes128-gcm@openssh.com,aes128-ctr",
                                  "-L",
                                  "5000:db:3306",
                                  "ann@gate.example.com",
                                  "-p",
                                  "2222",
                                  "-o",
                                  "StrictHostKeyChecking=accept-new",
                                  "-o",
                                  "UserKnownHostsFile=\"/home/J \\\"Doe\\\" 5%%/.ssh/known_hosts\"",
                                  "-o",
                                  "ServerAliveInterval=30",
                                  "-o",
                                  "ServerAliveCountMax=4",
                                  "-o",
                                  "ExitOnForwardFailure=yes",
                                  "-o",
                                  "IdentityFile=\"/keys/my key 100%%\"",
                                  "-o",
                                  "IdentitiesOnly=yes"};
    // The known hosts path holds a blank, quotes and a percent: inside -o it is wrapped in double
    // quotes, inner quotes get a backslash, and "5%" becomes "5%%".
    QCOMPARE(
        SshTunnel::arguments(info, 5000, QStringLiteral("/home/J \"Doe\" 5%/.ssh/known_hosts")),
        expected);

    // With no key path neither IdentityFile nor IdentitiesOnly may appear; the substring "Identit"
    // matches both.
    info.sshKeyPath.clear();
    QCOMPARE(
        SshTunnel::arguments(info, 5000, QStringLiteral("/k")).filter(QStringLiteral("Identit")),
        QStringList());
}

void tst_SshTunnel::unsafeTargetsAreRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("error");
    // The marker file could only appear if a refused value had reached ssh as an option.
    const QString marker = QDir::tempPath() + QStringLiteral("/pwned");
    // clang-format off
    QTest::newRow("user_option")  << "-oProxyCommand=touch " + marker << "127.0.0.1"
                                  << "Invalid SSH user";
    QTest::newRow("host_option")  << "ann" << "-oProxyCommand=touch " + marker
                                  << "Invalid SSH host";
    // Blanks, tabs, newlines, control characters and a leading '-' in user or host are each
    // refused with an error starting with the expected prefix.
    QTest::newRow("user_blank")   << "ann smith" << "127.0.0.1" << "Invalid SSH user";
    QTest::newRow("host_tab")     << "ann" << "gate\texample" << "Invalid SSH host";
    QTest::newRow("host_newline") << "ann" << "gate\n-oProxyCommand=x" << "Invalid SSH host";
    QTest::newRow("user_control") << QStringLiteral("ann\x01") << "127.0.0.1"
                                  << "Invalid SSH user";
    // clang-format on
}

void tst_SshTunnel::unsafeTargetsAreRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, host);
    QFETCH(QString, error);
    ConnectionInfo info = TestDatabase::connectionInfo();
    info.useSsh = true;
    info.sshUser = user;
    info.sshHost = host;
    info.sshAuthMethod = QStringLiteral("Password");
    info.sshPassword = QStringLiteral("secret");
    DatabaseBridge bridge;
    // connectSync must fail before any process starts, which the checks on ssh children and on the
    // marker confirm.
    QVERIFY(!bridge.connectSync(info).ok());
    QVERIFY2(bridge.lastError().startsWith(error), qPrintable(bridge.lastError()));
    // Nothing ran: no ssh, and so no proxy command either.
    QCOMPARE(sshChildren(), QList<qint64>());
    QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("pwned*")}), QStringList());
}

void tst_SshTunnel::connectsThroughTunnel_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("withPassword");
    // A key copied into the temp directory lets one row test a path with a blank and a percent
    // sign.
    QTest::addColumn<QString>("keyCopy"); // where the client key is copied to, "" for none
    QTest::addColumn<QString>("home");    // a home folder to use instead, "" for the usual
    // clang-format off
    QTest::newRow("password")         << "Password" << true << "" << "";
    QTest::newRow("key")              << "Public Key" << false << "id_key" << "";
    QTest::newRow("password_and_key") << "Password and Public Key" << true << "id_key" << "";
    QTest::newRow("key_path_with_blank_and_percent")
        << "Public Key" << false << "my keys/id 100%" << "";
    QTest::newRow("home_with_blank_quote_percent")
        << "Password" << true << "" << "home of \"J\" 5%";
    // clang-format on
}

void tst_SshTunnel::connectsThroughTunnel()
{
    REQUIRE_SSH_SERVER();
    QFETCH(QString, method);
    QFETCH(bool, withPassword);
    QFETCH(QString, keyCopy);
    QFETCH(QString, home);

    // For rows with a home name, HOME points at a folder under the temp directory for the rest of
    // the test, which moves known_hosts into a path with a blank, quote and percent.
    const EnvironmentOverride homeOverride(
        "HOME",
        home.isEmpty() ? QByteArray() : (QDir::tempPath() + QLatin1Char('/') + home).toUtf8());
    // A fresh temporary home does not exist yet, and ssh needs it to create .ssh/known_hosts.
    QVERIFY(QDir().mkpath(QDir::homePath()));
    QString keyPath;
    if (!keyCopy.isEmpty()) {
        keyPath = QDir::tempPath() + QLatin1Char('/') + keyCopy;
        QVERIFY(QDir().mkpath(QFileInfo(keyPath).absolutePath()));
        // QFile::copy does not overwrite, so a copy left by an earlier run is removed first.
        QFile::remove(keyPath);
        QVERIFY(QFile::copy(sshFixtureFile(QStringLiteral("id_ed25519")), keyPath));
        // ssh ignores private keys readable by others, so the copy is limited to the owner.
        QVERIFY(QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner));
    }
    const QString password = withPassword ? readSshFixture(QStringLiteral("password")) : QString();

    {
        DatabaseBridge bridge;
        const ConnectResult connected =
            bridge.connectSync(tunnelProfile(method, password, keyPath));
        QVERIFY2(connected.ok(), qPrintable(connected.error));
        // Getting 42 back shows a full query round trip through the tunnel, not only a successful
        // connect.
        const QueryResult result = bridge.executeNativeQuerySync(QStringLiteral("SELECT 40 + 2"));
        QCOMPARE(result.error, QString());
        QCOMPARE(result.rows.value(0).value(0).toInt(), 42);

        // While connected exactly one ssh runs, and the askpass helper files are already gone.
        QCOMPARE(sshChildren().size(), 1);
        QCOMPARE(askpassFilesLeft(), QStringList());
        // The server's key was recorded in the user's own known hosts, to be checked next time.
        QVERIFY(knownHostsHold(QStringLiteral("[127.0.0.1]:") +
                               readSshFixture(QStringLiteral("port"))));
    }
    // cleanup() checks that the bridge took its ssh process with it.
}

void tst_SshTunnel::failuresCarrySshMessage_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sshHost");
    // An empty name leaves known_hosts absent; a name seeds it with that fixture before
    // connecting.
    QTest::addColumn<QString>("knownHosts"); // fixture file to seed the known hosts with
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("wrong_password")   << "Password" << "not-the-password" << "127.0.0.1" << ""
                                      << "Permission denied";
    QTest::newRow("unknown_host")     << "Password" << "x" << "no-such-host.invalid" << ""
                                      << "Could not resolve hostname";
    QTest::newRow("changed_host_key") << "Public Key" << "" << "127.0.0.1" << "wrong_known_hosts"
                                      << "Host key verification failed";
    // clang-format on
}

void tst_SshTunnel::failuresCarrySshMessage()
{
    REQUIRE_SSH_SERVER();
    QFETCH(QString, method);
    QFETCH(QString, password);
    QFETCH(QString, sshHost);
    QFETCH(QString, knownHosts);
    QFETCH(QString, message);
    if (!knownHosts.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(knownHostsPath()).absolutePath()));
        // init removed known_hosts, so the seeded file is the only record ssh can check the host
        // key against.
        QVERIFY(QFile::copy(sshFixtureFile(knownHosts), knownHostsPath()));
    }
    // The fixture key is passed only for Public Key rows; password rows get no key path.
    ConnectionInfo info = tunnelProfile(method, password,
                                        method == QLatin1String("Public Key")
                                            ? sshFixtureFile(QStringLiteral("id_ed25519"))
                                            : QString());
    info.sshHost = sshHost;

    DatabaseBridge bridge;
    QVERIFY(!bridge.connectSync(info).ok());
    // The failure text starts with a fixed prefix and then carries ssh's own message.
    QVERIFY2(bridge.lastError().startsWith(QLatin1String("SSH Connection failed: ")),
             qPrintable(bridge.lastError()));
    QVERIFY2(bridge.lastError().contains(message), qPrintable(bridge.lastError()));
    // A failed tunnel leaves the bridge unconnected, so a later query reports "Not connected"
    // instead of using a half-built connection.
    QCOMPARE(bridge.executeNativeQuerySync(QStringLiteral("SELECT 1")).error,
             QStringLiteral("Not connected"));
    QCOMPARE(askpassFilesLeft(), QStringList());
}

void tst_SshTunnel::cancelDuringTunnelWaitEndsSsh()
{
    REQUIRE_SSH_SERVER();
    // A server that accepts the connection and never answers keeps ssh waiting.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ConnectionInfo info = tunnelProfile(QStringLiteral("Password"), QStringLiteral("x"), {});
    // Pointing ssh at the silent listener makes it hang waiting for the server's greeting, before
    // any authentication.
    info.sshPort = silent.serverPort();

    DatabaseBridge bridge;
    QFuture<bool> connected = bridge.connectAsync(info);
    // First ssh's TCP connect is awaited, then QTRY polls up to 10 s until the process is visible,
    // so the cancel hits a running ssh.
    QVERIFY(silent.waitForNewConnection(10000));
    QTRY_COMPARE_WITH_TIMEOUT(sshChildren().size(), 1, 10000);
    const qint64 pid = sshChildren().first();

    // Cancelling makes the async connect finish with false, flags it as cancelled and leaves
    // lastError empty.
    bridge.cancelConnect();
    connected.waitForFinished();
    QVERIFY(!connected.result());
    QVERIFY(bridge.connectWasCancelled());
    // Ended by the cancel, not by the tunnel's own time-out, which would have left its text.
    QCOMPARE(bridge.lastError(), QString());
    // The ssh process must be ended and reaped, not left behind, once the cancelled connect
    // returns.
    QVERIFY(!processExists(pid));
}

// The tunnel is up, but the database behind it never answers: cancelling the job ends its
// connect and the tunnel at once, not when the connect times out (set far beyond the test's own
// time).
void tst_SshTunnel::cancelStopsAJobConnectBehindTheTunnel()
{
    REQUIRE_SSH_SERVER();
    // With a connect time-out of an hour only the cancel can finish the job within the 60 s wait;
    // the scope guard puts back 10 s even if a check fails.
    DatabaseBridge::setConnectTimeout(3600);
    const auto restore = qScopeGuard([] { DatabaseBridge::setConnectTimeout(10); });
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ConnectionInfo info = tunnelProfile(QStringLiteral("Public Key"), {},
                                        sshFixtureFile(QStringLiteral("id_ed25519")));
    // The database target is the silent listener as sshd sees it, so the tunnel comes up but the
    // connect behind it never gets an answer.
    info.host = QStringLiteral("127.0.0.1");
    info.port = silent.serverPort();

    JobRunner runner;
    // The lambda copies info, so the job keeps its own profile while it runs.
    JobHandle *job = runner.start(
        QStringLiteral("connect"),
        [info](JobContext &context) {
            const JobConnectionResult connection = context.openConnection(info);
            return connection.ok() ? context.done() : context.failed(connection.error);
        },
        nullptr);
    // sshd opens the forward to the silent server once the client connects through it.
    QVERIFY(silent.waitForNewConnection(30000));
    // The spy exists before cancel() so a finished signal emitted during the cancel is not missed.
    QSignalSpy finished(job, &JobHandle::finished);
    job->cancel();
    QVERIFY(finished.wait(60000));
    QVERIFY2(job->outcome().isCancelled(), qPrintable(job->outcome().error));
    // cleanup() checks that the tunnel's ssh is gone.
}

void tst_SshTunnel::reconnectReplacesTunnel()
{
    REQUIRE_SSH_SERVER();
    DatabaseBridge bridge;
    const ConnectResult connected = bridge.connectSync(tunnelProfile(
        QStringLiteral("Public Key"), {}, sshFixtureFile(QStringLiteral("id_ed25519"))));
    QVERIFY2(connected.ok(), qPrintable(connected.error));
    const QList<qint64> first = sshChildren();
    QCOMPARE(first.size(), 1);

    // A second, direct connection ends the bridge's server session by its id, so the bridge's
    // connection breaks while its tunnel stays up.
    DatabaseBridge killer;
    QVERIFY(TestDatabase::connect(killer));
    QVERIFY(TestDatabase::endSession(killer, bridge.serverConnectionId()));
    // The lost session is found by the next reading statement, which reconnects through a
    // new tunnel.
    const QueryResult result = bridge.executeNativeQuerySync(QStringLiteral("SELECT 1"));
    QCOMPARE(result.error, QString());
    const QList<qint64> second = sshChildren();
    QCOMPARE(second.size(), 1);
    // A new pid, with the old one gone, shows the tunnel was replaced rather than reused or left
    // running beside a new one.
    QVERIFY(second.first() != first.first());
    QVERIFY(!processExists(first.first()));
}

// Runs the tests under a QCoreApplication without a GUI; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_SshTunnel)
#include "tst_SshTunnel.moc"
