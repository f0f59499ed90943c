#pragma once

#include "DatabaseBridge.h"
#include "LatestRequest.h"
#include "QueryResult.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// Runs a query tab's statements on its connection. Every statement goes together with a USE of
// the tab's database as one unit, so another tab or job on the same connection can never make
// it run elsewhere. Only the newest request's result is reported, and only the newest run's
// count; stop() ends on the server whatever the tab is running there.
class QueryExecution final : public QObject
{
    Q_OBJECT

public:
    explicit QueryExecution(QObject *parent = nullptr);
    ~QueryExecution() override;

    // Later requests go through `bridge` (not owned; may be null or go away).
    void setBridge(DatabaseBridge *bridge);
    DatabaseBridge *bridge() const { return m_bridge; }
    // The database every later statement runs in; empty runs them where the session is.
    void setDatabase(const QString &database) { m_database = database; }
    const QString &database() const { return m_database; }

    // Starts a new run of the user's: the count of the previous run stops, and no result of an
    // earlier request is reported from now on.
    void beginRun();
    // Sends `sql`; statementFinished reports it unless a newer statement was sent meanwhile.
    void runStatement(const QString &sql);
    // Counts the rows of the current run with `sql`: countFinished reports a count that
    // succeeded while no newer run began; a failed count is dropped.
    void runCount(const QString &sql);
    // Stops the tab's statement that the server is running and drops those not sent yet.
    void stop();
    // A statement of the tab (the count aside) has been sent and has not come back.
    bool isBusy() const;

signals:
    // `stopped`: stop() was called while the statement ran.
    void statementFinished(const QString &sql, const QueryResult &result, bool stopped);
    void countFinished(qint64 rows);
    void busyChanged(bool busy);

public:
    struct Ticket;

private:
    void send(const QString &sql, const std::shared_ptr<Ticket> &ticket,
              const std::function<void(const QueryResult &)> &done);
    void killRunning(const QList<std::shared_ptr<Ticket>> &tickets);

    QPointer<DatabaseBridge> m_bridge;
    QString m_database;
    LatestRequest m_statementRequests;
    LatestRequest m_runs;
    QList<std::shared_ptr<Ticket>> m_statements; // sent, not yet come back
    std::shared_ptr<Ticket> m_count;
};
