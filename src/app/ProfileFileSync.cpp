/*
 * Keeps the connection tree in step with the stored profile file and the stored group list.
 * m_stored holds the last copy this program read or wrote, and m_keys ties each tree item to its
 * profile's stored key. m_deletedElsewhere holds items whose profile left the file while they were
 * still in use here. Reads (loadProfiles, showStored) and writes (save, saveGroups) all end in
 * show and showGroups. These match stored profiles to existing items by position, update, add and
 * place items, and remove what is gone. Items kept for use are removed later by dropUnused once
 * the in-use test says they are free.
 */
#include "ProfileFileSync.h"

#include "ConnectionProfiles.h"
#include "ConnectionTreeItems.h"
#include "StoredGroupList.h"

#include <QFileInfo>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <utility>

namespace {

// Lookups only: the set keeps the items it may remove.
QTreeWidgetItem *mutableItem(const QTreeWidgetItem *item)
{
    // The sets hold non-const pointers, so a const item is cast only to look it up.
    return const_cast<QTreeWidgetItem *>(item);
}

// The connection items of `items`, and those under the group items among them.
QSet<const QTreeWidgetItem *> connectionItemsIn(const QList<QTreeWidgetItem *> &items)
{
    // Non-group items go in as they are; a group adds only its direct children. Leaving [group A
    // with two connections, connection C] gives three items.
    QSet<const QTreeWidgetItem *> found;
    for (const QTreeWidgetItem *item : items) {
        if (treeItemKind(item) != TreeItemKind::Group) {
            found.insert(item);
            continue;
        }
        for (int i = 0; i < item->childCount(); ++i)
            found.insert(item->child(i));
    }
    return found;
}

} // namespace

ProfileFileSync::ProfileFileSync(ConnectionProfiles &profiles, InUse inUse)
    : m_profiles(profiles)
    , m_inUse(std::move(inUse))
{
    // When the profiles forget an item, its key and deleted mark go too, so neither map keeps a
    // pointer to a removed item.
    m_profiles.onForget([this](QTreeWidgetItem *connectionItem) {
        m_keys.remove(connectionItem);
        m_deletedElsewhere.remove(connectionItem);
    });
}

bool ProfileFileSync::loadProfiles()
{
    m_stored = m_manager.readStoredProfiles();
    // With no existing items passed, every stored profile is added to the tree as a new item.
    show(m_stored.profiles, {}, {});
    const bool unreadable = m_stored.state == StoredProfiles::State::Unreadable;
    // True only on the first of a run of unreadable reads: unreadable, unreadable, read,
    // unreadable gives true, false, false, true.
    const bool tell = unreadable && !m_unreadableTold;
    m_unreadableTold = unreadable;
    return tell;
}

void ProfileFileSync::setStoredGroups(const QStringList &names)
{
    m_storedGroups = names;
}

ProfileSave ProfileFileSync::save(const QList<QTreeWidgetItem *> &leaving)
{
    // Skips items leaving with this save and items kept only because they were deleted elsewhere.
    // The others are paired with their stored key, or nullopt if never saved.
    const QSet<const QTreeWidgetItem *> left = connectionItemsIn(leaving);
    QList<QTreeWidgetItem *> items;
    QList<HeldProfile> held;
    for (QTreeWidgetItem *item : m_profiles.itemsInTreeOrder()) {
        if (left.contains(item) || m_deletedElsewhere.contains(item))
            continue;
        const auto stored = m_keys.constFind(item);
        items.append(item);
        held.append({stored == m_keys.constEnd() ? std::nullopt : std::optional(*stored),
                     *m_profiles.profile(item)});
    }
    // The write starts from the last stored copy and gets both the group list as stored and the
    // groups held now.
    const ProfileChangesSave saved =
        m_manager.saveChanges(m_stored, held, {m_storedGroups, heldGroupNames()});
    ProfileSave outcome;
    if (!saved.ok()) {
        outcome.error = saved.error;
        outcome.groupListFailed = saved.groupListFailed;
        if (saved.unreadable) {
            // Told now; the next save copies the file aside as a file known to be unreadable.
            outcome.error = QStringLiteral("The connection profile file could not be read:\n") +
                            unreadableFileNotice();
            m_stored.state = StoredProfiles::State::Unreadable;
            m_unreadableTold = true;
        }
        return outcome;
    }
    // On success the written profiles become the stored copy. heldAt gives each held item's
    // position in them, so show updates those items rather than adding new ones.
    m_stored = {StoredProfiles::State::Read, saved.profiles};
    m_unreadableTold = false;
    show(saved.profiles, items, saved.heldAt);
    // std::exchange stores the new group list and hands back the old one, so showGroups sees both
    // before and now.
    showGroups(std::exchange(m_storedGroups, saved.groups), saved.groups);
    return outcome;
}

