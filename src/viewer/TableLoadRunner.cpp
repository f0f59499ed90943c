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

bool TableLoadRunner::startInitialLoad(const TablePageRequest &request)
{
    if (!m_bridge)
        return false;
    const int countGeneration = ++m_countGeneration;
    m_counting = false;
    // The bridge counts its running tasks and waits for them before it goes away.
    watch(m_bridge->runExclusive(
              [request](BridgeSession &session) { return loadTablePageSync(session, request); }),
          [this, request, countGeneration](const TablePageResult &result) {
              // Counting starts before the page is built and painted, so that the two overlap.
              if (result.rows.error.isEmpty())
                  startCount(request.database, request.table, countGeneration);
              emit initialLoadFinished(result);
          });
    return true;
}

void TableLoadRunner::startCount(const QString &database, const QString &table, int countGeneration)
{
    if (!m_bridge)
        return;
    m_counting = true;
    auto *watcher = new QFutureWatcher<RowCountResult>(this);
    connect(watcher, &QFutureWatcher<RowCountResult>::finished, this,
            [this, watcher, countGeneration] {
                const RowCountResult count = watcher->result();
                watcher->deleteLater();
                if (countGeneration != m_countGeneration)
                    return;
                m_counting = false;
                emit rowCountFinished(count);
            });
    watcher->setFuture(m_bridge->runExclusive([database, table](BridgeSession &session) {
        return countTableRows(session, database, table);
    }));
}

bool TableLoadRunner::startPageLoad(const TablePageRequest &request)
{
    if (!m_bridge)
        return false;
    if (request.recount) {
        ++m_countGeneration;
        m_counting = false;
    }
    watch(m_bridge->runExclusive(
              [request](BridgeSession &session) { return loadTablePageSync(session, request); }),
          [this](const TablePageResult &result) { emit pageLoadFinished(result); });
    return true;
}
