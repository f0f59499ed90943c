#include "ConnectionProfileUpdater.h"

#include "ConnectionManager.h"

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

void removeGroupItem(QTreeWidget *tree, QTreeWidgetItem *groupItem)
{
    detachTreeItem(tree, groupItem);
    delete groupItem;
}

} // namespace

ConnectionProfileUpdater::ConnectionProfileUpdater(QTreeWidget *tree, ProfileMap &profiles)
    : m_tree(tree)
    , m_profiles(profiles)
{}

ProfileChange ConnectionProfileUpdater::add(const ConnectionInfo &info, ConnectionManager &manager)
{
    // The tree's own handlers would save on their own when a group item appears.
    const QSignalBlocker blocker(m_tree);
    ProfileChange change;
    ConnectionInfo added = info;
    added.displayName = uniqueDisplayName(info.displayName, m_profiles);
    QTreeWidgetItem *groupItem = groupItemFor(added.group, &change.groupCreated);
    QTreeWidgetItem *item = appendConnectionItem(m_tree, groupItem, added);
    m_profiles.insert(item, added);

    if (!save(manager)) {
        m_profiles.remove(item);
        detachTreeItem(m_tree, item);
        delete item;
        if (change.groupCreated)
            removeGroupItem(m_tree, groupItem);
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
        profile.displayName = uniqueDisplayName(info.displayName, m_profiles);
        bool groupCreated = false;
        QTreeWidgetItem *groupItem = groupItemFor(profile.group, &groupCreated);
        if (groupCreated)
            createdGroups.append(groupItem);
        QTreeWidgetItem *item = appendConnectionItem(m_tree, groupItem, profile);
        m_profiles.insert(item, profile);
        added.append(item);
    }

    if (!save(manager)) {
        for (QTreeWidgetItem *item : std::as_const(added)) {
            m_profiles.remove(item);
            detachTreeItem(m_tree, item);
            delete item;
        }
        for (QTreeWidgetItem *groupItem : std::as_const(createdGroups))
            removeGroupItem(m_tree, groupItem);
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
    const auto stored = m_profiles.find(item);
    if (!item || stored == m_profiles.end())
        return change;

    const QSignalBlocker blocker(m_tree);
    const ConnectionInfo before = *stored;
    ConnectionInfo after = info;
    if (after.displayName != before.displayName) {
        ProfileMap others = m_profiles;
        others.remove(item);
        after.displayName = uniqueDisplayName(after.displayName, others);
    }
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
        m_profiles[item] = before;
        showProfile(item, before);
        if (moves) {
            detachTreeItem(m_tree, item);
            insertAt(m_tree, oldParent, oldIndex, item);
            if (change.groupCreated)
                removeGroupItem(m_tree, groupItem);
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
    return manager.saveAllConnections(profilesInTreeOrder(m_tree, m_profiles));
}
