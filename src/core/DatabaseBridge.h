#pragma once

#include "BridgeResults.h"
#include "BridgeStream.h"
#include "ConnectionInfo.h"
#include "LocalFile.h"
#include "QueryResult.h"
#include "SchemaCharsetInfo.h"
#include "SshTunnel.h"
#include "StatementKiller.h"
#include "StatementUnits.h"
#include "StatementWatch.h"
#include "UserTransaction.h"

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class BridgeSession;
class ResultStream;
class SessionRoute;
class StatementGate;
class StopReach;
struct st_mysql;
namespace MysqlSupport {
struct LocalFileGrant;
}

// The one gateway to a MySQL or MariaDB server: owns one client connection and runs every
// statement sent to it, blocking on the caller's thread or as a task on the global thread pool.
// All work on the connection is serialised by connectionMutex: each call, and each work function
// of runExclusive, is one unit of work, numbered so that a stop can be aimed at one of them, and
// so is each statement a unit sends, for the stop of one read (stopReads).
//
// A lost connection: a unit that has sent nothing yet and finds the connection lost, or left
// closed by a reconnect that failed, opens it again once and goes on; its first statement is sent
// again only when the lost session cannot have run it or it changes nothing there (a read, a
// USE). Once a unit has sent a statement it stays in that session: a loss fails the unit with the
// connection's error, and the connection is opened again for the units that follow. Inside a
// transaction, and on a job's connection (disableReconnect), nothing is opened again.
//
// With autocommit off, a read opens a transaction. One that a unit of the program's own work
// opened by reading, where none was open, ends with the unit: the session holds no lock for it,
// and no query tab's text runs on inside it (endReadTransactionLocked).
//
// Errors: the older calls report through bool, count or variant results plus lastError(),
// one text shared by every caller of the bridge. New code uses the calls named ...Result, whose
// result values carry their own error (BridgeResults.h), or QueryResult::error, or, inside
// runExclusive, the results of the BridgeSession calls.
class DatabaseBridge final : public QObject
{
    Q_OBJECT

public:
    // The stream types under the names the callers know them by (BridgeStream.h).
    using RawFieldKind = BridgeStream::RawFieldKind;
    using StreamHeaderCallback = BridgeStream::HeaderCallback;
    using StreamRowCallback = BridgeStream::RowCallback;
    using RawStreamHeaderCallback = BridgeStream::RawHeaderCallback;
    using RawStreamRowCallback = BridgeStream::RawRowCallback;

    explicit DatabaseBridge(QObject *parent = nullptr);
    ~DatabaseBridge() override;

    // Connection lifecycle
    QFuture<bool> connectAsync(const ConnectionInfo &info);
    QFuture<ConnectResult> connectAsyncResult(const ConnectionInfo &info);
    // Connects on the calling thread. Unlike connectAsync it keeps a cancel that came before
    // it, so that a job can be cancelled while it is about to connect.
    ConnectResult connectSync(const ConnectionInfo &info);
    // Ends a running connect at once, also one waiting for a server that never answers, and
    // closes its tunnel; the connect returns false without an error text. Any thread.
    void cancelConnect();
    bool connectWasCancelled() const;
    void disconnectAsync();
    QString lastError() const;
    ConnectionInfo connectionInfo() const;
    // The server's id of this session (CONNECTION_ID()), 0 while not connected. Lets another
    // connection stop a statement running here with KILL QUERY.
    qulonglong serverConnectionId() const;
    // The session the connection holds now (BridgeSession::sessionNumber) when a query tab's
    // text has gone to it, else 0. Any thread: a page that opens meets that session, with what
    // the text made there.
    quint64 sessionHoldingUserText() const;

    // A second connection to the same server, for a long job that must neither block nor mix
    // its session settings with the user's tabs: `bridge` is null on failure, and `error` says
    // why. Jobs run through JobRunner open theirs with JobContext::openConnection instead, so
    // that cancelling the job also stops their statements.
    struct [[nodiscard]] JobBridgeResult
    {
        std::unique_ptr<DatabaseBridge> bridge;
        QString error;

        bool ok() const { return bridge != nullptr; }
    };
    JobBridgeResult openJobBridgeSync() const;

