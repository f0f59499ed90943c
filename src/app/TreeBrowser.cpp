/*
 * Drives the connection tree: connecting a profile, listing its databases and each database's
 * tables, and showing the lists as child items. Server work goes through the session's
 * DatabaseBridge and comes back as futures. whenFinished runs the GUI-side step only while
 * ConnectionSessions still counts that listing as the latest for its session and database, so
 * stale answers are dropped. While a listing runs, the item's former children are set aside in
 * m_setAside under (session id, database) behind a placeholder. endWaiting either drops them or
 * puts them back. m_tableListings records the table listings the tree started itself.
 */
#include "TreeBrowser.h"

#include "ConnectingSpinner.h"
#include "ConnectionProfiles.h"
#include "DatabaseBridge.h"
#include "UserPrompts.h"
#include "WhenFinished.h"

#include <QFutureWatcher>
#include <QIcon>
#include <QStatusBar>
#include <QTreeWidgetItem>

namespace {

// The active variants mark a connected connection and an opened database.
const QString connectionIcon = QStringLiteral(":/icons/connection.svg");
const QString connectionActiveIcon = QStringLiteral(":/icons/connection_active.svg");
const QString databaseIcon = QStringLiteral(":/icons/database.svg");
const QString databaseActiveIcon = QStringLiteral(":/icons/database_active.svg");
const QString tableIcon = QStringLiteral(":/icons/table.svg");

// The item's children give way to `children`. The old ones are deleted: the tree keeps no
// pointer to them anywhere, tabs and requests name items by their path.
void replaceChildren(QTreeWidgetItem *item, const QList<QTreeWidgetItem *> &children)
{
    // The old children are deleted only after they have left the tree and the new ones are in
    // place.
    const QList<QTreeWidgetItem *> old = item->takeChildren();
    item->addChildren(children);
    qDeleteAll(old);
}

// The placeholder has only its text, no kind or data, so showNamedChildren never mistakes it for a
// real list.
QTreeWidgetItem *placeholder(const QString &text)
{
    return new QTreeWidgetItem(QStringList{text});
}

using ChildItems = std::vector<std::unique_ptr<QTreeWidgetItem>>;

// Items of `kind` for `names`, not yet in a tree and without their icon: they can be built on
// the thread the names arrive on, so that a list of thousands costs the GUI thread little more
// than joining the tree, and thrown away on any thread.
std::shared_ptr<ChildItems> buildNamedItems(const QList<QString> &names, TreeItemKind kind)
{
    // Shared, so the items can pass through a future's continuation inside a copyable
    // PreparedListing.
    auto items = std::make_shared<ChildItems>();
    items->reserve(names.size());
    for (const QString &name : names) {
        auto child = std::make_unique<QTreeWidgetItem>(QStringList{name});
        setTreeItemKind(child.get(), kind);
        items->push_back(std::move(child));
    }
    return items;
}

// Makes the item's children one item per name, of `kind`, in order. Children that already are
// exactly that stay as they are (with their icons): a list read twice in a row, by the tree and
// by a database page, costs nothing the second time. Otherwise the `prepared` items for the
// names take their place (built here when there are none), sharing one icon; they join the
// tree at once, so that the tree reports one change.
void showNamedChildren(QTreeWidgetItem *item, const QList<QString> &names, const QIcon &icon,
                       TreeItemKind kind, const std::shared_ptr<ChildItems> &prepared = nullptr)
{
    // The current children are kept only when count, order, names and kind all match and each
    // child has data under Qt::UserRole; a placeholder has no such data and is always replaced.
    bool same = item->childCount() == names.size();
    for (int i = 0; same && i < item->childCount(); ++i) {
        const QTreeWidgetItem *child = item->child(i);
        same = child->text(0) == names.at(i) && treeItemKind(child) == kind &&
               child->data(0, Qt::UserRole).isValid();
    }
    if (same)
        return;
    // Prepared items are used only when their count matches the names; otherwise, or when none
    // were passed as from showDatabaseTables, they are built here.
    const std::shared_ptr<ChildItems> built = prepared && prepared->size() == size_t(names.size())
                                                  ? prepared
                                                  : buildNamedItems(names, kind);
    QList<QTreeWidgetItem *> items;
    items.reserve(names.size());
    for (std::unique_ptr<QTreeWidgetItem> &child : *built) {
        child->setIcon(0, icon);
        items.append(child.release());
    }
    // The released slots are cleared so the same items cannot be handed out twice; a later call
    // then sees a size mismatch and builds afresh.
    built->clear();
    replaceChildren(item, items);
}

// A profile that does not keep its secrets on disk asks for them on every connect. False when
// the user cancelled.
bool askMissingSecrets(ConnectionInfo &info, QWidget *parent)
{
    // Secrets saved with the profile are used as they are; nothing is asked.
    if (info.savePassword)
        return true;
    UserPrompts &prompts = UserPrompts::instance();
    const QString title = QStringLiteral("Connect to ") + info.displayName;
    // The SSH password is asked only when SSH is on, none is stored, and the method name begins
    // with "Password".
    const bool sshPassword = info.useSsh && info.sshPassword.isEmpty() &&
                             info.sshAuthMethod.startsWith(QLatin1String("Password"));
    if (sshPassword) {
        const std::optional<QString> entered = prompts.getText(
            parent, title,
            QStringLiteral("SSH password for %1@%2:").arg(info.sshUser, info.sshHost), QString(),
            QLineEdit::Password);
        if (!entered)
            return false;
        // The answers go into the local copy `info` only, never back into the profile.
        info.sshPassword = *entered;
    }
    if (info.password.isEmpty()) {
        const std::optional<QString> entered = prompts.getText(
            parent, title, QStringLiteral("Password for %1@%2:").arg(info.username, info.host),
            QString(), QLineEdit::Password);
        if (!entered)
            return false;
        info.password = *entered;
    }
    return true;
}

} // namespace

