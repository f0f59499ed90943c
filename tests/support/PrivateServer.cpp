/*
 * Drives a private MariaDB server through scripts/test-mariadb.sh, with one bash run per command
 * and the server's folder inside a temporary directory. Freezing and thawing skip the script and
 * signal the server's process directly. The constructor starts the server only if the temporary
 * directory was made, and the destructor stops it on that same condition. The port and process id
 * are read from files in the server's folder.
 */
#include "PrivateServer.h"

#include "TestDatabase.h"

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/types.h>

PrivateServer::PrivateServer(const QStringList &options)
    : m_options(options)
{
    // Stays false when the temporary directory could not be made or the start command failed.
    m_valid = m_parent.isValid() && run(QStringLiteral("start"));
}

PrivateServer::~PrivateServer()
{
    // Stop runs even if the start failed, as long as the temporary directory exists.
    if (m_parent.isValid())
        run(QStringLiteral("stop"));
}

void PrivateServer::useForTests() const
{
    // Only the environment changes; later code that reads VADREL_TEST_DB_DIR sees this folder.
    qputenv("VADREL_TEST_DB_DIR", folder().toLocal8Bit());
}

ConnectionInfo PrivateServer::connectionInfo(const QString &database) const
{
    ConnectionInfo info = TestDatabase::connectionInfo(database);
    QFile port(folder() + QStringLiteral("/port"));
    // The port is 0 when the port file cannot be opened or its text is not a number.
    info.port =
        port.open(QIODevice::ReadOnly) ? QString::fromLatin1(port.readAll()).trimmed().toInt() : 0;
    return info;
}

bool PrivateServer::halt()
{
    return run(QStringLiteral("halt"));
}

bool PrivateServer::resume()
{
    return run(QStringLiteral("resume"));
}

bool PrivateServer::freeze()
{
    return sendSignal(SIGSTOP);
}

bool PrivateServer::thaw()
{
    return sendSignal(SIGCONT);
}

bool PrivateServer::sendSignal(int signalNumber)
{
    QFile pidFile(folder() + QStringLiteral("/mariadbd.pid"));
    const qint64 pid =
        pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toLongLong() : 0;
    // A missing file or non-numeric text gives 0, which is refused here rather than passed to
    // kill, where 0 would signal the whole process group.
    if (pid <= 0) {
        qWarning() << "PrivateServer: no server process to signal";
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), signalNumber) == 0;
}

// The script removes its folder when the server stops: it is one inside the temporary one.
QString PrivateServer::folder() const
{
    return m_parent.filePath(QStringLiteral("server"));
}

bool PrivateServer::run(const QString &command)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The options go with every command, one per line, so a resume starts the server with the same
    // options.
    environment.insert(QStringLiteral("VADREL_TEST_DB_OPTIONS"), m_options.join(u'\n'));
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral("bash"), {qEnvironmentVariable("VADREL_SOURCE_DIR") +
                                              QStringLiteral("/scripts/test-mariadb.sh"),
                                          command, folder()});
    // The script gives up by itself when the server does not come up.
    const bool finished = script.waitForFinished(-1);
    if (finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0)
        return true;
    // The channels are merged, so the warning shows both the script's output and its errors.
    qWarning() << "test-mariadb.sh" << command << "failed:" << script.readAll();
    return false;
}
