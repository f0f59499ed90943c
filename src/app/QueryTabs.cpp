/*
 * Opens query tabs and keeps them in step with connections. openNewQuery takes the tree's current
 * item and finds its connection's bridge in ConnectionSessions. It builds a QueryWidget with the
 * databases to offer, names it with the next free "Query N" number and hands it to TabArea. The
 * free functions derive titles and database names from the tree and the tabs, and
 * markQueryTabTitle keeps the unsaved mark in step with the editor's modified state. When a
 * session is torn down, every query tab drops that bridge.
 */
#include "QueryTabs.h"

#include "ClosedTabStatements.h"
#include "ConnectionSessions.h"
#include "ConnectionTreeItems.h"
#include "ExportDialog.h"
#include "QueryWidget.h"
#include "TabArea.h"
#include "UserPrompts.h"

#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

const QString queryTitlePrefix = QStringLiteral("Query ");
const QString unsavedMark = QStringLiteral("* ");

} // namespace

// Returns one past the highest number among titles that start with the prefix, or 1 when there is
// none. For example, "Query 2" and "Query 7" give 8, while "Query x" and "Other" are ignored.
int nextQueryNumber(const QStringList &tabTitles)
{
    int number = 1;
    for (const QString &title : tabTitles) {
        if (!title.startsWith(queryTitlePrefix))
            continue;
        const QString first =
            title.mid(queryTitlePrefix.size()).split(QLatin1Char(' '), Qt::KeepEmptyParts).first();
        bool ok = false;
        const int value = first.toInt(&ok, 10);
        if (ok && value >= number)
            number = value + 1;
    }
    return number;
}

QStringList queryTabDatabases(QTreeWidget *tree, const QString &ownDatabase)
{
    QStringList names;
    // Walks every item of the tree, under every connection, and collects the expanded database
    // items in tree order.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (treeItemKind(*it) == TreeItemKind::Database && (*it)->isExpanded())
            names.append((*it)->text(0));
    }
    // The tab's own database is appended last when no expanded item named it, so it is always
    // offered. An empty name adds nothing.
    if (!ownDatabase.isEmpty() && !names.contains(ownDatabase))
        names.append(ownDatabase);
    return names;
}

QString databaseOfTreeItem(const QTreeWidgetItem *item)
{
    if (!item)
        return QString();
    // A table's database is its parent item's text. Connection items and every other kind give an
    // empty name.
    switch (treeItemKind(item)) {
    case TreeItemKind::Database:
        return item->text(0);
    case TreeItemKind::Table:
        return item->parent() ? item->parent()->text(0) : QString();
    default:
        return QString();
    }
}

void markQueryTabTitle(QTabWidget *tabs, const QWidget *page, bool modified)
{
    const int index = tabs->indexOf(page);
    if (index < 0)
        return;
    const QString title = tabs->tabText(index);
    // Both changes are conditional, so repeated calls with the same flag change nothing. For
    // example, "Query 2" becomes "* Query 2" once, and the reverse call turns it back.
    const bool marked = title.startsWith(unsavedMark);
    if (modified && !marked)
        tabs->setTabText(index, unsavedMark + title);
    else if (!modified && marked)
        tabs->setTabText(index, title.mid(unsavedMark.size()));
}

QueryTabs::QueryTabs(QWidget *window, QTreeWidget *tree, QTabWidget *tabWidget, TabArea &tabs,
                     ConnectionSessions &sessions)
    : QObject(window)
    , m_window(window)
    , m_tree(tree)
    , m_tabWidget(tabWidget)
    , m_tabs(tabs)
    , m_sessions(sessions)
    , m_closedTabs(new ClosedTabStatements(this))
{
    // Registered once here, so the tear-down of any session reaches every query tab.
    sessions.onTearDown(this, [this](const DatabaseBridge *bridge) { dropConnection(bridge); });
    connect(m_closedTabs, &ClosedTabStatements::statementRan, this, &QueryTabs::tellClosedTabRan);
}

// A window that is going (quitting) shows nothing more: a box would keep the program from
// ending after it.
void QueryTabs::tellClosedTabRan(const QString &notice)
{
    if (m_window->isVisible())
        UserPrompts::instance().warning(m_window, QStringLiteral("Closed Query Tab"), notice);
}

// What waits for the connection is withheld in every tab before anything is ended there: the
// end of one tab's statement frees the connection for another's.
void QueryTabs::dropConnection(const DatabaseBridge *bridge)
{
    QList<QueryWidget *> queries;
    // Pages that are not a QueryWidget are skipped.
    for (QWidget *page : m_tabs.pages()) {
        if (auto *query = qobject_cast<QueryWidget *>(page))
            queries.append(query);
    }
    for (QueryWidget *query : std::as_const(queries))
        query->withholdWorkOn(bridge);
    for (QueryWidget *query : std::as_const(queries))
        query->dropConnection(bridge);
}

void QueryTabs::openNewQuery()
{
    const QString command = QStringLiteral("New Query");
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item) {
        UserPrompts::instance().warning(m_window, command,
                                        QStringLiteral("Please select a connection or database "
                                                       "first."));
        return;
    }
    QTreeWidgetItem *connection = connectionItemOf(item);
    DatabaseBridge *bridge = m_sessions.bridge(connection);
    if (!bridge) {
        UserPrompts::instance().warning(m_window, command,
                                        QStringLiteral("Please test/connect to the database "
                                                       "first."));
        return;
    }

    const QString db = databaseOfTreeItem(item);
    auto *query = new QueryWidget(bridge, connection->text(0), openConnections(), db,
                                  queryTabDatabases(m_tree, db), m_window);
    // The lambda's context is this object, not the query, so the guard lets it check that the
    // query still exists before marking its tab.
    const QPointer<QueryWidget> guard(query);
    connect(query, &QueryWidget::modificationChanged, this, [this, guard](bool modified) {
        if (guard)
            markQueryTabTitle(m_tabWidget, guard, modified);
    });
    // The query is the context here, so this handler goes with the query. Each export request
    // opens a dialog owned by the query, and the dialog deletes itself when closed.
    connect(query, &QueryWidget::exportRequested, query,
            [query](DatabaseBridge *exportBridge, const QString &exportDb, const QString &text,
                    quint64 session, bool sessionRowLimit, const RandomSeeds &seeds) {
                auto *dialog =
                    new ExportDialog(exportBridge, text, exportDb,
                                     QueryTabRun{session, sessionRowLimit, seeds}, query);
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->show();
            });

    QStringList titles;
    for (int i = 0; i < m_tabWidget->count(); ++i)
        titles.append(m_tabWidget->tabText(i));
    // The number is computed from the tab titles as they are shown now.
    const QString title = queryTitlePrefix + QString::number(nextQueryNumber(titles));
    query->setTabName(title);
    query->setHeir(m_closedTabs);
    m_tabs.focusOrAdd(query, title, {QStringLiteral("query_editor"), db, QString(), connection},
                      item);
}

QMap<QString, DatabaseBridge *> QueryTabs::openConnections() const
{
    QMap<QString, DatabaseBridge *> connections;
    for (QTreeWidgetItem *item : m_sessions.connectionItems()) {
        // Each connection is keyed by the text its tree item shows.
        if (item)
            connections.insert(item->text(0), m_sessions.bridge(item));
    }
    return connections;
}