// A listing's names with their items, built on the pool thread that read them.
struct PreparedListing
{
    ListResult listing;
    std::shared_ptr<ChildItems> items; // null when the listing failed

    // The listing of `future`, its names made into items of `kind` as soon as they arrive.
    static QFuture<PreparedListing> prepare(QFuture<ListResult> future, TreeItemKind kind)
    {
        // A failed listing carries no items; the GUI-side step then reads only its error.
        return future.then([kind](const ListResult &listing) {
            return PreparedListing{listing,
                                   listing.ok() ? buildNamedItems(listing.values, kind) : nullptr};
        });
    }
};

TreeBrowser::TreeBrowser(QWidget *window, QStatusBar *statusBar, const ConnectionProfiles &profiles,
                         ConnectionSessions &sessions, ConnectingSpinner &spinner)
    : QObject(window)
    , m_window(window)
    , m_statusBar(statusBar)
    , m_profiles(profiles)
    , m_sessions(sessions)
    , m_spinner(spinner)
    , m_databaseIcon(databaseIcon)
    , m_tableIcon(tableIcon)
{}

TreeBrowser::~TreeBrowser() = default;

void TreeBrowser::showStatus(const QString &message)
{
    m_statusBar->showMessage(message);
}

void TreeBrowser::activateConnection(QTreeWidgetItem *connectionItem)
{
    const std::optional<ConnectionInfo> profile = m_profiles.profile(connectionItem);
    // A repeated activation while connecting is ignored, so one item never has two connects in
    // flight.
    if (!profile || m_sessions.isConnecting(connectionItem))
        return;
    // A live session with children just toggles the branch; one without children connects again.
    if (m_sessions.bridge(connectionItem) && connectionItem->childCount() > 0) {
        connectionItem->setExpanded(!connectionItem->isExpanded());
        return;
    }
    ConnectionInfo info = *profile;
    if (!askMissingSecrets(info, m_window))
        return;

    bool created = false;
    DatabaseBridge *bridge = m_sessions.open(connectionItem, &created);
    // The status hook is attached only to a newly created bridge, so repeated connects do not
    // stack duplicate handlers.
    if (created) {
        connect(bridge, &DatabaseBridge::queryExecuted, this,
                [this](const QString &sql) { showStatus(QStringLiteral("[System SQL]: ") + sql); });
    }
    showStatus(QStringLiteral("Connecting to ") + info.host + QStringLiteral("..."));
    m_spinner.start(connectionItem);

    // Taken after open(), so the ticket names this session; finishConnect compares against it.
    const SessionTicket ticket = m_sessions.ticket(connectionItem);
    auto *watcher = new QFutureWatcher<ConnectResult>(this);
    // The watcher is registered so isConnecting holds until connectFinished clears it.
    m_sessions.setConnecting(connectionItem, watcher);
    connect(watcher, &QFutureWatcher<ConnectResult>::finished, this,
            [this, ticket, watcher] { finishConnect(ticket, watcher); });
    watcher->setFuture(bridge->connectAsyncResult(info));
}

