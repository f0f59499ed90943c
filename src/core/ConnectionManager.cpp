#include "ConnectionManager.h"

// Placeholder until the profile file is implemented: nothing is stored or read.
ConnectionManager::ConnectionManager(QObject *parent) : QObject(parent) {}

bool ConnectionManager::saveConnection(const ConnectionInfo &)
{
    return false;
}

bool ConnectionManager::saveAllConnections(const QList<ConnectionInfo> &)
{
    return false;
}

QList<ConnectionInfo> ConnectionManager::loadConnections()
{
    return {};
}

QList<ConnectionInfo> ConnectionManager::loadFromFile(const QString &, const QString &)
{
    return {};
}

bool ConnectionManager::saveToFile(const QList<ConnectionInfo> &, const QString &, const QString &)
{
    return false;
}
