#pragma once

#include "ConnectionInfo.h"

#include <QList>
#include <QObject>

// The user's connection profiles in the enciphered profile file, and profile files at any path
// for import and export. Holds no state: every load reads the file, every save rewrites it.
class ConnectionManager final : public QObject
{
    Q_OBJECT

public:
    explicit ConnectionManager(QObject *parent = nullptr);

    bool saveConnection(const ConnectionInfo &info);
    bool saveAllConnections(const QList<ConnectionInfo> &list);
    QList<ConnectionInfo> loadConnections();
    QList<ConnectionInfo> loadFromFile(const QString &path, const QString &password);
    bool saveToFile(const QList<ConnectionInfo> &list, const QString &path,
                    const QString &password);
};