void TreeBrowser::finishConnect(const SessionTicket &ticket, QFutureWatcher<ConnectResult> *watcher)
{
    watcher->deleteLater();
    // A torn-down session reports nothing; its item may even be gone.
    if (!m_sessions.isCurrent(ticket))
        return;
    QTreeWidgetItem *item = ticket.item;
    m_sessions.connectFinished(item);
    m_spinner.stop(item);

    // The result is read before any message box opens its event loop.
    const ConnectResult result = watcher->result();

    if (result.connected) {
        showStatus(QStringLiteral("Connected. Loading databases..."));
        m_sessions.setCurrent(item);
        item->setIcon(0, QIcon(connectionActiveIcon));
        // The placeholder sets the connection's former children aside until the database list
        // arrives.
        showPlaceholder(ticket, QString(), item, QStringLiteral("Loading databases..."));
        item->setExpanded(true);
        listDatabases(ticket, QStringLiteral("Databases loaded."));
        return;
    }

    if (result.cancelled) {
        showStatus(QStringLiteral("Connection cancelled."));
    } else {
        // An empty error is replaced by a general message.
        const QString error =
            result.error.isEmpty()
                ? QStringLiteral(
                      "Failed to connect to database. Please check your connection settings.")
                : result.error;
        UserPrompts::instance().critical(m_window, QStringLiteral("Connection Error"), error);
        showStatus(QStringLiteral("Connection failed."));
    }
    // The box ran an event loop: the session may have been torn down meanwhile.
    if (m_sessions.isCurrent(ticket)) {
        // A failed or cancelled connect leaves no session behind, and the icon returns to the
        // plain one.
        m_sessions.tearDown(item);
        item->setIcon(0, QIcon(connectionIcon));
    }
}

void TreeBrowser::listDatabases(const SessionTicket &ticket, const QString &doneStatus)
{
    // The number marks this listing as the latest; a later startListing for the same database key
    // makes it stale.
    const quint64 listing = m_sessions.startListing(ticket.item, QString());
    whenFinished(
        this,
        PreparedListing::prepare(m_sessions.bridge(ticket.item)->getDatabasesResult(),
                                 TreeItemKind::Database),
        [this, ticket, listing] { return m_sessions.isLatestListing(ticket, QString(), listing); },
        [this, ticket, doneStatus](const PreparedListing &prepared) {
            showDatabases(ticket, prepared, doneStatus);
        });
}

void TreeBrowser::showDatabases(const SessionTicket &ticket, const PreparedListing &prepared,
                                const QString &doneStatus)
{
    const ListResult &listing = prepared.listing;
    QTreeWidgetItem *item = ticket.item;
    // Passing the item puts the set-aside children back, so a failed reload keeps the former list.
    if (!listing.error.isEmpty()) {
        endWaiting(ticket.id, QString(), item);
        showStatus(QStringLiteral("Failed to load databases: ") + listing.error);
        return;
    }
    // Without an item the set-aside children are simply freed; the new list replaces the
    // placeholder below.
    endWaiting(ticket.id, QString());
    showNamedChildren(item, listing.values, m_databaseIcon, TreeItemKind::Database, prepared.items);
    item->setExpanded(true);
    // With "%1" the count is filled in: "Loaded %1 databases" and 5 names give "Loaded 5
    // databases". Any other non-empty text is shown as it is, and an empty one shows nothing.
    if (doneStatus.contains(QLatin1String("%1")))
        showStatus(doneStatus.arg(listing.values.size()));
    else if (!doneStatus.isEmpty())
        showStatus(doneStatus);
}

