#pragma once

#include "TableDataLoad.h"
#include "TablePageLoad.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

class DatabaseBridge;

// Runs a table tab's loads on the thread pool, one connection unit each, and hands back only
// the result of the newest load: every start supersedes the loads still running, whose results
// are dropped when they arrive. Results never outlive the runner: its watchers are its
// children, so a tab closed during a load is never touched by it.
class TableLoadRunner final : public QObject
{
    Q_OBJECT

public:
    TableLoadRunner(DatabaseBridge *bridge, QObject *parent);

    // False (and nothing starts) when the bridge is gone.
    bool startInitialLoad(const TableLoadOptions &options);
    bool startPageLoad(const TablePageRequest &request);

    // Counts every load started; a result is delivered only while it is still the newest.
    int loadGeneration() const { return m_loadGeneration; }
    bool isLoading() const { return m_loading; }

signals:
    void initialLoadFinished(const TableInitialLoadBundle &bundle);
    void pageLoadFinished(const TablePageResult &result);

private:
    template <typename Result, typename Deliver>
    void watch(const QFuture<Result> &future, Deliver deliver);

    QPointer<DatabaseBridge> m_bridge;
    int m_loadGeneration = 0;
    bool m_loading = false;
};
