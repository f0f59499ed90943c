#pragma once

#include <QStringList>

// The names of the connection groups, kept in the settings so that a group without connections
// survives a restart.
QStringList loadStoredGroupNames();

// False when the settings could not be written.
[[nodiscard]] bool storeGroupNames(const QStringList &names);
