/*
 * Builds connection profiles for tests, either on the fixture server's login or on an unreachable
 * host, and writes and reads the program's stored profiles and group list. Profiles go through
 * ConnectionManager, and groups go to the QSettings of organization and application "Vadrel".
 * storedGroups reads a copy of that settings file so that it sees what the file holds, not what
 * this process has cached.
 */
#include "TestProfiles.h"

#include "TestDatabase.h"

#include "ConnectionManager.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace TestProfiles {

// Host, port and credentials come from the fixture's login, with no default database.
ConnectionInfo server(const QString &name, const QString &group)
{
    ConnectionInfo info = TestDatabase::connectionInfo();
    info.displayName = name;
    info.group = group;
    return info;
}

QList<ConnectionInfo> servers(const QStringList &names)
{
    QList<ConnectionInfo> profiles;
    for (const QString &name : names)
        profiles.append(server(name));
    return profiles;
}

ConnectionInfo offline(const QString &name, const QString &group)
{
    ConnectionInfo info;
    info.displayName = name;
    // The host name is built under the reserved "example" name, e.g. "alpha.example".
    info.host = name + QStringLiteral(".example");
    info.username = QStringLiteral("admin");
    info.group = group;
    return info;
}

bool store(const QList<ConnectionInfo> &profiles, const QStringList &groups)
{
    // On a failed profile write, the group list is left as it was.
    if (!ConnectionManager().saveAllConnections(profiles))
        return false;
    QSettings(QStringLiteral("Vadrel"), QStringLiteral("Vadrel"))
        .setValue(QStringLiteral("groups"), groups);
    return true;
}

QList<ConnectionInfo> stored()
{
    return ConnectionManager().loadConnections();
}

QStringList storedNamesAndGroups()
{
    QStringList lines;
    for (const ConnectionInfo &info : stored())
        lines.append(info.displayName + QStringLiteral(" @") + info.group);
    return lines;
}

QStringList storedGroups()
{
    // As the file holds it: QSettings keeps what it read and could not write of a file in this
    // program, so the file is read through a copy of its own.
    const QString file = QSettings(QStringLiteral("Vadrel"), QStringLiteral("Vadrel")).fileName();
    // The temporary folder and the copy inside it are removed when the function returns; with no
    // settings file, the result is an empty list.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("settings.conf"));
    if (!QFile::exists(file) || !QFile::copy(file, copy))
        return {};
    return QSettings(copy, QSettings::IniFormat).value(QStringLiteral("groups")).toStringList();
}

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/connections.json");
}

} // namespace TestProfiles
