#pragma once

#include "DatabaseBridge.h"
#include "QueryResult.h"
#include "SqlQuoting.h"

#include <QList>
#include <QString>
#include <QVariant>

// The connection of a DatabaseBridge while DatabaseBridge::runExclusive holds it. The calls
// behave like the bridge's blocking operations of the same meaning, but each returns its own
// error with its result; only the work function that received the session may use it, and only
// until it returns.
class BridgeSession final
{
public:
    explicit BridgeSession(DatabaseBridge *bridge)
        : m_bridge(bridge)
    {}

    QueryResult query(const QString &sql);   // executeNativeQuerySync
    StatusResult script(const QString &sql); // executeScriptSync
    ScalarResult scalar(const QString &sql); // executeScalar
    // executeUpdateSync, with the rows the statement matched (the connection counts found rows).
    StatusResult update(const QString &sql, const QList<QVariant> &params = {});
    // query() for a statement the program built around text it did not write: the server runs
    // it only if it is one statement, whatever its sql_mode makes of the quotes in it. A text
    // that holds a ";" goes with the connection's multi-statement option off, so a second
    // statement fails the whole text before any of it runs.
    QueryResult queryAlone(const QString &sql);
    RowCountResult stream(const QString &sql, const BridgeStream::HeaderCallback &header,
                          const BridgeStream::RowCallback &row);
    RowCountResult rawStream(const QString &sql, const BridgeStream::RawHeaderCallback &header,
                             const BridgeStream::RawRowCallback &row);
    // Posts queryExecuted for each statement, in order, as query() does, for statements read
    // through rawStream, which announces nothing itself. One post for all of them: each wakes
    // the bridge's thread.
    void announce(const QList<QString> &statements);
    StatusResult startTransaction();
    StatusResult commit();
    StatusResult rollback();
    // Whether the connection is open for the unit, seen without sending anything, so that what
    // the next statement reads of the one before it (FOUND_ROWS(), ROW_COUNT(), the warnings)
    // stays as it is. A connection that the server closed while it was idle (a KILL, its
    // wait_timeout, a restart) counts as lost, as if a statement had found it so: it is opened
    // again for this unit while nothing keeps the unit to the old session, else for the units
    // that follow, and this one fails. A connect that fails gives its own error.
    StatusResult checkConnection();
    // How the session reads quotes and backslashes as the server reported it with the latest
    // result (its sql_mode's NO_BACKSLASH_ESCAPES and ANSI_QUOTES), learnt without a statement.
    SqlQuoting reportedQuoting() const;
    // Whether the connection was found lost and could not be opened again (the server is down,
    // or refuses the login): not a connection closed on purpose.
    bool connectionLost() const;
    // Makes `database` the current database of the session as the mariadb client's `use`
    // does, so that the next statement reads of the statements before it what it reads after
    // that `use`: it asks the session for its database, then chooses the new one. Sends nothing
    // when the session is known to be in it: where the server reports every change of the
    // current database (a USE in the user's text, another page's), the connection follows them.
    StatusResult useDatabase(const QString &database);
    // Every statement this unit sends from now on passes `gate` right before its text leaves,
    // after any reconnect and whatever the unit sent before it: while the gate is held the
    // unit waits there, keeping the connection; once it was withdrawn the statement fails with
    // "Cancelled", unsent, and so does every later one.
    void sendThrough(std::shared_ptr<StatementGate> gate);
    // Whether a statement of this unit was refused so: its text never left.
    bool withdrawn() const;
    // The number of this unit, for DatabaseBridge::statementKiller.
    quint64 unit() const;
    // The number of the session the connection holds: every connect that succeeds, by whatever
    // caller, starts a session of a higher number (0 before the first), so work can tell that
    // what it set in its session (temporary tables, user variables, settings) is gone.
    quint64 sessionNumber() const;
    // Keeps the rest of this unit to the session the connection holds now: none of its
    // statements goes to another. One that finds the connection lost fails and is not sent
    // again; the connection is opened again for the units that follow (they see a new
    // sessionNumber; not a job's connection, nor inside a transaction), and every later
    // statement of this unit fails unsent. Every unit is kept so once it has sent a statement;
    // this keeps it from before its first, which is then not sent to a new session either.
    void keepToSession();
    // All pages of a connection share its session, so what the user's own text (a query tab's)
    // made there, a temporary table, a variable or a setting, is there for every other page that
    // runs the user's text. noteUserText records that this unit has sent such text, and whether
    // it left the session inside a transaction (UserTransaction), and returns the session it went
    // to (the one the unit is kept to; 0 when the unit sent nothing).
    quint64 noteUserText();
    // This unit sends the text of the query tab titled `tab` (or statements built around it),
    // which may open, end or change the user's transaction. Every other unit is the program's own
    // work: while a transaction that a tab's text opened is open in the session, none of its
    // statements that could commit it, roll it back, add to it or change autocommit is sent
    // (they fail with a text that names the tab and what lets the work go); its reads, its
    // choice of database and the session settings it puts back go.
    void sendForTab(const QString &tab);
    // For the program's writing work, before it sends anything: fails with that text, sending
    // nothing, while such a transaction is open, so that not even a session setting of the work
    // changes then.
    StatusResult programMayWrite() const;
    // The newest session that the user's text went to and that the connection no longer holds,
    // 0 for none: what the text made there is gone.
    quint64 endedUserTextSession() const;
    // Whether the user's text went to the session the connection holds now.
    bool holdsUserText() const;
    // The latest session that ended with a transaction of the user's open (whatever ended it:
    // the server rolled the transaction back), empty when none did.
    EndedUserTransaction endedUserTransaction() const;

private:
    DatabaseBridge *m_bridge;
};

// DatabaseBridge's runExclusive calls, which need the session complete.

template <typename Work>
auto DatabaseBridge::runExclusiveSync(Work &&work) -> std::invoke_result_t<Work, BridgeSession &>
{
    ExclusiveScope scope(this);
    BridgeSession session(this);
    return std::forward<Work>(work)(session);
}

template <typename Work>
auto DatabaseBridge::runExclusive(Work work) -> QFuture<std::invoke_result_t<Work, BridgeSession &>>
{
    return runOnPool([this, work = std::move(work)]() mutable { return runExclusiveSync(work); });
}
