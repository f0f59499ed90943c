/*
 * Starts a table tab's page loads and row counts on the bridge's exclusive sessions. Each result
 * is delivered through whenFinished only while it is the newest of its kind, tracked by two
 * LatestRequest counters: m_loads for pages and m_counts for counts. The m_loading and m_counting
 * flags are cleared only by a delivered result.
 */
#include "TableLoadRunner.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "WhenFinished.h"

TableLoadRunner::TableLoadRunner(DatabaseBridge *bridge, QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
{}

template <typename Result, typename Deliver>
void TableLoadRunner::watch(const QFuture<Result> &future, Deliver deliver)
{
    // A later start makes this number stale, so this result is dropped and m_loading stays true
    // until the newest load delivers.
    const quint64 load = m_loads.start();
    m_loading = true;
    whenFinished(
        this, future, [this, load] { return m_loads.isLatest(load); },
        [this, deliver](const Result &result) {
            m_loading = false;
            deliver(result);
        });
}

bool TableLoadRunner::startInitialLoad(const TablePageRequest &request)
{
    if (!m_bridge)
        return false;
    // The count's number is taken when the first load starts, not when its page arrives, so
    // another first load started in between also outdates this count.
    const quint64 count = m_counts.start();
    // Stays false until the page is in and startCount sets it, so a first load whose page fails
    // reports no count to come.
    m_counting = false;
    // The bridge counts its running tasks and waits for them before it goes away.
    watch(m_bridge->runExclusive(
              [request](BridgeSession &session) { return loadTablePageSync(session, request); }),
          [this, request, count](const TablePageResult &result) {
              // Counting starts before the page is built and painted, so that the two overlap.
              if (result.rows.error.isEmpty())
                  startCount(request.database, request.table, count);
              emit initialLoadFinished(result);
          });
    return true;
}

void TableLoadRunner::startCount(const QString &database, const QString &table, quint64 count)
{
    if (!m_bridge)
        return;
    m_counting = true;
    whenFinished(
        this, m_bridge->runExclusive([database, table](BridgeSession &session) {
            return countTableRows(session, database, table);
        }),
        [this, count] { return m_counts.isLatest(count); },
        [this](const RowCountResult &rows) {
            m_counting = false;
            emit rowCountFinished(rows);
        });
}

bool TableLoadRunner::startPageLoad(const TablePageRequest &request)
{
    if (!m_bridge)
        return false;
    if (request.recount) {
        // A recount reads the row count inside the page load itself (result.recounted), so a
        // separate count still running is no longer wanted.
        m_counts.dropAll();
        m_counting = false;
    }
    watch(m_bridge->runExclusive(
              [request](BridgeSession &session) { return loadTablePageSync(session, request); }),
          [this](const TablePageResult &result) { emit pageLoadFinished(result); });
    return true;
}
