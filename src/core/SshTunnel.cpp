#include "SshTunnel.h"

#include "ConnectionInfo.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMutexLocker>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <utility>

namespace {

constexpr int kLaunchWaitMs = 30000;
constexpr int kForwardPolls = 200;
constexpr int kProbeWaitMs = 25;
constexpr int kPollPauseMs = 25;

const QString kAskpassName = QStringLiteral("ssh_askpass");
const QString kErrorLogName = QStringLiteral("ssh_errors.log");
// The password reaches the askpass script through ssh's environment only; it is never written
// to disk.
const QString kPasswordVariable = QStringLiteral("VADREL_SSH_PASSWORD");

SshTunnel::OpenResult failed(const QString &error)
{
    return {SshTunnel::Outcome::Failed, error};
}

bool usesPassword(const ConnectionInfo &info)
{
    return (info.sshAuthMethod == QLatin1String("Password") ||
            info.sshAuthMethod == QLatin1String("Password and Public Key")) &&
           !info.sshPassword.isEmpty();
}

bool isUnsafeForSsh(const QString &value)
{
    if (value.startsWith(QLatin1Char('-')))
        return true;
    for (const QChar c : value) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// ssh expands %-tokens in file names; "%%" stands for a literal percent sign.
QString escapePercent(const QString &path)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('%'), QLatin1String("%%"));
    return escaped;
}

// ssh splits the value of -o at blanks unless it is quoted, and undoes backslash escapes.
QString quotedOptionValue(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString forwardTarget(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("127.0.0.1");
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        return QLatin1Char('[') + host + QLatin1Char(']');
    return host;
}

int freeLocalPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const int port = server.serverPort();
    server.close();
    return port;
}

// The user's own known hosts, so that a key accepted once is checked on every later connect.
QString knownHostsFile()
{
    const QString folder = QDir::homePath() + QStringLiteral("/.ssh");
    if (!QDir(folder).exists() && QDir().mkpath(folder)) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder + QStringLiteral("/known_hosts");
}

bool writeAskpassScript(const QString &path)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray body = "#!/bin/sh\nprintf '%s\\n' \"$" + kPasswordVariable.toLatin1() + "\"\n";
    const bool written = script.write(body) == body.size();
    script.close();
    return written && script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

SshTunnel::SshTunnel() = default;

SshTunnel::~SshTunnel()
{
    close();
}

QString SshTunnel::checkTarget(const ConnectionInfo &info)
{
    if (isUnsafeForSsh(info.sshUser)) {
        return QStringLiteral("Invalid SSH user: it must not start with \"-\" or contain blanks "
                              "or control characters.");
    }
    if (isUnsafeForSsh(info.sshHost)) {
        return QStringLiteral("Invalid SSH host: it must not start with \"-\" or contain blanks "
                              "or control characters.");
    }
    return QString();
}

QStringList SshTunnel::arguments(const ConnectionInfo &info, int localPort,
                                 const QString &knownHostsFile)
{
    QStringList args = {
        QStringLiteral("-N"),
        QStringLiteral("-C"),
        QStringLiteral("-c"),
        QStringLiteral("aes128-gcm@openssh.com,aes128-ctr"),
        QStringLiteral("-L"),
        QStringLiteral("%1:%2:%3")
            .arg(QString::number(localPort), forwardTarget(info.host), QString::number(info.port)),
        QStringLiteral("%1@%2").arg(info.sshUser, info.sshHost),
        QStringLiteral("-p"),
        QString::number(info.sshPort),
        QStringLiteral("-o"),
        QStringLiteral("StrictHostKeyChecking=accept-new"),
        QStringLiteral("-o"),
        QStringLiteral("UserKnownHostsFile=") + quotedOptionValue(escapePercent(knownHostsFile)),
        QStringLiteral("-o"),
        QStringLiteral("ServerAliveInterval=30"),
        QStringLiteral("-o"),
        QStringLiteral("ServerAliveCountMax=4"),
        // Without it ssh keeps running when another program took the local port first, and
        // the database login would go to that program.
        QStringLiteral("-o"),
        QStringLiteral("ExitOnForwardFailure=yes"),
    };
    if (!info.sshKeyPath.isEmpty()) {
        // Not -i: ssh checks that path before expanding its %-tokens, so a path holding "%"
        // could not be given there. Quoted, blanks survive too.
        args << QStringLiteral("-o")
             << QStringLiteral("IdentityFile=") + quotedOptionValue(escapePercent(info.sshKeyPath))
             << QStringLiteral("-o") << QStringLiteral("IdentitiesOnly=yes");
    }
    return args;
}

