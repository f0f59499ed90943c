#pragma once

#include "ConnectionInfo.h"
#include "QueryResult.h"
#include "SchemaCharsetInfo.h"
#include "SshTunnel.h"

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

class BridgeSession;
struct st_mysql;
struct st_mysql_res;

// The one gateway to a MySQL or MariaDB server: owns one client connection and runs every
// statement sent to it, blocking on the caller's thread or as a task on the global thread pool.
// All work on the connection is serialised by connectionMutex.
class DatabaseBridge final : public QObject
{
    Q_OBJECT

public:
    enum class RawFieldKind { Integer = 0, Decimal = 1, DateTime = 2, Binary = 3, Other = 4 };

    // Callbacks of the streamed queries. A row callback returns false to stop the stream. They
    // run while the connection is held, so they must not call this bridge.
    using StreamHeaderCallback = std::function<void(const QList<QString> &columnNames)>;
    using StreamRowCallback = std::function<bool(const QList<QVariant> &values)>;
    using RawStreamHeaderCallback =
        std::function<void(const QList<QString> &columnNames, const QList<RawFieldKind> &kinds)>;
    // `values` holds the client library's cell buffers (null for SQL NULL; binary cells may
    // hold zero bytes, so use `lengths`). The arrays are valid only until the callback returns.
    using RawStreamRowCallback =
        std::function<bool(int columnCount, const char *const *values, const unsigned long *lengths,
                           const RawFieldKind *kinds)>;

    explicit DatabaseBridge(QObject *parent = nullptr);
    ~DatabaseBridge() override;

    // Connection lifecycle
    QFuture<bool> connectAsync(const ConnectionInfo &info);
    bool connectSync(const ConnectionInfo &info);
    void cancelConnect();
    bool connectWasCancelled() const;
    void disconnectAsync();
    QString lastError() const;
    ConnectionInfo connectionInfo() const;
    // The server's id of this session (CONNECTION_ID()), 0 while not connected. Lets another
    // connection stop a statement running here with KILL QUERY.
    qulonglong serverConnectionId() const;

    // A second connection to the same server, for a long job that must neither block nor mix
    // its session settings with the user's tabs. Null on failure, with the reason in *error.
    std::unique_ptr<DatabaseBridge> openJobBridgeSync(QString *error) const;

    // Statements
    QueryResult executeNativeQuerySync(const QString &sql);
    QFuture<QueryResult> executeNativeQuery(const QString &sql);
    bool executeScriptSync(const QString &sql, bool emitSignal);
    QVariant executeScalar(const QString &sql);
    bool executeUpdateSync(const QString &sql, const QList<QVariant> &params);
    QFuture<bool> executeUpdate(const QString &sql, const QList<QVariant> &params);

    // Streamed results: rows are read from the server one at a time, so memory stays bounded by
    // one row whatever the size of the result. Both return the number of rows read (the one for
    // which the row callback returned false included), 0 when the statement gave no result set,
    // or -1 with the reason in lastError().
    qint64 executeStreamQuery(const QString &sql, const StreamHeaderCallback &header,
                              const StreamRowCallback &row);
    qint64 executeRawStreamQuery(const QString &sql, const RawStreamHeaderCallback &header,
                                 const RawStreamRowCallback &row);

    QFuture<QList<QString>> getDatabases();
    QFuture<QList<QString>> getTables(const QString &db);
    QFuture<QList<QString>> getColumns(const QString &db, const QString &table);
    SchemaCharsetInfo getSchemaCharsetSync(const QString &db);
    QHash<QString, QString> getTableCharsetsSync(const QString &db);
    QString getTableCharsetSync(const QString &db, const QString &table);

    bool startTransaction();
    bool commit();
    bool rollback();

    // Runs `work` while holding the connection: no other caller's statement can come between
    // the statements it sends through the session, so a transaction or a sequence that relies
    // on session state (USE, SET ...) runs as one unit. `work` must not call the bridge itself.
    template <typename Work>
    auto runExclusiveSync(Work &&work) -> std::invoke_result_t<Work, BridgeSession &>;
    template <typename Work>
    auto runExclusive(Work work) -> QFuture<std::invoke_result_t<Work, BridgeSession &>>;

signals:
    void queryExecuted(const QString &sql);
    void disconnected();

private:
    friend class BridgeSession;
    class ExclusiveScope;

    bool doConnect(const ConnectionInfo &info);
    bool reconnect();
    bool startSshTunnel(const ConnectionInfo &info);
    void closeSshTunnel();

    // The *Locked operations expect connectionMutex to be held by the caller.
    QueryResult nativeQueryLocked(const QString &sql);
    bool scriptLocked(const QString &sql, bool emitSignal);
    QVariant scalarLocked(const QString &sql);
    bool updateLocked(const QString &sql, const QList<QVariant> &params);
    qint64 streamLocked(const QString &sql, const StreamHeaderCallback &header,
                        const StreamRowCallback &row);
    qint64 rawStreamLocked(const QString &sql, const RawStreamHeaderCallback &header,
                           const RawStreamRowCallback &row);
    st_mysql_res *openStreamLocked(const QByteArray &sql, qint64 *status);
    qint64 finishStreamLocked(st_mysql_res *res, qint64 rowCount, bool stoppedEarly,
                              const QByteArray &sql);
    void abandonStreamLocked(st_mysql_res *res, const QByteArray &sql);
    void killRunningStatementLocked();
    QString drainStreamedResultsLocked();
    QList<QString> firstColumnLocked(const QString &sql);
    bool startTransactionLocked();
    bool endTransactionLocked(bool commitWork);

    bool sendLocked(const QByteArray &sql, QString &error);
    bool restoreSessionSchemaLocked(const QString &schema);
    void noteSessionSchemaLocked();
    QString drainRemainingResultsLocked(qint64 *affected);
    void postQueryExecuted(const QString &sql);
    void setErrorText(const QString &text);
    void closeHandleLocked();

    template <typename Task> auto runOnPool(Task task) -> QFuture<std::invoke_result_t<Task>>;
    void taskStarted();
    void taskFinished();
    void waitForTasks();

    st_mysql *mysqlHandle = nullptr; // guarded by connectionMutex
    QString errorText;               // guarded by stateMutex
    QMutex connectionMutex;
    ConnectionInfo currentInfo; // guarded by stateMutex
    mutable QMutex stateMutex;
    SshTunnel sshTunnel; // the ssh client process; closable from any thread
    int tunnelPort = 0;  // guarded by connectionMutex
    std::atomic<bool> cancelRequested{false};

    bool m_transactionOpen = false; // guarded by connectionMutex
    QString m_sessionSchema;        // guarded by connectionMutex: the session's current database
    std::atomic<qulonglong> m_serverConnectionId{0};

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

// The session type, and the runExclusive templates that need it complete.
#include "BridgeSession.h"
