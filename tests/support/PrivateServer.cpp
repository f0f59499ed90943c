#include "PrivateServer.h"

#include "TestDatabase.h"

#include <QDebug>
#include <QFile>
#include <QProcess>

PrivateServer::PrivateServer()
{
    m_valid = m_parent.isValid() && run(QStringLiteral("start"));
}

PrivateServer::~PrivateServer()
{
    if (m_parent.isValid())
        run(QStringLiteral("stop"));
}

void PrivateServer::useForTests() const
{
    qputenv("VADREL_TEST_DB_DIR", folder().toLocal8Bit());
}

ConnectionInfo PrivateServer::connectionInfo(const QString &database) const
{
    ConnectionInfo info = TestDatabase::connectionInfo(database);
    QFile port(folder() + QStringLiteral("/port"));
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

// The script removes its folder when the server stops: it is one inside the temporary one.
QString PrivateServer::folder() const
{
    return m_parent.filePath(QStringLiteral("server"));
}

bool PrivateServer::run(const QString &command)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {qEnvironmentVariable("VADREL_SOURCE_DIR") +
                                              QStringLiteral("/scripts/test-mariadb.sh"),
                                          command, folder()});
    // The script gives up by itself when the server does not come up.
    const bool finished = script.waitForFinished(-1);
    if (finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0)
        return true;
    qWarning() << "test-mariadb.sh" << command << "failed:" << script.readAll();
    return false;
}