SshTunnel::OpenResult SshTunnel::open(const ConnectionInfo &info,
                                      const std::atomic<bool> &cancelRequested)
{
    close();
    if (const QString problem = checkTarget(info); !problem.isEmpty()) {
        return failed(problem);
    }
    const int port = freeLocalPort();
    if (port == 0) {
        return failed(QStringLiteral("Cannot find free local port for SSH tunnel."));
    }
    m_localPort = port;

    // A private folder (mode 0700) for the askpass script and ssh's error output.
    auto files = std::make_unique<QTemporaryDir>(
        QStandardPaths::writableLocation(QStandardPaths::TempLocation) +
        QStringLiteral("/vadrel-ssh-XXXXXX"));
    if (!files->isValid())
        files.reset();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (files && usesPassword(info) && writeAskpassScript(files->filePath(kAskpassName))) {
        environment.insert(QStringLiteral("SSH_ASKPASS"),
                           QDir::toNativeSeparators(files->filePath(kAskpassName)));
        environment.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral("dummy:0"));
        environment.insert(kPasswordVariable, info.sshPassword);
    }

    auto *process = new QProcess;
    // The connecting thread is usually a pool thread without an event loop, and close() may
    // come from another thread. Without thread affinity the process object gets no socket
    // notifiers, so it is driven by its waitFor* calls alone and may be ended from any thread.
    process->moveToThread(nullptr);
    process->setProgram(QStringLiteral("ssh"));
    process->setArguments(arguments(info, port, knownHostsFile()));
    process->setProcessEnvironment(environment);
    // Files instead of pipes: nobody reads a pipe once the tunnel is up, and a full one would
    // stall ssh. The error log is read when ssh gives up.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(files ? files->filePath(kErrorLogName) : QProcess::nullDevice());
    process->start(QIODevice::ReadWrite);
    if (!process->waitForStarted(kLaunchWaitMs)) {
        endProcess(process);
        return failed(QStringLiteral("Failed to launch SSH client."));
    }
    {
        // Published only if no cancel came during the launch; a later cancel finds it here.
        QMutexLocker locker(&m_mutex);
        if (!cancelRequested.load(std::memory_order_acquire)) {
            m_process = std::exchange(process, nullptr);
            m_files = std::move(files);
        }
    }
    if (process) {
        endProcess(process);
        return {Outcome::Cancelled, {}};
    }

    for (int poll = 0; poll < kForwardPolls; ++poll) {
        if (cancelRequested.load(std::memory_order_acquire)) {
            close();
            return {Outcome::Cancelled, {}};
        }
        {
            QMutexLocker locker(&m_mutex);
            if (!m_process)
                return {Outcome::Cancelled, {}};
            m_process->waitForFinished(0); // notices an exit without an event loop
            if (m_process->state() == QProcess::NotRunning) {
                const QString output = errorOutputLocked();
                locker.unlock();
                close();
                return failed(QStringLiteral("SSH Connection failed: ") + output);
            }
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        if (probe.waitForConnected(kProbeWaitMs)) {
            probe.disconnectFromHost();
            QMutexLocker locker(&m_mutex);
            removeAskpassLocked();
            return {Outcome::Up, {}};
        }
        probe.abort();
        QThread::msleep(kPollPauseMs);
    }
    close();
    if (cancelRequested.load(std::memory_order_acquire))
        return {Outcome::Cancelled, {}};
    return failed(QStringLiteral("SSH Tunnel timeout. Check SSH logs."));
}

void SshTunnel::close()
{
    QProcess *process = nullptr;
    std::unique_ptr<QTemporaryDir> files;
    {
        QMutexLocker locker(&m_mutex);
        process = std::exchange(m_process, nullptr);
        files = std::move(m_files);
    }
    if (process)
        endProcess(process);
    // `files` removes the folder with whatever is left in it.
}

int SshTunnel::localPort() const
{
    return m_localPort;
}

qint64 SshTunnel::processId() const
{
    QMutexLocker locker(&m_mutex);
    return m_process ? m_process->processId() : 0;
}

void SshTunnel::endProcess(QProcess *process)
{
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
    delete process;
}

QString SshTunnel::errorOutputLocked() const
{
    if (!m_files)
        return QString();
    QFile log(m_files->filePath(kErrorLogName));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(log.readAll());
}

// The script is needed only while ssh authenticates.
void SshTunnel::removeAskpassLocked()
{
    if (m_files)
        QFile::remove(m_files->filePath(kAskpassName));
}
