#pragma once

#include "ConnectionManager.h"
#include "ProfileMerge.h"
#include "ResultError.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class ConnectionProfiles;
class QTreeWidgetItem;

// What a save of the tree's profiles and groups came to; nothing was written when it failed.
struct [[nodiscard]] ProfileSave : ResultError
{
    // The group list could not be read or written.
    bool groupListFailed = false;
};

// The connection tree's profiles and groups against the profile file and the stored group list,
// which other copies of the program may save as well. It remembers what the file and the list
// held when this copy last read or wrote them: a save writes this copy's change since then into
// them as they are now, so that what another copy saved meanwhile stays, and the tree then shows
// what they hold, the other copies' additions, edits, deletions and groups included.
//
// A connection whose profile another copy deleted or renamed leaves the tree, unless its
// connection is open here or it has tabs: then it stays, is never written again, and leaves once
// it is closed (dropUnused).
class ProfileFileSync final
{
public:
    // Whether a connection item's connection is open or has tabs.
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

    // One save of the tree's profiles and groups, both written or neither. The connection items
    // in `leaving` (and those under them) are on their way out of the tree: their profiles are
    // not written. On success the tree shows what the file and the list now hold. On failure
    // the tree is as it was: the caller takes its change back, then calls showStored.
    ProfileSave save(const QList<QTreeWidgetItem *> &leaving = {});
    // The tree's profiles and groups as stored, where the file can be read: a change that could
    // not be saved is taken back, and what other copies saved appears.
    void showStored();
    // Writes the tree's group list when it changed here (the groups that the stored profiles
    // name, at load); on success the tree shows the groups as stored.
    [[nodiscard]] ResultError saveGroups();

    // The groups as stored now: the stored list and the groups that the stored profiles name.
    // Nothing when the list cannot be read.
    std::optional<QStringList> storedGroupsNow();
    // Whether the group `name`, which the tree shows, is not stored any more: another copy of
    // the program renamed or deleted it. A name the tree does not show is a group to make.
    bool isGroupGoneElsewhere(const QString &name);
    // What the user is told about such a group.
    static QString groupGoneText(const QString &name);

    // The profile of a connection item as the profile file holds it; nothing for an item that
    // is gone, was never saved, or whose profile another copy deleted or renamed.
    std::optional<ConnectionInfo> storedProfile(const QTreeWidgetItem *connectionItem) const;
    // Whether another copy deleted or renamed the item's profile while it was in use here.
    bool isDeletedElsewhere(const QTreeWidgetItem *connectionItem) const;
    // The connections whose profile another copy deleted or renamed, and which are in use here
    // no more, leave the tree, and so does a group that another copy deleted with them.
    void dropUnused();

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
    // The tree's groups in its order, but those it shows only for connections that another copy
    // deleted with their group: a save does not bring them back.
    QStringList heldGroupNames() const;
    // Whether the tree shows the group, which the stored list does not hold, only for
    // connections that another copy deleted with it.
    bool isKeptOnlyForDeleted(const QString &group) const;
    // The stored group list is `now`, and was `before` when this copy last read or wrote it:
    // the groups another copy added appear, and the empty ones another copy deleted go.
    void showGroups(const QStringList &before, const QStringList &now);

    ConnectionProfiles &m_profiles;
    InUse m_inUse;
    ConnectionManager m_manager;
    StoredProfiles m_stored;
    QStringList m_storedGroups;
    // Which profile of the file each connection item was when the file was last read or written
    // here; an item added since, or deleted elsewhere, has none.
    QHash<const QTreeWidgetItem *, StoredProfileKey> m_keys;
    QSet<QTreeWidgetItem *> m_deletedElsewhere;
    bool m_unreadableTold = false;
};