void TreeBrowser::refreshDatabases(const SessionTicket &ticket, const QString &doneStatus)
{
    if (!m_sessions.isCurrent(ticket))
        return;
    QTreeWidgetItem *item = ticket.item;
    item->setExpanded(false);
    showPlaceholder(ticket, QString(), item, QStringLiteral("Loading databases..."));
    item->setExpanded(true);
    listDatabases(ticket, doneStatus);
}

bool TreeBrowser::activateDatabase(QTreeWidgetItem *databaseItem)
{
    QTreeWidgetItem *connectionItem = connectionItemOf(databaseItem);
    if (!m_sessions.bridge(connectionItem))
        return false;
    // The icon turns active even when only the branch is toggled.
    databaseItem->setIcon(0, QIcon(databaseActiveIcon));
    // Children already there are not read again; refreshDatabaseTables does that.
    if (databaseItem->childCount() > 0) {
        databaseItem->setExpanded(!databaseItem->isExpanded());
        return true;
    }
    const QString db = databaseItem->text(0);
    showStatus(QStringLiteral("Loading tables for ") + db + QStringLiteral("..."));
    // The empty refresh status makes showTables report "Tables loaded.".
    listTables(m_sessions.ticket(connectionItem), db, QString());
    return true;
}

void TreeBrowser::refreshDatabaseTables(QTreeWidgetItem *databaseItem, const QString &doneStatus)
{
    // Only database items are accepted; null and other kinds are ignored.
    if (!databaseItem || treeItemKind(databaseItem) != TreeItemKind::Database)
        return;
    QTreeWidgetItem *connectionItem = connectionItemOf(databaseItem);
    if (!m_sessions.bridge(connectionItem))
        return;
    const SessionTicket ticket = m_sessions.ticket(connectionItem);
    const QString db = databaseItem->text(0);
    showPlaceholder(ticket, db, databaseItem, QStringLiteral("Loading tables..."));
    databaseItem->setExpanded(true);
    listTables(ticket, db, doneStatus);
}

void TreeBrowser::listTables(const SessionTicket &ticket, const QString &db,
                             const QString &refreshStatus)
{
    const quint64 listing = m_sessions.startListing(ticket.item, db);
    // Recorded so showDatabaseTables can tell whether the tree's own listing was still
    // outstanding.
    m_tableListings[{ticket.id, db}] = listing;
    whenFinished(
        this,
        PreparedListing::prepare(m_sessions.bridge(ticket.item)->getTablesResult(db),
                                 TreeItemKind::Table),
        [this, ticket, db, listing] { return m_sessions.isLatestListing(ticket, db, listing); },
        [this, ticket, db, refreshStatus](const PreparedListing &prepared) {
            // Cleared only when the result is still the latest; a superseded entry stays until it
            // is overwritten, taken, reset or torn down.
            m_tableListings.erase({ticket.id, db});
            showTables(ticket, db, prepared, refreshStatus);
        });
}

void TreeBrowser::showTables(const SessionTicket &ticket, const QString &db,
                             const PreparedListing &prepared, const QString &refreshStatus)
{
    const ListResult &listing = prepared.listing;
    // The database item is found again by name, since the list may have been rebuilt meanwhile; if
    // it is gone, the set-aside items are just freed.
    QTreeWidgetItem *databaseItem = findDatabaseItem(ticket.item, db);
    if (!databaseItem) {
        endWaiting(ticket.id, db);
        return;
    }
    if (!listing.error.isEmpty()) {
        endWaiting(ticket.id, db, databaseItem);
        showStatus(QStringLiteral("Failed to load tables of %1: %2").arg(db, listing.error));
        return;
    }
    endWaiting(ticket.id, db);
    showNamedChildren(databaseItem, listing.values, m_tableIcon, TreeItemKind::Table,
                      prepared.items);
    databaseItem->setExpanded(true);
    // For example "%1 tables in %2" with 3 tables and the database "a%1" gives "3 tables in a%1".
    if (!refreshStatus.isEmpty()) {
        // The count first: a database name may hold "%1" itself.
        showStatus(QString(refreshStatus)
                       .replace(QLatin1String("%1"), QString::number(listing.values.size()))
                       .replace(QLatin1String("%2"), db));
    } else {
        showStatus(QStringLiteral("Tables loaded."));
    }
}

