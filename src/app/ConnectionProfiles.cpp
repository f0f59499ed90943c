/*
 * Keeps each connection item's profile in a map keyed by the item pointer. Every removal goes
 * through forget, which calls the registered handlers before it drops the profile. append creates
 * the tree item together with its profile, while insert only sets the profile. remove and clear
 * also take items out of the tree.
 */
#include "ConnectionProfiles.h"

#include "ConnectionTreeItems.h"
#include "ProfileMerge.h"

#include <QSet>
#include <QTreeWidget>

namespace {

// Lookups only: the map keys the items it may hand to the forget handlers.
QTreeWidgetItem *key(const QTreeWidgetItem *item)
{
    return const_cast<QTreeWidgetItem *>(item);
}

} // namespace

ConnectionProfiles::ConnectionProfiles(QTreeWidget *tree)
    : m_tree(tree)
{}

bool ConnectionProfiles::contains(const QTreeWidgetItem *item) const
{
    return m_profiles.contains(key(item));
}

std::optional<ConnectionInfo> ConnectionProfiles::profile(const QTreeWidgetItem *item) const
{
    const auto it = m_profiles.constFind(key(item));
    if (it == m_profiles.constEnd())
        return std::nullopt;
    return *it;
}

ConnectionInfo *ConnectionProfiles::find(const QTreeWidgetItem *item)
{
    const auto it = m_profiles.find(key(item));
    return it == m_profiles.end() ? nullptr : &*it;
}

QTreeWidgetItem *ConnectionProfiles::append(QTreeWidgetItem *groupItem, const ConnectionInfo &info)
{
    QTreeWidgetItem *item = appendConnectionItem(m_tree, groupItem, info);
    m_profiles.insert(item, info);
    return item;
}

void ConnectionProfiles::insert(QTreeWidgetItem *item, const ConnectionInfo &info)
{
    m_profiles.insert(item, info);
}

void ConnectionProfiles::onForget(ForgetHandler handler)
{
    m_forgetHandlers.append(std::move(handler));
}

void ConnectionProfiles::forget(QTreeWidgetItem *connectionItem)
{
    // The handlers run while the profile is still in the map, so they can still look it up.
    for (const ForgetHandler &handler : std::as_const(m_forgetHandlers))
        handler(connectionItem);
    m_profiles.remove(connectionItem);
}

void ConnectionProfiles::remove(QTreeWidgetItem *item)
{
    // For a group, only direct children that have a profile are forgotten. The group item is then
    // deleted, and its children with it.
    if (treeItemKind(item) == TreeItemKind::Group) {
        for (int i = 0; i < item->childCount(); ++i) {
            if (contains(item->child(i)))
                forget(item->child(i));
        }
    } else if (contains(item)) {
        forget(item);
    }
    detachTreeItem(m_tree, item);
    delete item;
}

void ConnectionProfiles::clear()
{
    // The keys are copied first because forget erases from the map.
    const QList<QTreeWidgetItem *> items = m_profiles.keys();
    for (QTreeWidgetItem *item : items)
        forget(item);
    m_tree->clear();
}

QList<ConnectionInfo> ConnectionProfiles::inTreeOrder() const
{
    QList<ConnectionInfo> ordered;
    for (const QTreeWidgetItem *item : itemsInTreeOrder())
        ordered.append(m_profiles.value(key(item)));
    return ordered;
}

QList<QTreeWidgetItem *> ConnectionProfiles::itemsInTreeOrder() const
{
    QList<QTreeWidgetItem *> ordered;
    QSet<const QTreeWidgetItem *> taken;
    const auto take = [&](const QTreeWidgetItem *item) {
        // `taken` keeps an item already added through the tree from being added again during the
        // map pass.
        if (m_profiles.contains(key(item)) && !taken.contains(item)) {
            ordered.append(key(item));
            taken.insert(item);
        }
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_tree->topLevelItem(i);
        if (treeItemKind(item) == TreeItemKind::Group) {
            for (int c = 0; c < item->childCount(); ++c)
                take(item->child(c));
        } else {
            take(item);
        }
    }
    // This second pass appends profiles whose items are neither top-level nor directly under a
    // top-level group. They come in map key order, which is the order of the pointers.
    for (auto it = m_profiles.constBegin(); it != m_profiles.constEnd(); ++it)
        take(it.key());
    return ordered;
}

QString ConnectionProfiles::uniqueDisplayName(const QString &name,
                                              const QTreeWidgetItem *except) const
{
    QSet<QString> taken;
    for (auto it = m_profiles.constBegin(); it != m_profiles.constEnd(); ++it) {
        // The excepted item's own name does not count as taken, so a profile renamed to its own
        // name keeps it.
        if (it.key() != except)
            taken.insert(it->displayName);
    }
    return freeProfileName(name, taken);
}
