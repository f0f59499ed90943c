#include "ConnectionProfileUpdater.h"

#include "ConnectionManager.h"
#include "ConnectionProfiles.h"
#include "ConnectionTreeItems.h"

#include <QSignalBlocker>
#include <QTreeWidget>

namespace {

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

void showProfile(QTreeWidgetItem *item, const ConnectionInfo &info)
{
    item->setText(0, info.displayName);
    item->setToolTip(0, QStringLiteral("Host: ") + info.host);
}

} // namespace

ConnectionProfileUpdater::ConnectionProfileUpdater(ConnectionProfiles &profiles)
    : m_profiles(profiles)
    , m_tree(profiles.tree())
{}

ProfileChange ConnectionProfileUpdater::add(const ConnectionInfo &info, ConnectionManager &manager)
{
    // The tree's own handlers would save on their own when a group item appears.
    const QSignalBlocker blocker(m_tree);
    ProfileChange change;
    ConnectionInfo added = info;
    added.displayName = m_profiles.uniqueDisplayName(info.displayName);
    QTreeWidgetItem *groupItem = groupItemFor(added.group, &change.groupCreated);
    QTreeWidgetItem *item = m_profiles.append(groupItem, added);

    if (!save(manager)) {
        m_profiles.remove(item);
        if (change.groupCreated)
            m_profiles.remove(groupItem);
        change.status = ProfileChange::Status::NotSaved;
        change.groupCreated = false;
        return change;
    }
    change.status = ProfileChange::Status::Saved;
    change.displayName = added.displayName;
    change.item = item;
    return change;
}

ProfileChange ConnectionProfileUpdater::addAll(const QList<ConnectionInfo> &infos,
                                               ConnectionManager &manager)
{
    const QSignalBlocker blocker(m_tree);
    ProfileChange change;
    QList<QTreeWidgetItem *> added;
    QList<QTreeWidgetItem *> createdGroups;
    for (const ConnectionInfo &info : infos) {
        ConnectionInfo profile = info;
        profile.displayName = m_profiles.uniqueDisplayName(info.displayName);
        bool groupCreated = false;
        QTreeWidgetItem *groupItem = groupItemFor(profile.group, &groupCreated);
        if (groupCreated)
            createdGroups.append(groupItem);
        added.append(m_profiles.append(groupItem, profile));
    }

    if (!save(manager)) {
        for (QTreeWidgetItem *item : std::as_const(added))
            m_profiles.remove(item);
        for (QTreeWidgetItem *groupItem : std::as_const(createdGroups))
            m_profiles.remove(groupItem);
        change.status = ProfileChange::Status::NotSaved;
        return change;
    }
    change.status = ProfileChange::Status::Saved;
    change.groupCreated = !createdGroups.isEmpty();
    return change;
}

ProfileChange ConnectionProfileUpdater::update(QTreeWidgetItem *item, const ConnectionInfo &info,
                                               ConnectionManager &manager)
{
    ProfileChange change;
    ConnectionInfo *stored = item ? m_profiles.find(item) : nullptr;
    if (!stored)
        return change;

    const QSignalBlocker blocker(m_tree);
    const ConnectionInfo before = *stored;
    ConnectionInfo after = info;
    if (after.displayName != before.displayName)
        after.displayName = m_profiles.uniqueDisplayName(after.displayName, item);
    *stored = after;
    showProfile(item, after);

    QTreeWidgetItem *oldParent = item->parent();
    const int oldIndex = indexIn(m_tree, item);
    QTreeWidgetItem *groupItem = nullptr;
    const bool moves = after.group != before.group;
    if (moves) {
        groupItem = groupItemFor(after.group, &change.groupCreated);
        detachTreeItem(m_tree, item);
        insertAt(m_tree, groupItem,
                 groupItem ? groupItem->childCount() : m_tree->topLevelItemCount(), item);
    }

    if (!save(manager)) {
        m_profiles.insert(item, before);
        showProfile(item, before);
        if (moves) {
            detachTreeItem(m_tree, item);
            insertAt(m_tree, oldParent, oldIndex, item);
            if (change.groupCreated)
                m_profiles.remove(groupItem);
        }
        change.status = ProfileChange::Status::NotSaved;
        change.groupCreated = false;
        return change;
    }
    change.status = ProfileChange::Status::Saved;
    change.displayName = after.displayName;
    change.item = item;
    return change;
}

QTreeWidgetItem *ConnectionProfileUpdater::groupItemFor(const QString &group, bool *created)
{
    *created = false;
    if (group.isEmpty())
        return nullptr;
    if (QTreeWidgetItem *found = findGroupItem(m_tree, group))
        return found;
    *created = true;
    return appendGroupItem(m_tree, group);
}

bool ConnectionProfileUpdater::save(ConnectionManager &manager) const
{
    return manager.saveAllConnections(m_profiles.inTreeOrder());
}
