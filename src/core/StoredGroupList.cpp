#include "StoredGroupList.h"

#include "ConnectionManager.h"
#include "ProfileMerge.h"
#include "ProfileStoreLock.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The group list has a settings scope of its own, apart from the theme's.
const QString Organisation = QStringLiteral("Vadrel");
const QString Application = QStringLiteral("Vadrel");
const QString GroupsKey = QStringLiteral("groups");

// QSettings (Qt 6.4) writes its file through a save file that, where the disk has room for its
// lock file but not for the whole new file, puts a short or empty file in place of the old one
// and reports no error: every setting would be lost, not only the groups. So the list is written
// only where the disk has room for the settings file as it will be, its lock and a block to spare.
bool hasRoomToWrite(const QSettings &settings, const QStringList &names)
{
    const QFileInfo file(settings.fileName());
    QDir folder = file.absoluteDir();
    while (!folder.exists() && folder.cdUp()) {
    }
    const QStorageInfo storage(folder.absolutePath());
    if (!storage.isValid() || storage.bytesAvailable() < 0)
        return true;
    const qint64 block = std::max(storage.blockSize(), 4096);
    const qint64 text = file.size() + 2 * names.join(u',').toUtf8().size() + 256;
    const qint64 needed = (text + block - 1) / block * block + 2 * block;
    return storage.bytesAvailable() >= needed;
}

} // namespace

QStringList loadStoredGroupNames()
{
    QSettings settings(Organisation, Application);
    settings.sync(); // reads what other copies stored since
    return settings.value(GroupsKey).toStringList();
}

ResultError writeStoredGroupNames(const QStringList &names)
{
    QSettings settings(Organisation, Application);
    const QString cannotWrite =
        QStringLiteral("The list of connection groups could not be written to ") +
        settings.fileName();
    if (!hasRoomToWrite(settings, names))
        return {cannotWrite + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOSPC))};
    settings.setValue(GroupsKey, names);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return {cannotWrite + QLatin1Char('.')};
    return {};
}

StoredGroupNames storeGroupChanges(const QStringList &base, const QStringList &held)
{
    StoredGroupNames stored;
    const ProfileStoreLock lock(ConnectionManager::profileFilePath());
    if (!lock.isLocked()) {
        stored.error = lock.error();
        return stored;
    }
    const QStringList names = mergeGroupNames(base, held, loadStoredGroupNames());
    if (const ResultError written = writeStoredGroupNames(names); !written.ok()) {
        stored.error = written.error;
        return stored;
    }
    stored.names = names;
    return stored;
}
