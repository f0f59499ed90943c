#pragma once

#include "LatestRequest.h"
#include "TablePageLoad.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

class DatabaseBridge;

// Runs a table tab's loads on the thread pool, one connection unit each, and hands back only
// the result of the newest load: every start supersedes the loads still running, whose results
// are dropped when they arrive. Results never outlive the runner: its watchers are its
// children, so a tab closed during a load is never touched by it.
//
// A first load is a page load without known columns, in two parts: the columns and the first
// page, then the row count, read in a unit of its own once the page is in, so that the page is
// painted while the server counts.
// A page load without a recount leaves a running count alone; one with a recount, or another
// first load, drops it.
class TableLoadRunner final : public QObject
{
    Q_OBJECT

public:
    TableLoadRunner(DatabaseBridge *bridge, QObject *parent);

    // False (and nothing starts) when the bridge is gone.
    // The request's knownColumns are empty and it does not recount.
    bool startInitialLoad(const TablePageRequest &request);
    bool startPageLoad(const TablePageRequest &request);

    bool isLoading() const { return m_loading; }
    // A first load's row count is still to come.
    bool isCounting() const { return m_counting; }

signals:
    // The page's count is the request's: rowCountFinished follows when the page was read.
    void initialLoadFinished(const TablePageResult &result);
    void rowCountFinished(const RowCountResult &count);
    void pageLoadFinished(const TablePageResult &result);

private:
    template <typename Result, typename Deliver>
    void watch(const QFuture<Result> &future, Deliver deliver);
    void startCount(const QString &database, const QString &table, quint64 count);

    QPointer<DatabaseBridge> m_bridge;
    LatestRequest m_loads;
    LatestRequest m_counts;
    bool m_loading = false;
    bool m_counting = false;
};