void ProfileFileSync::showStored()
{
    StoredProfiles stored = m_manager.readStoredProfiles();
    // Of a file it cannot read (or that is gone), this copy knows what it last read or wrote.
    if (stored.state != StoredProfiles::State::Read)
        stored = m_stored;
    // Keys come from the old stored copy. matchStoredProfiles maps each old position to its
    // position in the new read, which is negative when the profile is gone.
    const QList<StoredProfileKey> keys = storedProfileKeys(m_stored.profiles);
    const QList<qsizetype> inStored = matchStoredProfiles(m_stored.profiles, stored.profiles);
    // Items added here and not saved stay as they are: the next save adds them.
    QList<QTreeWidgetItem *> items;
    QList<qsizetype> at;
    for (QTreeWidgetItem *item : m_profiles.itemsInTreeOrder()) {
        const auto key = m_keys.constFind(item);
        if (key == m_keys.constEnd())
            continue;
        // An item whose key is not in the old copy gets -1, as does one whose profile was removed
        // or renamed.
        const qsizetype was = keys.indexOf(*key);
        items.append(item);
        at.append(was < 0 ? -1 : inStored[was]);
    }
    // The stored copy is replaced before show, so later saves start from what was just read.
    m_stored = stored;
    show(stored.profiles, items, at);
    // Of a list it cannot read, this copy knows what it last read or wrote.
    const StoredGroupNames groups = loadStoredGroupNames();
    // If the group list cannot be read, the group items are left as they are.
    if (groups.ok())
        showGroups(std::exchange(m_storedGroups, groups.names), groups.names);
}

ResultError ProfileFileSync::saveGroups()
{
    const QStringList held = heldGroupNames();
    // Nothing changed here: nothing to write, so nothing that can fail (a full disk at start).
    if (held == m_storedGroups)
        return {};
    // Writes the change from the last stored list to the held one; the written list, not the held
    // one, becomes the stored list.
    const StoredGroupNames stored = storeGroupChanges(m_storedGroups, held);
    if (!stored.ok())
        return {stored.error};
    showGroups(std::exchange(m_storedGroups, stored.names), stored.names);
    return {};
}

std::optional<QStringList> ProfileFileSync::storedGroupsNow()
{
    // Nothing when the group list cannot be read. Otherwise the list, plus each group named by a
    // stored profile but missing from it, appended in profile order.
    const StoredGroupNames list = loadStoredGroupNames();
    if (!list.ok())
        return std::nullopt;
    QStringList groups = list.names;
    StoredProfiles stored = m_manager.readStoredProfiles();
    if (stored.state != StoredProfiles::State::Read)
        stored = m_stored;
    for (const ConnectionInfo &profile : std::as_const(stored.profiles)) {
        if (!profile.group.isEmpty() && !groups.contains(profile.group))
            groups.append(profile.group);
    }
    return groups;
}

bool ProfileFileSync::isGroupGoneElsewhere(const QString &name)
{
    // False when the tree has no such group, and false when the list cannot be read. True only
    // when a readable list lacks the name.
    if (!findGroupItem(m_profiles.tree(), name))
        return false;
    const std::optional<QStringList> stored = storedGroupsNow();
    return stored && !stored->contains(name);
}

QString ProfileFileSync::groupGoneText(const QString &name)
{
    return QStringLiteral("The group '%1' is not there any more: another copy of the program "
                          "renamed or deleted it.")
        .arg(name);
}

std::optional<ConnectionInfo>
ProfileFileSync::storedProfile(const QTreeWidgetItem *connectionItem) const
{
    // Only items tied to a stored profile; those added here and not yet saved give nullopt.
    if (!m_keys.contains(connectionItem))
        return std::nullopt;
    return m_profiles.profile(connectionItem);
}

bool ProfileFileSync::isDeletedElsewhere(const QTreeWidgetItem *connectionItem) const
{
    return m_deletedElsewhere.contains(mutableItem(connectionItem));
}

void ProfileFileSync::dropUnused()
{
    // Walks a copy, since the set can change while items are removed.
    const QSet<QTreeWidgetItem *> deleted = m_deletedElsewhere;
    for (QTreeWidgetItem *item : deleted) {
        if (m_inUse(item))
            continue;
        QTreeWidgetItem *groupItem = item->parent();
        m_profiles.remove(item);
        // A group item that this removal emptied goes too, unless the stored group list names it.
        if (groupItem && groupItem->childCount() == 0 &&
            !m_storedGroups.contains(groupItem->text(0)))
            m_profiles.remove(groupItem);
    }
}

QStringList ProfileFileSync::heldGroupNames() const
{
    QStringList names = groupNamesInTreeOrder(m_profiles.tree());
    // Groups that hold only items deleted elsewhere are left out of what is written.
    names.removeIf([this](const QString &name) { return isKeptOnlyForDeleted(name); });
    return names;
}

bool ProfileFileSync::isKeptOnlyForDeleted(const QString &group) const
{
    // False for a stored group, a group with no item, or an empty one. True only when every child
    // was deleted elsewhere.
    if (m_storedGroups.contains(group))
        return false;
    const QTreeWidgetItem *item = findGroupItem(m_profiles.tree(), group);
    if (!item || item->childCount() == 0)
        return false;
    for (int c = 0; c < item->childCount(); ++c) {
        if (!m_deletedElsewhere.contains(item->child(c)))
            return false;
    }
    return true;
}

