#pragma once

#include "ConnectionInfo.h"
#include "ResultError.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Several copies of the program may keep the same profile file and group list. Each copy
// remembers what they held when it last read or wrote them; a save applies what the copy changed
// since then to what they hold now, so that it keeps what another copy saved meanwhile.

// Which profile of the file a profile is: its name there and, where the file holds several of
// that name (older files may), which of them, counted from 0.
struct StoredProfileKey
{
    QString name;
    int occurrence = 0;

    bool operator==(const StoredProfileKey &other) const = default;
};

// The key of every profile of a file's list, in its order.
QList<StoredProfileKey> storedProfileKeys(const QList<ConnectionInfo> &profiles);

// Per profile of `base`, the index of the same profile in `current`, the file as another copy
// may have saved it since; -1 where that copy deleted or renamed it. A profile is found by its
// name. Where several share a name (older files may hold such), each is found by its values
// first, and those left are paired in their order while both lists hold as many of the name:
// a count alone would take the next one's values where another copy deleted the first.
QList<qsizetype> matchStoredProfiles(const QList<ConnectionInfo> &base,
                                     const QList<ConnectionInfo> &current);

// A profile of this copy's tree.
struct HeldProfile
{
    // Which profile of the file it was when the file was last read or written here; none for a
    // profile added since.
    std::optional<StoredProfileKey> stored;
    ConnectionInfo profile;
};

// The profiles to write, and what became of each held profile.
struct [[nodiscard]] ProfileMerge : ResultError
{
    QList<ConnectionInfo> profiles;
    // Per held profile, its index in `profiles`; -1 when another copy deleted or renamed it: it
    // is not written again.
    QList<qsizetype> heldAt;
};

// This copy's change (`held` against `base`, what the file held when this copy last read or
// wrote it) applied to `current`, what the file holds now. A profile added here is appended, under
// a name no other profile has; an edited one is written over the file's, and goes to the end when
// it moved to another group; a deleted one is taken out; one that another copy deleted or renamed
// stays out. When the file is as this copy saw it, the held profiles are the result as they are,
// in their order. Fails, naming the profiles, when a profile edited or deleted here was also
// changed or deleted in another copy.
ProfileMerge mergeProfileChanges(const QList<ConnectionInfo> &base, const QList<HeldProfile> &held,
                                 const QList<ConnectionInfo> &current);

// The same for the names of the connection groups: the groups added here are appended, those
// removed here are taken out, and the others are as `current` holds them.
QStringList mergeGroupNames(const QStringList &base, const QStringList &held,
                            const QStringList &current);

// `name` when no profile has it; else `name` + " (2)", " (3)", ...: the store keys profiles by
// name, so a second profile of a taken name would replace the first.
QString freeProfileName(const QString &name, const QSet<QString> &taken);