    // Makes this the connection of a job: once lost, it is never opened again behind the job's
    // back. A new session would lack what the job set on the old one (time zone, sql_mode,
    // foreign-key checks, the current database), so the statement that found the loss fails
    // with the client library's text instead, and so does every later one. The user's own
    // connections reconnect (once, where that is safe).
    void disableReconnect();
    // Whether the connection was found lost (the server gone, the session killed) and not opened
    // again since: a job then fails as a whole instead of going on with its next item.
    bool connectionLost() const { return m_connectionLost.load(); }

    // Seconds a connect may take before it fails: 10 unless changed (tests shorten it). Applies
    // to every connect started afterwards, in the whole program.
    static void setConnectTimeout(unsigned int seconds);
    static unsigned int connectTimeout();

    // Whether one text may carry several statements: on by default, since the query editor and
    // script runs send several at once. Off, the server refuses a text that holds a second
    // statement, which is how SQL that came from outside is run. Holds for later connects too.
    // Fails when the server refused the change.
    StatusResult setMultiStatementsEnabled(bool enabled);

    // For a connection whose work is being cancelled; all may be called from any thread, and
    // none waits for the connection. After refuseFurtherStatements every statement sent fails
    // at once with the error "Cancelled". statementKiller returns a call that stops the
    // statement the unit numbered `unit` (BridgeSession::unit) is running when the call runs, or
    // whose text is on its way to the server, once the server begins it, in the session the
    // unit runs in then (StatementKiller): it tries until that statement has been answered, the
    // unit has ended or the connection is gone, however long the server takes to answer, and it
    // never reaches a later unit. `guard` narrows it to some statements of the unit, and `reach`
    // tells whether its kills get through (both may be empty). It blocks for as long as it
    // tries: run it on killerPool. It holds copies only and may outlive the bridge; it is empty
    // for no unit. runningStatementKiller aims at the unit running now (empty when none does).
    void refuseFurtherStatements();
    std::function<bool()> statementKiller(quint64 unit, StatementKiller::Guard guard = {},
                                          std::shared_ptr<StopReach> reach = {}) const;
    std::function<bool()> runningStatementKiller(std::shared_ptr<StopReach> reach = {}) const;
    // Looks at what the statement the unit numbered `unit` runs waits for on the server
    // (StatementWatch), for as long as that unit runs; like a killer, it holds copies only and
    // runs on killerPool.
    StatementWatch statementWatch(quint64 unit) const;
    // Where such a call runs off the GUI thread: a pool of its own, since a kill that waited
    // behind pool tasks that themselves wait for the very connection it is to free would never
    // run.
    static QThreadPool *killerPool();
    // For a program going away, from any thread: every statement sent from now on that only
    // reads (isReadOnlySqlStatement) fails at once with the error "Cancelled", unless the
    // session is inside a transaction or the statement's unit has sent anything but a USE
    // before: work that has begun to write goes on to its end, and writes are never refused.
    // Returns a call that stops the read of that kind the server runs now, and no later
    // statement, as the calls of statementKiller do; empty when none runs.
    std::function<bool()> stopReads();
    // Cancels a running connect and waits until no pool task uses the bridge any more, as the
    // destructor does first: an owner can wait for the work in one place while another still
    // reaches the bridge (stopReads), and delete it once nothing can.
    void waitUntilUnused();
    // For a program that ends, from any thread: every connection of the program gives up at
    // once what it waits for from a server (the answer to a statement, a connect, its tunnel),
    // whatever the server does: the statement fails as on a lost connection, and the connection
    // sends nothing more and is never opened again. A connect begun afterwards fails at once.
    static void abandonAllConnections();
    // abandonAllConnections for this connection alone: for a job whose stop the server does not
    // answer, which the user ends by closing its connection. The server may still finish on its
    // own what it had been sent (unansweredText).
    void abandonConnection();
    // From any thread: the statement text the connection sent last, while the server has not
    // answered it (empty when it has).
    QString unansweredText() const;