QString ProfileFileSync::unreadableFileNotice()
{
    const QString path = ConnectionManager::profileFilePath();
    return path +
           QStringLiteral("\nThe file is left as it is. At the next save it is first copied "
                          "aside, unchanged, as %1.unreadable-<date>-<time>, then written anew "
                          "with the connections shown.")
               .arg(QFileInfo(path).fileName());
}

void ProfileFileSync::show(const QList<ConnectionInfo> &profiles,
                           const QList<QTreeWidgetItem *> &items, const QList<qsizetype> &at)
{
    // Group items made here must not set off the tree's own handlers, which save.
    const QSignalBlocker blocker(m_profiles.tree());
    // itemOf maps each position in `profiles` to its item. Each passed item either takes the
    // position `at` gives it, is kept and marked deleted elsewhere while in use, or is removed.
    const QList<StoredProfileKey> keys = storedProfileKeys(profiles);
    QList<QTreeWidgetItem *> itemOf(profiles.size(), nullptr);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QTreeWidgetItem *item = items[i];
        if (at[i] >= 0) {
            itemOf[at[i]] = item;
            m_keys.insert(item, keys[at[i]]);
        } else if (m_inUse(item)) {
            // Deleted or renamed in another copy: kept, never written, while in use here.
            m_keys.remove(item);
            m_deletedElsewhere.insert(item);
        } else {
            m_profiles.remove(item);
        }
    }
    // Profiles that have an item are updated in place; the rest get a new item, a key and a place
    // in their group.
    for (qsizetype j = 0; j < profiles.size(); ++j) {
        if (itemOf[j]) {
            showProfile(profiles, j, itemOf);
            continue;
        }
        // Appended without a group first; place then moves it where it belongs.
        itemOf[j] = m_profiles.append(nullptr, profiles[j]);
        m_keys.insert(itemOf[j], keys[j]);
        place(profiles, j, itemOf);
    }
    dropUnused();
}

void ProfileFileSync::showProfile(const QList<ConnectionInfo> &profiles, qsizetype j,
                                  const QList<QTreeWidgetItem *> &itemOf)
{
    QTreeWidgetItem *item = itemOf[j];
    ConnectionInfo *profile = m_profiles.find(item);
    // Alike, the item keeps what the file leaves out (a password typed when connecting).
    if (ConnectionManager::sameStoredProfile(*profile, profiles[j]))
        return;
    // Compared before the profile is overwritten; only a group change moves the item.
    const bool moves = profile->group != profiles[j].group;
    *profile = profiles[j];
    showConnectionProfile(item, profiles[j]);
    if (moves)
        place(profiles, j, itemOf);
}

// Puts the item of profiles[j] in its group: before the item of the next profile of that group
// in the file that is there already, else last.
void ProfileFileSync::place(const QList<ConnectionInfo> &profiles, qsizetype j,
                            const QList<QTreeWidgetItem *> &itemOf)
{
    QTreeWidget *tree = m_profiles.tree();
    QTreeWidgetItem *item = itemOf[j];
    QTreeWidgetItem *groupItem = groupItemFor(tree, profiles[j].group);
    // Detached first, so the item's own old position cannot count as a neighbour.
    detachTreeItem(tree, item);
    QTreeWidgetItem *next = nullptr;
    // Looks for the first later profile whose item already sits in the same group, or at top level
    // for no group. With profiles 2 and 4 in group G and item 4 at index 1 of G, item 2 goes in at
    // index 1.
    for (qsizetype k = j + 1; k < profiles.size() && !next; ++k) {
        if (itemOf[k] && itemOf[k] != item && itemOf[k]->parent() == groupItem &&
            (groupItem || tree->indexOfTopLevelItem(itemOf[k]) >= 0))
            next = itemOf[k];
    }
    if (groupItem) {
        groupItem->insertChild(next ? groupItem->indexOfChild(next) : groupItem->childCount(),
                               item);
        // The group is expanded so the placed item is visible.
        groupItem->setExpanded(true);
    } else {
        tree->insertTopLevelItem(next ? tree->indexOfTopLevelItem(next) : tree->topLevelItemCount(),
                                 item);
    }
}

void ProfileFileSync::showGroups(const QStringList &before, const QStringList &now)
{
    QTreeWidget *tree = m_profiles.tree();
    const QSignalBlocker blocker(tree);
    // First makes sure every group in the new list has an item.
    for (const QString &name : now)
        groupItemFor(tree, name);
    for (const QString &name : groupNamesInTreeOrder(tree)) {
        QTreeWidgetItem *groupItem = findGroupItem(tree, name);
        // A group goes only if it was in the old list, is not in the new one, and has no
        // connections left.
        if (before.contains(name) && !now.contains(name) && groupItem->childCount() == 0)
            m_profiles.remove(groupItem);
    }
}
