#include "QueryExecution.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"
#include "WhenFinished.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

using namespace Qt::StringLiterals;

// One statement of the tab on its way: stop() reads it on the GUI thread while the unit that
// sends the statement writes it on a pool thread.
struct QueryExecution::Ticket
{
    std::atomic<bool> cancelled{false};
    // The bridge's number of the unit that sends the statement, while it does; 0 otherwise.
    std::atomic<quint64> unit{0};
};

namespace {

QueryResult failed(const QString &error)
{
    QueryResult result;
    result.error = error;
    return result;
}

// The tab's database and the statement, sent while the unit holds the connection.
QueryResult runInDatabase(BridgeSession &session, const QString &database, const QString &sql,
                          QueryExecution::Ticket &ticket)
{
    // The unit is noted before the check: a stop that found no unit yet has set the flag by then.
    ticket.unit.store(session.unit());
    if (ticket.cancelled.load()) {
        ticket.unit.store(0);
        return failed(u"Cancelled"_s);
    }
    QueryResult result;
    if (!database.isEmpty())
        result = session.query(u"USE "_s + quoteName(database));
    if (result.error.isEmpty())
        result = session.query(sql);
    ticket.unit.store(0);
    return result;
}

// Stopping a statement connects to the server, which may take a while; it must not wait
// behind pool tasks that themselves wait for the very connection it is to free.
QThreadPool *stopperPool()
{
    static QThreadPool pool;
    return &pool;
}

} // namespace

QueryExecution::QueryExecution(QObject *parent)
    : QObject(parent)
{}

QueryExecution::~QueryExecution() = default;

void QueryExecution::setBridge(DatabaseBridge *bridge)
{
    m_bridge = bridge;
}

bool QueryExecution::isBusy() const
{
    return !m_statements.isEmpty();
}

void QueryExecution::beginRun()
{
    m_runs.start();
    if (m_count) {
        killRunning({m_count});
        m_count.reset();
    }
}

void QueryExecution::runStatement(const QString &sql)
{
    const quint64 statement = m_statementRequests.start();
    if (!m_bridge) {
        QMetaObject::invokeMethod(
            this,
            [this, statement, sql] {
                if (m_statementRequests.isLatest(statement))
                    emit statementFinished(sql, failed(u"Not connected"_s), false);
            },
            Qt::QueuedConnection);
        return;
    }
    auto ticket = std::make_shared<Ticket>();
    const bool wasBusy = isBusy();
    m_statements.append(ticket);
    send(sql, ticket, [this, statement, sql, ticket](const QueryResult &result) {
        m_statements.removeOne(ticket);
        if (!isBusy())
            emit busyChanged(false);
        if (m_statementRequests.isLatest(statement))
            emit statementFinished(sql, result, ticket->cancelled.load());
    });
    if (!wasBusy)
        emit busyChanged(true);
}

void QueryExecution::runCount(const QString &sql)
{
    if (!m_bridge)
        return;
    const quint64 run = m_runs.latest();
    auto ticket = std::make_shared<Ticket>();
    m_count = ticket;
    send(sql, ticket, [this, run, ticket](const QueryResult &result) {
        if (m_count == ticket)
            m_count.reset();
        if (!m_runs.isLatest(run) || !result.error.isEmpty() || result.rows.isEmpty() ||
            result.rows.first().isEmpty())
            return;
        bool ok = false;
        const qint64 rows = result.rows.first().first().toLongLong(&ok);
        if (ok)
            emit countFinished(rows);
    });
}

void QueryExecution::stop()
{
    QList<std::shared_ptr<Ticket>> tickets = m_statements;
    if (m_count)
        tickets.append(m_count);
    killRunning(tickets);
}

void QueryExecution::send(const QString &sql, const std::shared_ptr<Ticket> &ticket,
                          const std::function<void(const QueryResult &)> &done)
{
    whenFinished(
        this, m_bridge->runExclusive([database = m_database, sql, ticket](BridgeSession &session) {
            return runInDatabase(session, database, sql, *ticket);
        }),
        done);
}

// Tickets not sent yet are dropped when their turn comes; the one the server is running is
// killed there. Only one statement of the connection runs at a time, so one kill is enough.
// The kill names the ticket's unit: if that has ended by the time the kill has connected, it
// reaches nothing, never the next unit on the connection (another tab's statement or a save).
void QueryExecution::killRunning(const QList<std::shared_ptr<Ticket>> &tickets)
{
    quint64 unit = 0;
    for (const auto &ticket : tickets) {
        ticket->cancelled.store(true);
        if (const quint64 running = ticket->unit.load())
            unit = running;
    }
    if (unit == 0 || !m_bridge)
        return;
    // Whether the kill worked shows in the statement's own outcome.
    if (const std::function<bool()> kill = m_bridge->statementKiller(unit))
        static_cast<void>(QtConcurrent::run(stopperPool(), [kill] { kill(); }));
}
