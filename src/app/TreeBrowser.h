#pragma once

#include "BridgeResults.h"
#include "ConnectionSessions.h"
#include "ConnectionTreeItems.h"

#include <QIcon>
#include <QObject>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class ConnectingSpinner;
class ConnectionProfiles;
struct PreparedListing;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The connection tree's road to the server: connecting a profile with its spinner, listing its
// databases and a database's tables as child items, and putting a database item back to its
// unread state. Results that arrive after their session, their item or a newer request went
// are dropped. A failed listing says why and leaves the items that were there before it.
// Items this class replaces are deleted: nothing it hands out keeps one.
class TreeBrowser final : public QObject
{
    Q_OBJECT

public:
    TreeBrowser(QWidget *window, QStatusBar *statusBar, const ConnectionProfiles &profiles,
                ConnectionSessions &sessions, ConnectingSpinner &spinner);
    ~TreeBrowser() override;

    // A connection item: toggles it when connected and listed; otherwise connects it (asking
    // for a secret the profile does not keep) and lists its databases. Nothing while its
    // connect runs.
    void activateConnection(QTreeWidgetItem *connectionItem);
    // A database item of an open connection: marks it active, then toggles it when its tables
    // are listed, else lists them. False when its connection is not open.
    bool activateDatabase(QTreeWidgetItem *databaseItem);
    // Lists the databases of an open connection again: its children give way to "Loading
    // databases..." until the list arrives, then to one item per database, and `doneStatus` is
    // shown (with the number of databases for a "%1" in it; nothing when empty). When the list
    // cannot be read the earlier children come back and the status says why. Nothing when the
    // ticket's session is no longer current.
    void refreshDatabases(const SessionTicket &ticket, const QString &doneStatus);
    // Lists the tables of a database item again, with a placeholder until they arrive; then
    // shows `doneStatus` with the number of tables for "%1" and the database for "%2".
    void
    refreshDatabaseTables(QTreeWidgetItem *databaseItem,
                          const QString &doneStatus = QStringLiteral("Refreshed %1 tables in %2"));
    // Tables another reader (a database page) found: they replace the database item's children.
    // A listing of the tree's own still on its way is dropped, and the item expanded as that
    // listing would have.
    void showDatabaseTables(const SessionTicket &ticket, const QString &db,
                            const QStringList &names);
    // Puts a database item back as it was before it was opened: plain icon, collapsed, no table
    // children (pending table lists for it are dropped).
    void resetDatabaseItem(QTreeWidgetItem *connectionItem, const QString &db);
    // The item's bridge goes (see ConnectionSessions::tearDown) and its spinner stops; icon,
    // children and tabs stay as they are.
    void tearDown(QTreeWidgetItem *connectionItem);

private:
    void finishConnect(const SessionTicket &ticket, QFutureWatcher<ConnectResult> *watcher);
    // `doneStatus` is shown once the list is in the tree, as refreshDatabases says.
    void listDatabases(const SessionTicket &ticket, const QString &doneStatus);
    void listTables(const SessionTicket &ticket, const QString &db, const QString &refreshStatus);
    void showDatabases(const SessionTicket &ticket, const PreparedListing &listing,
                       const QString &doneStatus);
    void showTables(const SessionTicket &ticket, const QString &db, const PreparedListing &listing,
                    const QString &refreshStatus);
    void showStatus(const QString &message);

    // The item's children give way to a placeholder while the listing of `db` (empty: the
    // databases) runs; they wait aside until its answer. A placeholder put up while an earlier
    // one waits keeps the children set aside by the earlier one.
    void showPlaceholder(const SessionTicket &ticket, const QString &db, QTreeWidgetItem *item,
                         const QString &text);
    // The children set aside for the listing: they return to `item` (a failed listing), or go
    // with `item` null.
    void endWaiting(quint64 session, const QString &db, QTreeWidgetItem *item = nullptr);
    // Whether the newest listing of `db`'s tables is one of the tree's own still on its way;
    // it is forgotten.
    bool takeWaitingTableListing(const SessionTicket &ticket, const QString &db);

    QWidget *m_window;
    QStatusBar *m_statusBar;
    const ConnectionProfiles &m_profiles;
    ConnectionSessions &m_sessions;
    ConnectingSpinner &m_spinner;
    const QIcon m_databaseIcon;
    const QIcon m_tableIcon;
    // By session and database ("" = the database list).
    std::map<std::pair<quint64, QString>, std::vector<std::unique_ptr<QTreeWidgetItem>>> m_setAside;
    // The tree's own table listings on their way, by session and database: the newest one's
    // number.
    std::map<std::pair<quint64, QString>, quint64> m_tableListings;
};
