#include "ConnectionMenuActions.h"

#include "ConnectingSpinner.h"
#include "ConnectionProfiles.h"
#include "ConnectionSessions.h"
#include "ConnectionTreeItems.h"
#include "StopWorkQuestion.h"
#include "TabArea.h"
#include "TreeBrowser.h"
#include "UserPrompts.h"

#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// How long a disconnecting item shows its spinner before the connection closes.
constexpr int disconnectDelayMs = 200;

bool askYesNo(QWidget *parent, const QString &title, const QString &text)
{
    return UserPrompts::instance().question(parent, title, text,
                                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void deleteChildren(QTreeWidgetItem *item)
{
    const QList<QTreeWidgetItem *> children = item->takeChildren();
    qDeleteAll(children);
}

} // namespace

ConnectionMenuActions::ConnectionMenuActions(const TreeMenuParts &parts)
    : m_parts(parts)
{}

QList<QWidget *>
ConnectionMenuActions::tabsOf(const QList<QTreeWidgetItem *> &connectionItems) const
{
    QList<QWidget *> pages;
    for (QTreeWidgetItem *item : connectionItems)
        pages += m_parts.tabs->pagesOf(item);
    return pages;
}

TabArea::Connections
ConnectionMenuActions::connectionsOf(const QList<QTreeWidgetItem *> &connectionItems) const
{
    TabArea::Connections connections;
    for (QTreeWidgetItem *item : connectionItems) {
        if (const DatabaseBridge *bridge = m_parts.sessions->bridge(item))
            connections.append(bridge);
    }
    return connections;
}

TabArea::WorkHold
ConnectionMenuActions::holdWorkOf(const QList<QTreeWidgetItem *> &connectionItems) const
{
    const QList<QWidget *> pages = tabsOf(connectionItems);
    return m_parts.tabs->holdWork(
        pages + m_parts.tabs->pagesWorkingOn(connectionsOf(connectionItems), pages));
}

bool ConnectionMenuActions::confirmClosingTabsOf(const QList<QTreeWidgetItem *> &connectionItems,
                                                 const StopWorkAction &stopping)
{
    return m_parts.tabs->confirmClosing(tabsOf(connectionItems), stopping,
                                        connectionsOf(connectionItems));
}

void ConnectionMenuActions::refreshAll(bool withStatus)
{
    const QList<QWidget *> pages = m_parts.tabs->pages();
    // From the first question on, nothing more of the tabs' work is sent until it is answered.
    const TabArea::WorkHold hold = m_parts.tabs->holdWork(pages);
    if (!m_parts.sessions->connectionItems().isEmpty() &&
        !askYesNo(m_parts.dialogParent, u"Refresh"_s,
                  u"Refreshing will disconnect all active connections. Continue?"_s))
        return;
    if (!m_parts.tabs->confirmClosing(pages, StopWorkAction::refreshing()))
        return;
    m_parts.tabs->closeWithoutAsking(pages);
    m_parts.profiles->clear();
    m_parts.loadSavedConnections();
    if (withStatus)
        m_parts.showStatus(u"Connections refreshed."_s);
}

void ConnectionMenuActions::disconnect(QTreeWidgetItem *connectionItem)
{
    const SessionTicket ticket = m_parts.sessions->ticket(connectionItem);
    if (!m_parts.sessions->isCurrent(ticket))
        return;
    // The tabs' questions run event loops, and a save under way in a tab is waited for: the
    // connection may have closed, or its item gone, by the time the disconnect goes on.
    // A close of the same tabs waiting for that save (Close All) goes on too.
    const TreeMenuParts parts = m_parts;
    parts.tabs->closeWhenConfirmed(
        u"disconnect"_s, [parts, ticket] { return parts.tabs->pagesOf(ticket.item); },
        [parts, ticket] {
            if (parts.sessions->isCurrent(ticket))
                ConnectionMenuActions(parts).startDisconnect(ticket);
        },
        StopWorkAction::disconnecting(),
        [parts, ticket] {
            const DatabaseBridge *bridge = parts.sessions->currentBridge(ticket);
            return bridge ? TabArea::Connections{bridge} : TabArea::Connections();
        });
}

void ConnectionMenuActions::startDisconnect(const SessionTicket &ticket)
{
    m_parts.spinner->start(ticket.item);
    QTimer::singleShot(disconnectDelayMs, m_parts.dialogParent, [parts = m_parts, ticket] {
        // The connection may have closed, or its item gone, meanwhile.
        if (parts.sessions->isCurrent(ticket))
            ConnectionMenuActions(parts).finishDisconnect(ticket.item);
    });
}

void ConnectionMenuActions::finishDisconnect(QTreeWidgetItem *connectionItem)
{
    // Asked about before the spinner started. The tabs go first, and their statements waiting
    // for the connection with them, and what other tabs asked for since waits no more either:
    // the connection would be free for those once the close had ended what it runs.
    m_parts.tabs->withholdWorkOn(m_parts.sessions->bridge(connectionItem));
    m_parts.tabs->closeWithoutAsking(m_parts.tabs->pagesOf(connectionItem));
    m_parts.browser->tearDown(connectionItem);
    connectionItem->setIcon(0, QIcon(u":/icons/connection.svg"_s));
    connectionItem->setData(0, Qt::ForegroundRole, QVariant());
    deleteChildren(connectionItem);
    connectionItem->setExpanded(false);
    m_parts.showStatus(u"Disconnected."_s);
}

void ConnectionMenuActions::refreshDatabases(QTreeWidgetItem *connectionItem)
{
    // A connect that still runs lists the databases when it is done.
    if (!m_parts.sessions->bridge(connectionItem) || m_parts.sessions->isConnecting(connectionItem))
        return;
    m_parts.browser->refreshDatabases(m_parts.sessions->ticket(connectionItem),
                                      u"Refreshed %1 databases"_s);
}

void ConnectionMenuActions::deleteConnection(QTreeWidgetItem *connectionItem)
{
    const TabArea::WorkHold hold = holdWorkOf({connectionItem});
    if (!askYesNo(
            m_parts.dialogParent, u"Delete Connection"_s,
            u"Are you sure you want to delete connection '%1'?"_s.arg(connectionItem->text(0))))
        return;
    if (!confirmClosingTabsOf({connectionItem}, StopWorkAction::deletingConnection()) ||
        !m_parts.profiles->contains(connectionItem))
        return;
    m_parts.profiles->remove(connectionItem);
    if (m_parts.storeProfiles())
        m_parts.showStatus(u"Connection deleted."_s);
}
