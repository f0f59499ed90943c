/*
 * Refreshes one table's statistics row on an open database page. refresh() goes on only when the
 * connection has a bridge and the page lists the table. It then starts a LatestRequest under a key
 * of session id, database and table, and runs ANALYZE TABLE and the metadata query as one
 * exclusive session job. whenFinished delivers the result only while that request is still the
 * latest for its key, and the row is written back in place.
 */
#include "TableMetadataRefresh.h"

#include "BridgeSession.h"
#include "ConnectionSessions.h"
#include "DatabaseBridge.h"
#include "DatabasePage.h"
#include "DatabaseTableList.h"
#include "SqlTextHelpers.h"
#include "TabArea.h"
#include "WhenFinished.h"

#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>

TableMetadataRefresh::TableMetadataRefresh(const TabArea &tabs, const ConnectionSessions &sessions,
                                           QObject *parent)
    : QObject(parent)
    , m_tabs(tabs)
    , m_sessions(sessions)
{}

void TableMetadataRefresh::refresh(const QTreeWidgetItem *connectionItem, const QString &db,
                                   const QString &table)
{
    DatabaseBridge *bridge = m_sessions.bridge(connectionItem);
    const auto *page = qobject_cast<const DatabasePage *>(m_tabs.databasePage(connectionItem, db));
    if (!bridge || !page)
        return;
    const QPointer<QTableWidget> list = page->tableList();
    if (findTableListRow(list, table) < 0)
        return;

    // For example "7/shop/orders"; the session id keeps requests from before a reconnect apart
    // from newer ones.
    const QString key = QString::number(m_sessions.ticket(connectionItem).id) + QLatin1Char('/') +
                        db + QLatin1Char('/') + table;
    // Starting a request makes any earlier one under the same key no longer the latest.
    const quint64 request = m_latestRequests[key].start();

    whenFinished(
        this, bridge->runExclusive([db, table](BridgeSession &session) {
            // The statistics are refreshed even when ANALYZE fails (a view, say): its result is
            // of no interest.
            (void)session.query(QStringLiteral("ANALYZE TABLE ") + quoteTable(db, table));
            return session.query(tableMetadataQuery(db, table));
        }),
        [this, key, request] { return m_latestRequests.value(key).isLatest(request); },
        [this, list, table, key](const QueryResult &result) {
            // The entry is dropped once the latest result arrives, so the hash does not keep one
            // entry per table ever refreshed.
            m_latestRequests.remove(key);
            // The list is null once its page closed; a result with no row, or one of five columns
            // or fewer, leaves the row as it is.
            if (!list || result.rows.isEmpty() || result.rows.first().size() <= 5)
                return;
            // Found again by name: the list may have been refilled or sorted meanwhile.
            const int row = findTableListRow(list, table);
            if (row < 0)
                return;
            const bool sorting = list->isSortingEnabled();
            // Sorting is turned off while the cells change, so the row cannot move in the middle
            // of the update; the former setting is restored afterwards.
            list->setSortingEnabled(false);
            updateTableListRowStatistics(list, row, result.rows.first());
            list->resizeColumnToContents(1);
            list->resizeColumnToContents(2);
            list->setSortingEnabled(sorting);
        });
}