void TreeBrowser::showDatabaseTables(const SessionTicket &ticket, const QString &db,
                                     const QStringList &names)
{
    if (!m_sessions.isCurrent(ticket))
        return;
    QTreeWidgetItem *databaseItem = findDatabaseItem(ticket.item, db);
    if (!databaseItem)
        return;
    // Read before startListing below, which makes every earlier listing stale.
    const bool treeWaiting = takeWaitingTableListing(ticket, db);
    // Voids any tree listing still in flight, so its late answer cannot overwrite these names.
    m_sessions.startListing(ticket.item, db);
    endWaiting(ticket.id, db);
    showNamedChildren(databaseItem, names, m_tableIcon, TreeItemKind::Table);
    // The branch opens only when the tree was itself waiting for the latest listing; otherwise it
    // keeps its expansion state.
    if (treeWaiting)
        databaseItem->setExpanded(true);
}

bool TreeBrowser::takeWaitingTableListing(const SessionTicket &ticket, const QString &db)
{
    const auto waiting = m_tableListings.find({ticket.id, db});
    if (waiting == m_tableListings.end())
        return false;
    // A recorded listing counts only while it is still the latest; a superseded one gives false.
    const bool newest = m_sessions.isLatestListing(ticket, db, waiting->second);
    m_tableListings.erase(waiting);
    return newest;
}

void TreeBrowser::resetDatabaseItem(QTreeWidgetItem *connectionItem, const QString &db)
{
    QTreeWidgetItem *databaseItem = findDatabaseItem(connectionItem, db);
    if (!databaseItem)
        return;
    const quint64 session = m_sessions.ticket(connectionItem).id;
    // Voids any listing in flight, so its answer is dropped when it arrives.
    m_sessions.startListing(connectionItem, db);
    m_tableListings.erase({session, db});
    endWaiting(session, db);
    databaseItem->setIcon(0, QIcon(databaseIcon));
    databaseItem->setExpanded(false);
    // With no children left, the next activation lists the tables again.
    replaceChildren(databaseItem, {});
}

void TreeBrowser::tearDown(QTreeWidgetItem *connectionItem)
{
    const quint64 session = m_sessions.ticket(connectionItem).id;
    // The set-aside items and recorded listings of this session are dropped before the session is
    // torn down; each key's first half is the session id.
    std::erase_if(m_setAside,
                  [session](const auto &entry) { return entry.first.first == session; });
    std::erase_if(m_tableListings,
                  [session](const auto &entry) { return entry.first.first == session; });
    m_spinner.stop(connectionItem);
    m_sessions.tearDown(connectionItem);
}

void TreeBrowser::showPlaceholder(const SessionTicket &ticket, const QString &db,
                                  QTreeWidgetItem *item, const QString &text)
{
    const QList<QTreeWidgetItem *> children = item->takeChildren();
    // The first placeholder of a wait keeps the real children; a second one finds the entry, and
    // what it takes out is the earlier placeholder.
    const auto [waiting, first] = m_setAside.try_emplace({ticket.id, db});
    if (first) {
        for (QTreeWidgetItem *child : children)
            waiting->second.emplace_back(child);
    } else {
        qDeleteAll(children); // the earlier placeholder
    }
    // The placeholder is then the item's only child.
    item->addChild(placeholder(text));
}

void TreeBrowser::endWaiting(quint64 session, const QString &db, QTreeWidgetItem *item)
{
    QList<QTreeWidgetItem *> earlier;
    const auto waiting = m_setAside.find({session, db});
    if (waiting != m_setAside.end()) {
        // With an item, the set-aside children are released back to the tree; without one, erasing
        // the entry frees them.
        if (item) {
            for (std::unique_ptr<QTreeWidgetItem> &child : waiting->second)
                earlier.append(child.release());
        }
        m_setAside.erase(waiting);
    }
    // With an item its children are replaced: by the set-aside ones when there were any, otherwise
    // by none.
    if (item)
        replaceChildren(item, earlier);
}
