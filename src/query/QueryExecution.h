#pragma once

#include "DatabaseBridge.h"
#include "LatestRequest.h"
#include "QueryResult.h"
#include "RandomSeeds.h"
#include "SqlQuoting.h"
#include "StatementGate.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BridgeSession;
class ClosedTabStatements;

// Runs a query tab's statements on its connection. Every statement goes in one unit with the
// choice of the tab's database, so another tab or job on the same connection can never make it
// run elsewhere; the unit sends nothing before the statement while the session is in that
// database, so that the statement reads of the one before it (FOUND_ROWS(), ROW_COUNT(), the
// warnings) what it reads in one session of the mariadb client. A server that cannot be reached
// is named so, with the connection's error. All tabs of a connection share its session, and
// with it what their texts made there: once any tab's text went to a session, statements go
// only to that session, and when it is gone (the connection was lost, or opened again by anyone
// since) the next statement of every tab is not sent but reported with an error that says so,
// also in a tab that never ran or was opened after the loss. A tab told so holds nothing in the
// new session, so its run after that runs there, or in the next one should that be lost too
// before any tab's text went to it. The tab keeps what it knows of its sessions for each
// connection, so choosing another connection and coming back changes nothing of it. Only the
// newest request's result is reported, and only the newest run's count; stop() ends on the
// server whatever the tab is running there, and withdraws at once a statement that still waits
// for the connection (behind another tab's work or the tab's own count), which is then never
// sent. The count is the program's own read, not the user's statement: it ends on the server
// with its run and with its connection. Whatever the tab asked for ends with it.
class QueryExecution final : public QObject
{
    Q_OBJECT

public:
    explicit QueryExecution(QObject *parent = nullptr);
    // The tab's work ends with it: statements not sent yet are never sent, and the statement and
    // the count that the server runs for it end there. The heir takes over the answers of the
    // statements that were sent.
    ~QueryExecution() override;

    // Later requests go through `bridge` (not owned; may be null or go away).
    void setBridge(DatabaseBridge *bridge);
    DatabaseBridge *bridge() const { return m_bridge; }
    // The session of the current connection (BridgeSession::sessionNumber) that the tab's text
    // went to, whose temporary tables, user variables and settings its results may rely on; 0
    // when the tab holds none there: it has not run on this connection, or it was told that the
    // session of its runs had ended and has run nothing since.
    quint64 heldSession() const;
    // The seeds RAND() went on from when the newest run's text was sent, read right before it
    // for a query; unknown before that has come back, when the session did not show them, and
    // (left unread) for a query that reads what the statement before it left, which the read
    // would change.
    const RandomSeeds &runSeeds() const { return m_runSeeds; }
    // The title of the tab, which the program's own work names when a transaction that the
    // tab's text opened keeps it from going (BridgeSession::sendForTab).
    void setTabName(const QString &tab) { m_tabName = tab; }
    // What takes over the statements the server has not answered when the tab goes, to tell
    // what ran of them (not owned; may be null or go away).
    void setHeir(ClosedTabStatements *heir);
    // The database every later statement runs in; empty runs them where the session is.
    void setDatabase(const QString &database) { m_database = database; }
    const QString &database() const { return m_database; }