    // Statements
    QueryResult executeNativeQuerySync(const QString &sql);
    QFuture<QueryResult> executeNativeQuery(const QString &sql);
    bool executeScriptSync(const QString &sql, bool emitSignal);
    StatusResult executeScriptResultSync(const QString &sql, bool emitSignal);
    QVariant executeScalar(const QString &sql);
    ScalarResult executeScalarResult(const QString &sql);
    // `?` in `sql` stands for the next parameter (one inside a string, a quoted name or a
    // comment is text): an invalid QVariant is NULL, a QByteArray goes as X'hex' (X'' when
    // empty), a bool as 1 or 0, anything else as its text, quoted.
    bool executeUpdateSync(const QString &sql, const QList<QVariant> &params);
    QFuture<bool> executeUpdate(const QString &sql, const QList<QVariant> &params);
    StatusResult executeUpdateResultSync(const QString &sql, const QList<QVariant> &params);
    // A statement a long job built in UTF-8 (a batch of rows), sent as it is, without a
    // conversion of the whole text and without parameters.
    StatusResult executeUtf8UpdateSync(const QByteArray &sql);
    QFuture<StatusResult> executeUpdateResult(const QString &sql, const QList<QVariant> &params);
    // Statements of a script, separated by ";" (several need the multi-statement flag), sent as
    // they are in one round trip: their bytes are not converted, so raw binary in string
    // literals reaches the server unchanged. The rows of results are read and dropped one by
    // one. Announces nothing, and never sends the text a second time: a lost connection fails
    // it, since some of the statements may have run.
    StatementsResult executeStatementsSync(const QByteArray &statements);
    // executeStatementsSync for a text that holds LOAD DATA LOCAL INFILE statements (anywhere:
    // after other statements, inside an executable comment), through which the server may read
    // the `files` and no other: each as its statement names it (its string's bytes). A request
    // for any other file, or a file that cannot be read, fails the statement that asked, and the
    // text reads no further file. The server gets an empty file instead (the rest of it), loads
    // what it got and goes on with the statements after it: their results are read and dropped,
    // so that the connection stays in step. (Outside this call every request is refused so.)
    StatementsResult executeLocalFileLoadSync(const QByteArray &statements,
                                              const QList<LocalFile> &files);

    // Streamed results: rows are read from the server one at a time, so memory stays bounded by
    // one row whatever the size of the result. Both return the number of rows read (the one for
    // which the row callback returned false included), 0 when the statement gave no result set,
    // or -1 with the reason in lastError().
    qint64 executeStreamQuery(const QString &sql, const StreamHeaderCallback &header,
                              const StreamRowCallback &row);
    qint64 executeRawStreamQuery(const QString &sql, const RawStreamHeaderCallback &header,
                                 const RawStreamRowCallback &row);
    // The same streams with their failure in their result, for code that reads no lastError().
    RowCountResult executeStreamQueryResult(const QString &sql, const StreamHeaderCallback &header,
                                            const StreamRowCallback &row);
    RowCountResult executeRawStreamQueryResult(const QString &sql,
                                               const RawStreamHeaderCallback &header,
                                               const RawStreamRowCallback &row);
    // The columns of the result of `sql`, as the server describes them; the statement runs and
    // its rows are read and dropped, so callers make it return none (LIMIT 0). Posts nothing.
    ColumnsResult describeResultSync(const QString &sql);

    // Listings. The ...Result forms tell an empty listing from a failed one; the plain forms
    // give an empty list either way and leave the failure's text in lastError(). A listing
    // passes its `gate` (BridgeSession::sendThrough): held, it waits unsent; withdrawn by the
    // time it would be sent, it sends nothing and fails with "Cancelled".
    using Gate = std::shared_ptr<StatementGate>;
    QFuture<QList<QString>> getDatabases();
    QFuture<QList<QString>> getTables(const QString &db);
    QFuture<QList<QString>> getColumns(const QString &db, const QString &table);
    QFuture<ListResult> getDatabasesResult(const Gate &gate = {});
    QFuture<ListResult> getTablesResult(const QString &db, const Gate &gate = {});
    QFuture<ListResult> getColumnsResult(const QString &db, const QString &table,
                                         const Gate &gate = {});
    SchemaCharsetInfo getSchemaCharsetSync(const QString &db);
    QHash<QString, QString> getTableCharsetsSync(const QString &db);
    QString getTableCharsetSync(const QString &db, const QString &table);

    // Why the program's own work that writes would not be sent on this connection now: the text
    // it would fail with (UserTransaction::refusal) while a query tab's text holds a transaction
    // open in the session, else empty. Any thread, and never waits for the connection: it is
    // what the latest unit of work left, so an action asks it before it asks the user anything.
    // The work is still refused when it is sent, should a transaction have opened meanwhile.
    QString programWriteRefusal() const;

