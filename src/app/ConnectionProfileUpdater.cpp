/*
 * Applies additions and edits of connection profiles to the tree and the profile list, then writes
 * the file. When the write fails, it undoes the tree and list changes so that all three agree.
 * Each method blocks the tree's signals for its whole run. editorNextAfter turns the outcome of an
 * edit into the editor's next step.
 */
#include "ConnectionProfileUpdater.h"

#include "ConnectionManager.h"
#include "ConnectionProfiles.h"
#include "ConnectionTreeItems.h"

#include <QSignalBlocker>
#include <QTreeWidget>

namespace {

// A null parent means the top level. Inserting under a group also expands it so the item is
// visible.
void insertAt(QTreeWidget *tree, QTreeWidgetItem *parent, int index, QTreeWidgetItem *item)
{
    if (parent) {
        parent->insertChild(index, item);
        parent->setExpanded(true);
    } else {
        tree->insertTopLevelItem(index, item);
    }
}

int indexIn(const QTreeWidget *tree, QTreeWidgetItem *item)
{
    return item->parent() ? item->parent()->indexOfChild(item) : tree->indexOfTopLevelItem(item);
}

} // namespace

ConnectionProfileUpdater::ConnectionProfileUpdater(ConnectionProfiles &profiles,
                                                   ProfileFileSync &file)
    : m_profiles(profiles)
    , m_file(file)
    , m_tree(profiles.tree())
{}

ProfileChange ConnectionProfileUpdater::add(const ConnectionInfo &info)
{
    // The tree's own handlers would save on their own when a group item appears.
    const QSignalBlocker blocker(m_tree);
    ProfileChange change;
    ConnectionInfo added = info;
    // For example, a second "Prod" is added as "Prod (2)".
    added.displayName = m_profiles.uniqueDisplayName(info.displayName);
    bool groupCreated = false;
    // groupCreated tells whether this call made the group item, so a failed save removes only a
    // group made here and keeps one that already existed.
    QTreeWidgetItem *groupItem = groupItemFor(m_tree, added.group, &groupCreated);
    QTreeWidgetItem *item = m_profiles.append(groupItem, added);

    change.save = m_file.save();
    if (!change.save.ok()) {
        m_profiles.remove(item);
        if (groupCreated)
            m_profiles.remove(groupItem);
        change.status = ProfileChange::Status::NotSaved;
        return change;
    }
    change.status = ProfileChange::Status::Saved;
    // Another copy of the program may have saved a profile of that name meanwhile.
    change.displayName = m_profiles.profile(item)->displayName;
    change.item = item;
    return change;
}

ProfileChange ConnectionProfileUpdater::addAll(const QList<ConnectionInfo> &infos)
{
    const QSignalBlocker blocker(m_tree);
    ProfileChange change;
    QList<QTreeWidgetItem *> added;
    QList<QTreeWidgetItem *> createdGroups;
    for (const ConnectionInfo &info : infos) {
        ConnectionInfo profile = info;
        profile.displayName = m_profiles.uniqueDisplayName(info.displayName);
        bool groupCreated = false;
        QTreeWidgetItem *groupItem = groupItemFor(m_tree, profile.group, &groupCreated);
        // Recorded so that a failed save can remove them after the connection items that were put
        // in them.
        if (groupCreated)
            createdGroups.append(groupItem);
        added.append(m_profiles.append(groupItem, profile));
    }

    change.save = m_file.save();
    if (!change.save.ok()) {
        for (QTreeWidgetItem *item : std::as_const(added))
            m_profiles.remove(item);
        for (QTreeWidgetItem *groupItem : std::as_const(createdGroups))
            m_profiles.remove(groupItem);
        change.status = ProfileChange::Status::NotSaved;
        return change;
    }
    change.status = ProfileChange::Status::Saved;
    return change;
}

ProfileChange ConnectionProfileUpdater::update(QTreeWidgetItem *item, const ConnectionInfo &info)
{
    ProfileChange change;
    // A null item, or one without a profile, returns the default result with status
    // NoSuchConnection and changes nothing.
    ConnectionInfo *stored = item ? m_profiles.find(item) : nullptr;
    // A connection whose profile another copy deleted is not written again.
    if (!stored || m_file.isDeletedElsewhere(item))
        return change;

    const QSignalBlocker blocker(m_tree);
    const ConnectionInfo before = *stored;
    ConnectionInfo after = info;
    // Only a changed name is made unique, and this item's own profile is excluded. Keeping the
    // name therefore never turns "Prod" into "Prod (2)".
    if (after.displayName != before.displayName)
        after.displayName = m_profiles.uniqueDisplayName(after.displayName, item);
    *stored = after;
    showConnectionProfile(item, after);

    // The old parent and index are taken before any move, so that a failed save can reinsert the
    // item at the same place among its siblings.
    QTreeWidgetItem *oldParent = item->parent();
    const int oldIndex = indexIn(m_tree, item);
    QTreeWidgetItem *groupItem = nullptr;
    bool groupCreated = false;
    const bool moves = after.group != before.group;
    if (moves) {
        groupItem = groupItemFor(m_tree, after.group, &groupCreated);
        detachTreeItem(m_tree, item);
        // The moved item goes last in its new group, or last at the top level when there is no
        // group item.
        insertAt(m_tree, groupItem,
                 groupItem ? groupItem->childCount() : m_tree->topLevelItemCount(), item);
    }

    change.save = m_file.save();
    if (!change.save.ok()) {
        // The old profile and its display come back first. A moved item then returns to its old
        // parent and index. A group created for the move is removed only after the item has left
        // it, so removing the group forgets no connection.
        m_profiles.insert(item, before);
        showConnectionProfile(item, before);
        if (moves) {
            detachTreeItem(m_tree, item);
            insertAt(m_tree, oldParent, oldIndex, item);
            if (groupCreated)
                m_profiles.remove(groupItem);
        }
        change.status = ProfileChange::Status::NotSaved;
        return change;
    }
    change.status = ProfileChange::Status::Saved;
    change.displayName = m_profiles.profile(item)->displayName;
    change.item = item;
    return change;
}

// GroupGone keeps the user's input. Any other status than NotSaved, or NotSaved with no stored
// profile, closes the editor. When the file's profile equals what the editor showed, the input is
// kept; otherwise `shown` takes the file's version.
EditorNext editorNextAfter(const ProfileChange &change, ConnectionInfo &shown)
{
    if (change.status == ProfileChange::Status::GroupGone)
        return EditorNext::KeepEntered;
    if (change.status != ProfileChange::Status::NotSaved || !change.storedNow)
        return EditorNext::Close;
    if (ConnectionManager::sameStoredProfile(*change.storedNow, shown))
        return EditorNext::KeepEntered;
    shown = *change.storedNow;
    return EditorNext::ShowStored;
}
