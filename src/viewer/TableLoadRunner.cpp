#include "TableLoadRunner.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"

#include <QFutureWatcher>

TableLoadRunner::TableLoadRunner(DatabaseBridge *bridge, QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
{}

template <typename Result, typename Deliver>
void TableLoadRunner::watch(const QFuture<Result> &future, Deliver deliver)
{
    const int generation = ++m_loadGeneration;
    m_loading = true;
    auto *watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, generation, deliver] {
        const Result result = watcher->result();
        watcher->deleteLater();
        if (generation != m_loadGeneration)
            return;
        m_loading = false;
        deliver(result);
    });
    watcher->setFuture(future);
}

bool TableLoadRunner::startInitialLoad(const TableLoadOptions &options)
{
    if (!m_bridge)
        return false;
    // The bridge counts its running tasks and waits for them before it goes away.
    watch(m_bridge->runExclusive(
              [options](BridgeSession &session) { return loadTableInitialSync(session, options); }),
          [this](const TableInitialLoadBundle &bundle) { emit initialLoadFinished(bundle); });
    return true;
}

bool TableLoadRunner::startPageLoad(const TablePageRequest &request)
{
    if (!m_bridge)
        return false;
    watch(m_bridge->runExclusive(
              [request](BridgeSession &session) { return loadTablePageSync(session, request); }),
          [this](const TablePageResult &result) { emit pageLoadFinished(result); });
    return true;
}
