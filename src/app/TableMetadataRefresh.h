#pragma once

#include "LatestRequest.h"

#include <QHash>
#include <QObject>
#include <QString>

class ConnectionSessions;
class TabArea;
class QTreeWidgetItem;

// Brings one table's line on an open database page up to date after the table changed: the
// server recounts its statistics (ANALYZE TABLE) and the page's row is rewritten from
// INFORMATION_SCHEMA. Both statements run on the pool as one unit; the window never waits.
class TableMetadataRefresh final : public QObject
{
    Q_OBJECT

public:
    TableMetadataRefresh(const TabArea &tabs, const ConnectionSessions &sessions,
                         QObject *parent = nullptr);

    // Nothing is sent unless the connection has a bridge and its page of `db` lists `table`.
    // A later refresh of the same line makes the result of an earlier one void.
    void refresh(const QTreeWidgetItem *connectionItem, const QString &db, const QString &table);

private:
    const TabArea &m_tabs;
    const ConnectionSessions &m_sessions;
    QHash<QString, LatestRequest> m_latestRequests; // by session, database and table
};