    // Starts a new run of the user's: the count of the previous run stops, and no result of an
    // earlier request is reported from now on.
    void beginRun();
    // Sends the user's text as Run does, read as the session reads it (its sql_mode decides
    // where strings and names end): a SELECT that can be paged goes as its page at `offset`,
    // alone, any other text as written. statementFinished reports it with that reading.
    void runText(const QString &text, qint64 offset, int pageSize);
    // Sends a statement built around the user's text (another page of it), alone: the server
    // runs it only if it reads one statement in it. Reported by statementFinished unless a
    // newer statement was sent meanwhile.
    void runStatement(const QString &sql);
    // The plan of `text`: sent as "EXPLAIN " and the text, alone, when the session reads one
    // statement in it; otherwise statementFinished reports the refusal as an error, with
    // nothing sent.
    void explain(const QString &text);
    // Counts the rows of the current run with `sql`, sent alone: countFinished reports a count
    // that succeeded while no newer run began; a failed count is dropped.
    void runCount(const QString &sql);
    // The count of the current run has been sent and has not come back (countingChanged).
    bool isCounting() const { return m_count != nullptr; }
    // Stops the tab's statement that the server is running, and the count, on the connection
    // each runs on; statements not sent yet are withdrawn: statementFinished reports each at
    // once as stopped, and it is never sent.
    void stop();
    // What stop() does first: nothing that waits for the connection is sent any more, the count
    // included; what the server runs goes on, and nothing is reported yet.
    void withhold();
    // The tab goes: what withhold() does, and what it asks for from now on (a page that comes
    // back while it goes starts its count) is never sent either. Statements that come back from
    // now on go to the heir, not to statementFinished.
    void withholdForGood();
    // While the user is asked whether to stop the tab's work: nothing of it that has not left
    // yet is sent until release(), the count included, also what is asked for meanwhile. A unit
    // whose turn comes meanwhile waits, holding its connection, right before it would send.
    // Counted.
    void hold();
    void release();
    // Ends the count on the server (or withdraws it); the tab's statements go on.
    void stopCount();
    // A statement of the tab (the count aside) has been sent and has not come back.
    bool isBusy() const;
    // The same for the statements sent on `bridge`, which may be another than the tab's now.
    bool isBusyOn(const DatabaseBridge *bridge) const;
    // The connection of `bridge` is closing. withholdOn: nothing of the tab's that waits for it
    // is sent any more; stopOn then also ends there what the server runs for the tab, as stop()
    // does, the count included.
    void withholdOn(const DatabaseBridge *bridge);
    void stopOn(const DatabaseBridge *bridge);

signals:
    // `sql`: what was sent (empty when nothing was; for a withdrawn statement, what it was to
    // send); `stopped`: stop() was called while it ran or waited; `quoting`: how the session read
    // the user's text, for runText and explain.
    void statementFinished(const QString &sql, const QueryResult &result, bool stopped,
                           SqlQuoting quoting);
    void countFinished(qint64 rows);
    // isCounting() changed: a count was sent, or it has ended (counted, failed or stopped).
    void countingChanged(bool counting);
    void busyChanged(bool busy);

public:
    struct Ticket;

    // What a statement's unit sent, and what came back.
    struct Sent
    {
        QString sql;
        QueryResult result;
        SqlQuoting quoting;
        // The session of the tab's runs after this one (see BridgeSession::sessionNumber).
        quint64 session = 0;
        // Whether the tab's text went to that session; not when the tab was only told of it.
        bool holds = false;
        // For the text of a run: the seeds of RAND() right before it was sent.
        std::optional<RandomSeeds> seeds = std::nullopt;
    };
    using Work = std::function<Sent(BridgeSession &)>;

private:
    // `planned`: what the work is to send, reported when the unit ends before the work ran.
    void request(const QString &planned, const Work &work);
    void send(const Work &work, const std::shared_ptr<Ticket> &ticket,
              const std::function<void(const Sent &)> &done);
    void finishStatement(const std::shared_ptr<Ticket> &ticket);
    void withdraw(const std::shared_ptr<Ticket> &ticket);
    void dropCount();

    // The newest session of the current connection that the tab has met (its text went there,
    // or it was told of it), 0 when none.
    quint64 knownSession() const;

    // What the tab knows of its sessions on one connection.
    struct Hold
    {
        QPointer<DatabaseBridge> bridge;
        quint64 session = 0; // the newest the tab has met there (see setBridge), 0 for none
        bool holds = false;  // the tab's text went to it
    };
    // The tab's record for `bridge`, made when there is none.
    Hold &holdOn(DatabaseBridge *bridge);
    qsizetype holdIndex(const DatabaseBridge *bridge) const; // -1 for none
    static void noteSession(Hold &hold, const Sent &sent);

    QPointer<DatabaseBridge> m_bridge;
    QString m_database;
    QString m_tabName;
    QPointer<ClosedTabStatements> m_heir;
    bool m_gone = false; // withholdForGood()
    QList<Hold> m_holds;
    RandomSeeds m_runSeeds;
    LatestRequest m_statementRequests;
    LatestRequest m_runs;
    QList<std::shared_ptr<Ticket>> m_statements; // sent, not yet come back
    std::shared_ptr<Ticket> m_count;
    StatementGates m_gates; // of the statements and the count on their way
};
