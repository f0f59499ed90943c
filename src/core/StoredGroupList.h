#pragma once

#include "ResultError.h"

#include <QStringList>

// The names of the connection groups, kept in the settings so that a group without connections
// survives a restart. Other copies of the program may store them as well.

// The names stored now.
struct [[nodiscard]] StoredGroupNames : ResultError
{
    QStringList names;
};

// The list as stored now, what other copies stored since this one last looked included. Fails
// when the settings cannot be read.
StoredGroupNames loadStoredGroupNames();

// Stores `names` as the list. Fails when the settings could not be written, and then leaves
// nothing behind that a later read or write could take for stored; the caller holds the profile
// store's lock (ProfileStoreLock).
[[nodiscard]] ResultError writeStoredGroupNames(const QStringList &names);

// Stores what this copy changed in the list (`held`, its names in tree order, against `base`,
// what the list held when this copy last read or wrote it) into the list as other copies of the
// program may have stored it since (mergeGroupNames). Fails when the settings could not be
// written, or other copies could not be kept from storing meanwhile.
StoredGroupNames storeGroupChanges(const QStringList &base, const QStringList &held);