    // The program's own transaction: refused while the user's text holds one open in the
    // session (UserTransaction); its end puts autocommit back as its start found it.
    bool startTransaction();
    bool commit();
    bool rollback();
    // The same transaction calls with their failure in their result.
    StatusResult startTransactionResult();
    StatusResult commitResult();
    StatusResult rollbackResult();

    // Runs `work` while holding the connection: no other caller's statement can come between
    // the statements it sends through the session, so a transaction or a sequence that relies
    // on session state (USE, SET ...) runs as one unit. `work` must not call the bridge itself.
    // Defined in BridgeSession.h, which a caller includes to use the session anyway.
    template <typename Work>
    auto runExclusiveSync(Work &&work) -> std::invoke_result_t<Work, BridgeSession &>;
    template <typename Work>
    auto runExclusive(Work work) -> QFuture<std::invoke_result_t<Work, BridgeSession &>>;

signals:
    void queryExecuted(const QString &sql);
    void disconnected();
    // A connect succeeded, asked for or opening the connection again after a loss: the server
    // can be reached (again).
    void sessionOpened();

private:
    friend class BridgeSession;
    class ExclusiveScope;

    ConnectResult doConnect(const ConnectionInfo &info);
    ConnectResult connectFailed(const QString &error);
    SshTunnel::OpenResult startSshTunnel(const ConnectionInfo &info);
    void closeSshTunnel();

    enum class Retry { IfSafe, Never };

    // The *Locked operations expect connectionMutex to be held by the caller.
    QueryResult nativeQueryLocked(const QString &sql);
    StatusResult scriptLocked(const QString &sql, bool emitSignal);
    ScalarResult scalarLocked(const QString &sql);
    StatusResult updateLocked(const QString &sql, const QList<QVariant> &params);
    StatusResult sendUpdateLocked(const QByteArray &text, const QString &loggedSql);
    RowCountResult streamLocked(const QString &sql, const StreamHeaderCallback &header,
                                const StreamRowCallback &row);
    RowCountResult rawStreamLocked(const QString &sql, const RawStreamHeaderCallback &header,
                                   const RawStreamRowCallback &row);
    // Sends `sql` and hands its results to `read`.
    RowCountResult readStreamLocked(const QByteArray &sql,
                                    const std::function<RowCountResult(ResultStream &)> &read);
    StatementsResult statementsLocked(const QByteArray &statements);
    // Notes in a failed `result` whether the failure ended the session or the transaction.
    void noteTextFailureLocked(QueryResult &result);
    // Whether the session is inside a transaction that holds work (SERVER_STATUS_IN_TRANS), as
    // the server reported it last, asked after a failure or with the latest result.
    bool inTransactionLocked() const;
    bool dropResultLocked(QString &error);
    void noteStatementsFailureLocked(StatementsResult &result);
    ListResult firstColumnLocked(const QString &sql);
    ColumnsResult describeLocked(const QString &sql);
    QFuture<ListResult> listing(const QString &sql, const Gate &gate);
    StatusResult setMultiStatementsLocked(bool enabled);
    StatusResult startTransactionLocked();
    StatusResult endTransactionLocked(bool commitWork);
    // Keeps a failure's text in lastError() for the callers of the bool, count and variant calls.
    template <typename Result> Result keepError(Result result);

