/*
 * Reads and writes the group names under the "groups" key of this program's settings; a write
 * merges under a lock on the profile file.
 */
#include "StoredGroupList.h"

#include "ConnectionManager.h"
#include "ProfileMerge.h"
#include "ProfileStoreLock.h"

#include <QSettings>

namespace {

// The group list has a settings scope of its own, apart from the theme's.
const QString Organisation = QStringLiteral("Vadrel");
const QString Application = QStringLiteral("Vadrel");
const QString GroupsKey = QStringLiteral("groups");

} // namespace

QStringList loadStoredGroupNames()
{
    const QSettings settings(Organisation, Application);
    return settings.value(GroupsKey).toStringList();
}

StoredGroupNames storeGroupChanges(const QStringList &base, const QStringList &held)
{
    StoredGroupNames stored;
    const ProfileStoreLock lock(ConnectionManager::profileFilePath());
    // Without the lock nothing is read or written, and only the lock's error is returned.
    if (!lock.isLocked()) {
        stored.error = lock.error();
        return stored;
    }
    QSettings settings(Organisation, Application);
    settings.sync(); // reads what other copies stored since
    // mergeGroupNames gets the base, the held names and the stored ones; what it returns is both
    // written and returned.
    const QStringList names = mergeGroupNames(base, held, settings.value(GroupsKey).toStringList());
    settings.setValue(GroupsKey, names);
    settings.sync();
    // The status is read after the second sync, which writes the file.
    if (settings.status() != QSettings::NoError) {
        stored.error = QStringLiteral("The settings file could not be written.");
        return stored;
    }
    stored.names = names;
    return stored;
}
