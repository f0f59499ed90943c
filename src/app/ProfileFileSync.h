#pragma once

#include "ConnectionManager.h"
#include "ProfileMerge.h"
#include "ResultError.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

class ConnectionProfiles;
class QTreeWidgetItem;

// What a save of the tree's profiles came to; nothing was written when it failed.
struct [[nodiscard]] ProfileSave : ResultError
{
};

// The connection tree's profiles and groups against the profile file and the stored group list,
// which other copies of the program may save as well. It remembers what the file and the list
// held when this copy last read or wrote them: a save writes this copy's change since then into
// them as they are now, so that what another copy saved meanwhile stays, and the tree then shows
// what they hold, the other copies' additions, edits and deletions included.
class ProfileFileSync final
{
public:
    // Whether a connection item's connection is open or has tabs. Such an item stays when
    // another copy deleted its profile, and the profile is written again: removing it would
    // close the connection and its tabs under the user.
    using InUse = std::function<bool(const QTreeWidgetItem *connectionItem)>;

    ProfileFileSync(ConnectionProfiles &profiles, InUse inUse);
    ProfileFileSync(const ProfileFileSync &) = delete;
    ProfileFileSync &operator=(const ProfileFileSync &) = delete;

    // Adds the stored profiles to the empty tree, each under its group item, and remembers them.
    // True when the profile file could not be read and the user has not been told so yet: the
    // caller tells (unreadableFileNotice), once.
    [[nodiscard]] bool loadProfiles();
    // The stored group list, as the tree was given it.
    void setStoredGroups(const QStringList &names);

    // Writes the tree's profiles; on success the tree shows what the file now holds, and loses
    // the empty groups another copy deleted. On failure the tree is as it was: the caller takes
    // its change back, then calls showStoredProfiles.
    ProfileSave saveProfiles();
    // The tree's profiles as the file holds them, where it can be read: a change that could
    // not be saved is taken back, and what other copies saved appears.
    void showStoredProfiles();
    // Writes the tree's group list when it changed here; on success the tree shows the groups
    // another copy added, and loses the empty ones another copy deleted.
    [[nodiscard]] ResultError saveGroups();

    // What the user is told about a profile file that cannot be read: where it is, that it
    // stays as it is, and that the next save copies it aside.
    static QString unreadableFileNotice();

private:
    // Shows `profiles`, the file's list, in the tree: `items`' profiles are those at `at` (-1:
    // gone), and the other profiles get new items.
    void show(const QList<ConnectionInfo> &profiles, const QList<QTreeWidgetItem *> &items,
              const QList<qsizetype> &at);
    // `itemOf`: the item of each of `profiles`, where there is one yet.
    void showProfile(const QList<ConnectionInfo> &profiles, qsizetype j,
                     const QList<QTreeWidgetItem *> &itemOf);
    void place(const QList<ConnectionInfo> &profiles, qsizetype j,
               const QList<QTreeWidgetItem *> &itemOf);
    // Removes the empty group items that the stored group list held `before` and no longer
    // does `now`: another copy deleted them.
    void dropGroupsRemovedElsewhere(const QStringList &before, const QStringList &now);

    ConnectionProfiles &m_profiles;
    InUse m_inUse;
    ConnectionManager m_manager;
    StoredProfiles m_stored;
    QStringList m_storedGroups;
    // Which profile of the file each connection item was when the file was last read or written
    // here; an item added since has none.
    QHash<const QTreeWidgetItem *, StoredProfileKey> m_keys;
    bool m_unreadableTold = false;
};
