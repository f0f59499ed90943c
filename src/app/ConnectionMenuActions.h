#pragma once

#include "TabArea.h"
#include "TreeMenuParts.h"

class QTreeWidgetItem;
struct StopWorkAction;
struct SessionTicket;

// The actions of the tree menus of the empty area, of group items and of connection items.
// Whatever would close tabs names the statements their query tabs run and asks the tabs'
// unsaved-changes questions first; keeping one tab, or its statement, cancels the whole action.
// A disconnect waits for a save under way in one of its tabs; the other actions do not go on
// while one runs.
class ConnectionMenuActions final
{
public:
    explicit ConnectionMenuActions(const TreeMenuParts &parts);

    // Closes every connection and tab and builds the tree again from the stored profiles and
    // groups; `withStatus` says so in the status bar.
    void refreshAll(bool withStatus);
    // Closes the connection after a short spinner: its tabs, its session, its database items.
    void disconnect(QTreeWidgetItem *connectionItem);
    // Lists the databases of an open connection again.
    void refreshDatabases(QTreeWidgetItem *connectionItem);
    void deleteConnection(QTreeWidgetItem *connectionItem);

private:
    // The tabs of the connections, and their open connections.
    QList<QWidget *> tabsOf(const QList<QTreeWidgetItem *> &connectionItems) const;
    TabArea::Connections connectionsOf(const QList<QTreeWidgetItem *> &connectionItems) const;
    // Holds the work of the connections' tabs, and of other tabs' statements on them, from the
    // action's first question until it has been answered.
    [[nodiscard]] TabArea::WorkHold
    holdWorkOf(const QList<QTreeWidgetItem *> &connectionItems) const;
    bool confirmClosingTabsOf(const QList<QTreeWidgetItem *> &connectionItems,
                              const StopWorkAction &stopping);
    void startDisconnect(const SessionTicket &ticket);
    void finishDisconnect(QTreeWidgetItem *connectionItem);

    TreeMenuParts m_parts;
};
