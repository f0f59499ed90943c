#pragma once

#include "ConnectionInfo.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

// The stored profile of every connection item of the tree, keyed by the item. A connection item
// leaves the tree only through remove() or clear(): both forget the item first, which tells the
// forget handlers (whatever else keeps something by the item: its tabs, its session, its
// spinner) and drops its profile, so that no lookup can meet the address of a deleted item.
class ConnectionProfiles final
{
public:
    using ForgetHandler = std::function<void(QTreeWidgetItem *connectionItem)>;

    explicit ConnectionProfiles(QTreeWidget *tree);
    ConnectionProfiles(const ConnectionProfiles &) = delete;
    ConnectionProfiles &operator=(const ConnectionProfiles &) = delete;

    QTreeWidget *tree() const { return m_tree; }
    bool isEmpty() const { return m_profiles.isEmpty(); }
    bool contains(const QTreeWidgetItem *item) const;
    // The profile of a connection item; nothing for any other item.
    std::optional<ConnectionInfo> profile(const QTreeWidgetItem *item) const;
    // The profile to change in place; null for an item without one.
    ConnectionInfo *find(const QTreeWidgetItem *item);

    // A connection item for the profile: the last child of `groupItem`, or the last top-level
    // item when `groupItem` is null.
    QTreeWidgetItem *append(QTreeWidgetItem *groupItem, const ConnectionInfo &info);
    // Gives `item` the profile (replacing the one it had).
    void insert(QTreeWidgetItem *item, const ConnectionInfo &info);

    // Runs `handler` with every connection item that is forgotten from now on, before its
    // profile goes.
    void onForget(ForgetHandler handler);
    // Forgets the connection items in and under `item` (a connection or a group item), takes
    // it out of the tree and deletes it.
    void remove(QTreeWidgetItem *item);
    // Forgets every connection item and empties the tree.
    void clear();

    // The profiles in the order the tree shows them. Profiles of items that are not in the tree
    // any more follow at the end, so that a write never drops one.
    QList<ConnectionInfo> inTreeOrder() const;
    // Their connection items, in the same order.
    QList<QTreeWidgetItem *> itemsInTreeOrder() const;
    // `name` when no profile but the one of `except` has it; else `name` + " (2)", " (3)", ...:
    // the profile store keys profiles by display name, so a second profile of a taken name
    // would replace the first.
    QString uniqueDisplayName(const QString &name, const QTreeWidgetItem *except = nullptr) const;

private:
    void forget(QTreeWidgetItem *connectionItem);

    QTreeWidget *m_tree;
    QMap<QTreeWidgetItem *, ConnectionInfo> m_profiles;
    QList<ForgetHandler> m_forgetHandlers;
};