    // Sends `sql`, and posts queryExecuted for the statement announced before it (announceLocked)
    // right before its text leaves; nothing for a statement that was withdrawn.
    bool sendLocked(const QByteArray &sql, QString &error, Retry retry = Retry::IfSafe);
    bool sendTextLocked(const QByteArray &sql, QString &error, Retry retry);
    void announceLocked(const QString &sql);
    void postAnnouncementLocked();
    // One send of `sql` and the read of its first result, if the unit's gate lets the text go.
    bool writeLocked(const QByteArray &sql);
    // Runs `call`, one round trip on the connection, for the running unit, and keeps the unit to
    // the session from then on. When the unit's first round trip finds the connection lost, the
    // connection is opened again and `call` runs once more if `mayRepeat` says so for the
    // client library's error; any other loss fails it (failLostLocked).
    bool roundTripLocked(const std::function<bool()> &call,
                         const std::function<bool(unsigned int lost)> &mayRepeat, QString &error);
    // Whether the running unit has a session to send to: the one it is kept to, or for a unit
    // that has sent nothing yet, the connection opened again if a reconnect left it closed.
    bool connectionForUnitLocked(QString &error);
    // connectionForUnitLocked, after a look at the connection that sends nothing: one that the
    // server closed while it was idle is lost, and is handled as a statement that found it so.
    bool openForUnitLocked(QString &error);
    // Whether the session is in `database` now, as far as the server's reports show.
    bool sessionInDatabaseLocked(const QString &database) const;
    // Whether the running unit may open the connection again: once, not on a job's connection
    // or one closed on purpose, and not inside a transaction.
    bool mayOpenAgainLocked() const;
    // Opens the connection again in the database the session had; false with the connect's
    // error, or with the server's when the database could not be chosen again.
    bool reopenLocked(QString &error);
    // For a statement that found the connection lost and is not sent again: fails it with the
    // connection's error and opens the connection again for the units that follow, which this
    // one never reaches. Always false.
    bool failLostLocked(QString &error);
    // Notes a statement about to be sent, for stopReads: false for a read that must not be sent.
    bool beginStatementLocked(const QByteArray &sql);
    // Why the running unit may not send what could reach a transaction that a query tab's text
    // opened in the session (UserTransaction); empty when it may: the unit sends a tab's text,
    // or no such transaction is open.
    QString userTransactionRefusalLocked() const;
    // The same for a round trip of the client library's own (transactions, options).
    void beginLibraryStatementLocked();
    // Notes, before a statement of the running unit is sent, whether the session is outside a
    // transaction now, as the server reported with the latest result, and whether the statement
    // `writes` (a setting the program puts back does not).
    void noteTransactionStateLocked(bool writes);
    // As the running unit ends: a transaction that reads of the program's own work opened in the
    // session, where none was open, ends (see the definition), so that it holds no locks and no
    // query tab's text joins it. Sends nothing when no such transaction is open.
    void endReadTransactionLocked();
    // Keeps what programWriteRefusal() answers up to date with the session.
    void publishWriteRefusalLocked();
    std::function<bool()> makeKiller(quint64 unit, quint64 read, StatementKiller::Guard guard,
                                     std::shared_ptr<StopReach> reach,
                                     StatementKiller::Persistence persistence) const;
    bool restoreSessionSchemaLocked(const QString &schema);
    void noteSessionSchemaLocked();
    void noteReportedSchemaLocked(const QString &schema);
    // The results a text returned after its first (see QueryResult::results); `error` is the
    // failed statement's, when one failed.
    struct DrainedResults
    {
        QString error;
        QList<QueryResult::Returned> results;
    };
    DrainedResults drainRemainingResultsLocked(qint64 *affected);
    void postQueryExecuted(const QString &sql);
    void setErrorText(const QString &text);
    void closeHandleLocked();
    // Makes `handle` the connection's (it was none): one that comes when the connection was
    // abandoned already is abandoned too.
    void setHandleLocked(st_mysql *handle);
    void abandon();

    template <typename Task> auto runOnPool(Task task) -> QFuture<std::invoke_result_t<Task>>;
    void taskStarted();
    void taskFinished();
    void waitForTasks();

    // guarded by connectionMutex; set and closed under m_handleMutex too, where abandon() reads
    // it while another thread waits on it.
    st_mysql *mysqlHandle = nullptr;
    QMutex m_handleMutex;
    std::atomic<bool> m_abandoned{false};
    QString errorText; // guarded by stateMutex
    QMutex connectionMutex;
    ConnectionInfo currentInfo; // guarded by stateMutex
    mutable QMutex stateMutex;
    SshTunnel sshTunnel; // the ssh client process; closable from any thread
    std::atomic<int> tunnelPort{0};
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> m_refuseStatements{false};
    std::atomic<bool> m_reconnectAllowed{true};
    std::atomic<bool> m_connectionLost{false};
    bool m_multiStatements = true; // guarded by connectionMutex
    // guarded by connectionMutex: the connection was opened as asked and not closed on purpose
    // since, so a unit that finds it lost or closed by a failed reconnect opens it again.
    bool m_reopenable = false;

