#include "StoredGroupList.h"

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

bool storeGroupNames(const QStringList &names)
{
    QSettings settings(Organisation, Application);
    settings.setValue(GroupsKey, names);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
