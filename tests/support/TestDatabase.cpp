#include "TestDatabase.h"

#include "DatabaseBridge.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>

namespace {

int fixturePort()
{
    QFile file(qEnvironmentVariable("VADREL_TEST_DB_DIR") + QStringLiteral("/port"));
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

bool connect(DatabaseBridge &bridge, const QString &database)
{
    if (bridge.connectSync(connectionInfo(database)))
        return true;
    qWarning() << "test connect failed:" << bridge.lastError();
    return false;
}

} // namespace TestDatabase

ScratchDatabase::ScratchDatabase(const QString &prefix)
{
    static QAtomicInt counter;
    m_name = QStringLiteral("%1_%2_%3")
                 .arg(prefix)
                 .arg(QCoreApplication::applicationPid())
                 .arg(counter.fetchAndAddRelaxed(1));
    DatabaseBridge bridge;
    m_valid =
        TestDatabase::connect(bridge) &&
        bridge.executeScriptSync(QStringLiteral("CREATE DATABASE %1").arg(quotedName()), false);
}

ScratchDatabase::~ScratchDatabase()
{
    if (!m_valid)
        return;
    DatabaseBridge bridge;
    if (TestDatabase::connect(bridge))
        bridge.executeScriptSync(QStringLiteral("DROP DATABASE %1").arg(quotedName()), false);
}

QString ScratchDatabase::quotedName() const
{
    QString name = m_name;
    return QLatin1Char('`') + name.replace(QLatin1Char('`'), QLatin1String("``")) +
           QLatin1Char('`');
}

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