    bool m_transactionOpen = false; // guarded by connectionMutex
    // guarded by connectionMutex: whether autocommit was on when the program's own transaction
    // started, to be put back as it ends.
    bool m_autocommitBefore = true;
    // guarded by connectionMutex: a transaction that the user's text opened in the session, and
    // whether the running unit sends a query tab's text, and which (BridgeSession::sendForTab).
    UserTransaction m_userTransaction;
    // guarded by connectionMutex: the latest session that ended with the user's transaction
    // open, and the one that the running unit ended so, when it opened the connection again.
    EndedUserTransaction m_endedUserTransaction;
    EndedUserTransaction m_unitEndedTransaction;
    bool m_unitForTab = false;
    QString m_unitTab;
    bool m_refusedForUser = false; // guarded by connectionMutex: so was the latest send
    // guarded by connectionMutex: the running unit has seen the session outside a transaction,
    // and has sent a statement that writes since it last saw it so (endReadTransactionLocked).
    bool m_unitSawNoTransaction = false;
    bool m_unitWroteInTransaction = false;
    QString m_writeRefusal; // guarded by stateMutex: see programWriteRefusal
    // guarded by connectionMutex: the running unit has sent a statement that is neither a read
    // nor a USE, so stopReads leaves the rest of it alone.
    bool m_unitWrites = false;
    QString m_sessionSchema; // guarded by connectionMutex: the session's current database
    // guarded by connectionMutex: the server has reported a change of the current database in
    // this session, so it reports every change (of a USE in the user's text too), and
    // m_sessionSchema follows them. Until then another statement may have changed it unseen.
    bool m_schemaTracked = false;
    // guarded by connectionMutex: counts the connects that succeeded, so that each session of
    // the connection has a number of its own (BridgeSession::sessionNumber).
    quint64 m_sessionNumber = 0;
    // guarded by connectionMutex: the session the running unit is kept to, 0 before it has
    // sent anything (BridgeSession::keepToSession).
    quint64 m_unitSession = 0;
    bool m_unitReopened = false; // guarded by connectionMutex: the running unit has reconnected
    // guarded by connectionMutex: what the running unit's statements pass before they leave
    // (BridgeSession::sendThrough), and whether it has refused one of them: the unit's for good,
    // the latest round trip's (for the error it reports).
    std::shared_ptr<StatementGate> m_unitGate;
    bool m_unitWithdrawn = false;
    bool m_writeRefused = false;
    QString m_announcement; // guarded by connectionMutex: see sendLocked
    // guarded by connectionMutex: the newest session the user's own text went to, and the one
    // before it (0 for none): see BridgeSession::noteUserText.
    quint64 m_userTextSession = 0;
    quint64 m_earlierUserTextSession = 0;
    std::atomic<quint64> m_sessionHoldingUserText{0};
    std::atomic<qulonglong> m_serverConnectionId{0};
    // guarded by connectionMutex: the local files the server may read through the text being
    // sent, and why it was refused one.
    const std::unique_ptr<MysqlSupport::LocalFileGrant> m_localFiles;
    unsigned int m_lastErrorNumber = 0; // guarded by connectionMutex: of the last failed send
    // guarded by connectionMutex: the latest text sent went out to the server (it was not
    // withdrawn or refused first), and it found the session lost.
    bool m_textReachedServer = false;
    bool m_textSessionLost = false;
    // guarded by connectionMutex: whether the session is inside a transaction, as the server
    // said when asked after a failure (askInTransaction), until the next statement goes.
    std::optional<bool> m_askedInTransaction;

    // Numbers the units run on the connection, for the kills aimed at one of them, and says
    // which session they run in.
    const std::shared_ptr<StatementUnits> m_units = std::make_shared<StatementUnits>();
    const std::shared_ptr<SessionRoute> m_route;

    QMutex m_tasksMutex;
    QWaitCondition m_tasksDone;
    int m_runningTasks = 0; // guarded by m_tasksMutex: pool tasks that still use this bridge
};

class DatabaseBridge::ExclusiveScope
{
public:
    explicit ExclusiveScope(DatabaseBridge *bridge);
    ~ExclusiveScope();
    ExclusiveScope(const ExclusiveScope &) = delete;
    ExclusiveScope &operator=(const ExclusiveScope &) = delete;

private:
    DatabaseBridge *m_bridge;
};

template <typename Task>
auto DatabaseBridge::runOnPool(Task task) -> QFuture<std::invoke_result_t<Task>>
{
    // The count keeps the destructor waiting until the task is done with this bridge, also
    // when the task is still queued behind other pool work.
    taskStarted();
    return QtConcurrent::run(QThreadPool::globalInstance(),
                             [this, task = std::move(task)]() mutable {
                                 struct Done
                                 {
                                     DatabaseBridge *bridge;
                                     ~Done() { bridge->taskFinished(); }
                                 } done{this};
                                 return task();
                             });
}
