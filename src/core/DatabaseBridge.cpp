#include "DatabaseBridge.h"

#include "MysqlSupport.h"
#include "ResultStream.h"
#include "SessionRoute.h"
#include "SqlTextHelpers.h"
#include "StatementGate.h"
#include "StatementRole.h"

#include <QDebug>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThreadPool>

#include <errmsg.h>
#include <mysqld_error.h>

#include <utility>

using namespace MysqlSupport;

namespace {

const QString kNotConnected = QStringLiteral("Not connected");
const QString kReconnectFailed = QStringLiteral("Connection lost and reconnect failed.");
const QString kCancelled = QStringLiteral("Cancelled");
const QString kSessionEnded = QStringLiteral("Not sent: the session this work began in has ended.");

// The statement never reached the server: sending it failed. Only then may a writing statement
// be sent again; a session killed or lost while the statement ran may have done its work.
bool statementCannotHaveRun(unsigned int error)
{
    return error == CR_SERVER_GONE_ERROR;
}

// A pool task of a connection waits, holding its thread, while another unit of work has the
// connection. The pool is no larger than the machine has cores, so on a small machine a few
// tasks queued on one busy connection could take every thread, and the work of every other
// connection and tab would wait behind that connection's longest statement. Waiting threads
// cost no processor time: the pool keeps enough of them.
void keepPoolThreadsForWaitingTasks()
{
    constexpr int kPoolThreads = 16;
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() < kPoolThreads)
        pool->setMaxThreadCount(kPoolThreads);
}

// Every bridge of the program, for abandonAllConnections. Never destroyed: a bridge may go after
// the program's statics.
struct Bridges
{
    QMutex mutex;
    QList<DatabaseBridge *> all; // guarded by mutex
};

// abandonAllConnections was called: the program ends. Trivially destroyed, so it is there for
// every bridge, whenever it goes.
std::atomic<bool> connectionsAbandoned{false};

Bridges &bridges()
{
    static auto *instance = new Bridges;
    return *instance;
}

// The count of a stream as the bool/-1 calls of the bridge give it: -1 for a failure.
qint64 rowsOrMinusOne(const RowCountResult &result)
{
    return result.ok() ? result.rows : -1;
}

// The next result of a text of several statements; once none follows, the server has answered
// all of the text.
int nextResult(MYSQL *handle, StatementUnits &units)
{
    const int status = mysql_next_result(handle);
    if (status != 0 || !mysql_more_results(handle))
        units.textAnswered();
    return status;
}

} // namespace

DatabaseBridge::ExclusiveScope::ExclusiveScope(DatabaseBridge *bridge)
    : m_bridge(bridge)
{
    mysql_thread_init();
    m_bridge->connectionMutex.lock();
    m_bridge->m_units->begin();
    m_bridge->m_unitWrites = false;
    m_bridge->m_unitSession = 0;
    m_bridge->m_unitReopened = false;
    m_bridge->m_unitGate.reset();
    m_bridge->m_unitWithdrawn = false;
    m_bridge->m_unitForTab = false;
    m_bridge->m_unitTab.clear();
    m_bridge->m_unitSawNoTransaction = false;
    m_bridge->m_unitWroteInTransaction = false;
    m_bridge->m_unitEndedTransaction = {};
}

DatabaseBridge::ExclusiveScope::~ExclusiveScope()
{
    m_bridge->endReadTransactionLocked();
    m_bridge->publishWriteRefusalLocked();
    m_bridge->m_unitGate.reset();
    m_bridge->m_units->end();
    m_bridge->connectionMutex.unlock();
    mysql_thread_end();
}

DatabaseBridge::DatabaseBridge(QObject *parent)
    : QObject(parent)
    , m_localFiles(std::make_unique<LocalFileGrant>())
    , m_route(std::make_shared<SessionRoute>())
{
    m_localFiles->stop = &m_refuseStatements;
    initLibraryOnce();
    keepPoolThreadsForWaitingTasks();
    const QMutexLocker locker(&bridges().mutex);
    bridges().all.append(this);
}

DatabaseBridge::~DatabaseBridge()
{
    waitUntilUnused();
    {
        QMutexLocker locker(&connectionMutex);
        closeHandleLocked();
    }
    m_route->end();
    const QMutexLocker locker(&bridges().mutex);
    bridges().all.removeOne(this);
}

void DatabaseBridge::abandonAllConnections()
{
    Bridges &registry = bridges();
    const QMutexLocker locker(&registry.mutex);
    connectionsAbandoned.store(true);
    for (DatabaseBridge *bridge : std::as_const(registry.all))
        bridge->abandon();
}

// The read or write that waits on the connection's socket fails at once (mariadb_cancel shuts
// the socket down), and so does every later one.
void DatabaseBridge::abandon()
{
    m_abandoned.store(true);
    m_reconnectAllowed.store(false);
    m_route->end();
    refuseFurtherStatements();
    cancelConnect();
    const QMutexLocker locker(&m_handleMutex);
    if (mysqlHandle)
        mariadb_cancel(mysqlHandle);
}

void DatabaseBridge::abandonConnection()
{
    abandon();
}

QString DatabaseBridge::unansweredText() const
{
    return QString::fromUtf8(m_units->unansweredText());
}

void DatabaseBridge::waitUntilUnused()
{
    cancelConnect();
    waitForTasks();
}

// ---------------------------------------------------------------------------------------------
// Connection lifecycle

QFuture<ConnectResult> DatabaseBridge::connectAsyncResult(const ConnectionInfo &info)
{
    cancelRequested.store(false, std::memory_order_release);
    return runOnPool([this, info] { return connectSync(info); });
}

ConnectResult DatabaseBridge::connectSync(const ConnectionInfo &info)
{
    ExclusiveScope scope(this);
    ConnectResult result = doConnect(info);
    // Once open, the connection is opened again whenever it is found lost or a reconnect left
    // it closed, until a connect asked for fails or it is closed on purpose.
    m_reopenable = result.connected;
    // A connect that failed after a cancel failed because of it.
    if (!result.connected && connectWasCancelled())
        result = {false, true, {}};
    return result;
}

ConnectResult DatabaseBridge::doConnect(const ConnectionInfo &info)
{
    // The program ends: nothing waits for a server any more.
    if (connectionsAbandoned.load())
        return {false, true, {}};
    qDebug() << "[DatabaseBridge] Connecting to" << info.host;
    {
        QMutexLocker locker(&stateMutex);
        currentInfo = info;
    }
    closeHandleLocked();

    MYSQL *handle = mysql_init(nullptr);
    if (!handle)
        return connectFailed(QStringLiteral("Không thể khởi tạo MariaDB Connector."));
    setClientOptions(handle);

    QByteArray host = info.host.toUtf8();
    int port = info.port;
    qDebug() << "[DatabaseBridge] Connecting to host:" << host << "Port:" << port;

    if (info.useSsh) {
        const SshTunnel::OpenResult tunnel = startSshTunnel(info);
        if (!tunnel.ok()) {
            mysql_close(handle);
            // A cancelled tunnel leaves the error text alone.
            if (tunnel.outcome == SshTunnel::Outcome::Cancelled)
                return {false, true, {}};
            return connectFailed(tunnel.error);
        }
        host = QByteArrayLiteral("127.0.0.1");
        port = tunnelPort.load();
        qDebug() << "[DatabaseBridge] Using SSH Tunnel on port" << port;
    }

    const QByteArray user = info.username.toUtf8();
    const QByteArray password = info.password.toUtf8();
    const QByteArray schema = info.database.toUtf8();
    const unsigned long flags =
        CLIENT_FOUND_ROWS | (m_multiStatements ? CLIENT_MULTI_STATEMENTS : 0UL);
    const ConnectStatus status =
        connectCancellable(handle, host.constData(), user.constData(), password.constData(),
                           info.database.isEmpty() ? nullptr : schema.constData(),
                           static_cast<unsigned int>(port), flags, cancelRequested);
    if (status != ConnectStatus::Connected) {
        // A cancelled connect leaves the error text alone, as a cancelled tunnel does.
        ConnectResult result{false, true, {}};
        if (status == ConnectStatus::Failed)
            result =
                connectFailed(QStringLiteral("Lỗi kết nối MySQL: %1").arg(clientError(handle)));
        mysql_close(handle);
        if (info.useSsh)
            closeSshTunnel();
        return result;
    }
    mysql_set_character_set(handle, "utf8mb4");
    qDebug() << "[DatabaseBridge] Connected with charset:" << mysql_character_set_name(handle);
    answerLocalFileRequests(handle, m_localFiles.get());
    setHandleLocked(handle);
    // The session before this one is gone, and with it any transaction the user had open there,
    // which the server rolled back: the running unit, and every tab that ran in it, is told.
    if (EndedUserTransaction ended = m_userTransaction.end(m_sessionNumber); !ended.isEmpty()) {
        m_endedUserTransaction = ended;
        m_unitEndedTransaction = std::move(ended);
    }
    ++m_sessionNumber;
    m_sessionHoldingUserText.store(0);
    m_connectionLost.store(false);
    m_transactionOpen = false;
    m_unitSawNoTransaction = true; // a new session has none open
    m_sessionSchema = info.database;
    m_schemaTracked = false;
    m_serverConnectionId.store(mysql_thread_id(handle));
    m_route->open(mysql_thread_id(handle), info, host, static_cast<unsigned int>(port));
    QMetaObject::invokeMethod(
        this, [this] { emit sessionOpened(); }, Qt::QueuedConnection);
    return {true, false, {}};
}

// A failed connect also leaves its text in lastError(), for the callers of connectAsync.
ConnectResult DatabaseBridge::connectFailed(const QString &error)
{
    setErrorText(error);
    return {false, false, error};
}

void DatabaseBridge::cancelConnect()
{
    cancelRequested.store(true, std::memory_order_release);
    closeSshTunnel();
}

bool DatabaseBridge::connectWasCancelled() const
{
    return cancelRequested.load(std::memory_order_acquire);
}

void DatabaseBridge::disconnectAsync()
{
    cancelConnect();
    runOnPool([this] {
        {
            QMutexLocker locker(&connectionMutex);
            closeHandleLocked();
            m_reopenable = false;
            // The cancel was for a connect running meanwhile, which has ended: a closed bridge
            // may connect again.
            cancelRequested.store(false, std::memory_order_release);
            publishWriteRefusalLocked();
        }
        closeSshTunnel();
        emit disconnected();
    });
}

QString DatabaseBridge::lastError() const
{
    QMutexLocker locker(&stateMutex);
    return errorText;
}

ConnectionInfo DatabaseBridge::connectionInfo() const
{
    QMutexLocker locker(&stateMutex);
    return currentInfo;
}

qulonglong DatabaseBridge::serverConnectionId() const
{
    return m_serverConnectionId.load();
}

quint64 DatabaseBridge::sessionHoldingUserText() const
{
    return m_sessionHoldingUserText.load();
}

DatabaseBridge::JobBridgeResult DatabaseBridge::openJobBridgeSync() const
{
    JobBridgeResult result{std::make_unique<DatabaseBridge>(), {}};
    result.bridge->disableReconnect();
    if (const ConnectResult connect = result.bridge->connectSync(connectionInfo()); !connect.ok()) {
        result.bridge.reset();
        result.error = connect.error;
    }
    return result;
}

void DatabaseBridge::disableReconnect()
{
    m_reconnectAllowed.store(false);
}

void DatabaseBridge::setConnectTimeout(unsigned int seconds)
{
    setConnectTimeoutSeconds(seconds);
}

unsigned int DatabaseBridge::connectTimeout()
{
    return connectTimeoutSeconds();
}

StatusResult DatabaseBridge::setMultiStatementsEnabled(bool enabled)
{
    ExclusiveScope scope(this);
    return setMultiStatementsLocked(enabled);
}

StatusResult DatabaseBridge::setMultiStatementsLocked(bool enabled)
{
    // The connects that follow ask for the option the connection has: a reconnect keeps it.
    if (!mysqlHandle) {
        m_multiStatements = enabled;
        return {};
    }
    beginLibraryStatementLocked();
    StatusResult result;
    const auto set = [this, enabled] {
        return mysql_set_server_option(mysqlHandle, enabled
                                                        ? MYSQL_OPTION_MULTI_STATEMENTS_ON
                                                        : MYSQL_OPTION_MULTI_STATEMENTS_OFF) == 0;
    };
    if (roundTripLocked(
            set, [](unsigned int) { return false; }, result.error))
        m_multiStatements = enabled;
    return result;
}

void DatabaseBridge::refuseFurtherStatements()
{
    m_refuseStatements.store(true);
}

std::function<bool()> DatabaseBridge::runningStatementKiller(std::shared_ptr<StopReach> reach) const
{
    return statementKiller(m_units->running(), {}, std::move(reach));
}

QThreadPool *DatabaseBridge::killerPool()
{
    static QThreadPool pool;
    return &pool;
}

std::function<bool()> DatabaseBridge::statementKiller(quint64 unit, StatementKiller::Guard guard,
                                                      std::shared_ptr<StopReach> reach) const
{
    return makeKiller(unit, 0, std::move(guard), std::move(reach),
                      StatementKiller::Persistence::UntilAnswered);
}

StatementWatch DatabaseBridge::statementWatch(quint64 unit) const
{
    return {m_route, m_units, unit};
}

std::function<bool()> DatabaseBridge::stopReads()
{
    return makeKiller(0, m_units->stopReads(), {}, {}, StatementKiller::Persistence::UntilAnswered);
}

std::function<bool()> DatabaseBridge::makeKiller(quint64 unit, quint64 read,
                                                 StatementKiller::Guard guard,
                                                 std::shared_ptr<StopReach> reach,
                                                 StatementKiller::Persistence persistence) const
{
    if (unit == 0 && read == 0)
        return {};
    return StatementKiller{m_route,          m_units,          unit,       read,
                           std::move(guard), std::move(reach), persistence};
}

void DatabaseBridge::closeHandleLocked()
{
    if (mysqlHandle) {
        const QMutexLocker locker(&m_handleMutex);
        mysql_close(mysqlHandle);
        mysqlHandle = nullptr;
    }
    m_transactionOpen = false;
    m_askedInTransaction.reset();
    m_serverConnectionId.store(0);
    m_route->close();
}

bool DatabaseBridge::inTransactionLocked() const
{
    return mysqlHandle && m_askedInTransaction.value_or(sessionState(mysqlHandle).inTransaction);
}

void DatabaseBridge::setHandleLocked(st_mysql *handle)
{
    const QMutexLocker locker(&m_handleMutex);
    mysqlHandle = handle;
    if (m_abandoned.load())
        mariadb_cancel(mysqlHandle);
}

void DatabaseBridge::setErrorText(const QString &text)
{
    QMutexLocker locker(&stateMutex);
    errorText = text;
}

template <typename Result> Result DatabaseBridge::keepError(Result result)
{
    if (!result.ok())
        setErrorText(result.error);
    return result;
}

void DatabaseBridge::postQueryExecuted(const QString &sql)
{
    // Queued on the bridge's own thread; dropped by Qt if the bridge is gone by then.
    QMetaObject::invokeMethod(
        this, [this, sql] { emit queryExecuted(sql); }, Qt::QueuedConnection);
}

void DatabaseBridge::taskStarted()
{
    QMutexLocker locker(&m_tasksMutex);
    ++m_runningTasks;
}

void DatabaseBridge::taskFinished()
{
    QMutexLocker locker(&m_tasksMutex);
    if (--m_runningTasks == 0)
        m_tasksDone.wakeAll();
}

void DatabaseBridge::waitForTasks()
{
    QMutexLocker locker(&m_tasksMutex);
    while (m_runningTasks > 0)
        m_tasksDone.wait(&m_tasksMutex);
}

SshTunnel::OpenResult DatabaseBridge::startSshTunnel(const ConnectionInfo &info)
{
    SshTunnel::OpenResult result = sshTunnel.open(info, cancelRequested);
    if (result.ok())
        tunnelPort.store(sshTunnel.localPort());
    return result;
}

void DatabaseBridge::closeSshTunnel()
{
    sshTunnel.close();
}

// ---------------------------------------------------------------------------------------------
// Sending statements

void DatabaseBridge::announceLocked(const QString &sql)
{
    m_announcement = sql;
}

void DatabaseBridge::postAnnouncementLocked()
{
    if (!m_announcement.isEmpty())
        postQueryExecuted(std::exchange(m_announcement, {}));
}

// A statement is announced whatever became of it, unless it was withdrawn: its text never left.
bool DatabaseBridge::sendLocked(const QByteArray &sql, QString &error, Retry retry)
{
    const bool sent = sendTextLocked(sql, error, retry);
    if (m_unitWithdrawn)
        m_announcement.clear();
    else
        postAnnouncementLocked();
    return sent;
}

bool DatabaseBridge::sendTextLocked(const QByteArray &sql, QString &error, Retry retry)
{
    m_refusedForUser = false;
    m_textReachedServer = false;
    m_textSessionLost = false;
    // Withdrawn: nothing more of the unit goes, not even a reconnect for it. Looked at first, so
    // that a unit both withdrawn and refused knows that it was withdrawn.
    if (m_unitGate && m_unitGate->isWithdrawn()) {
        m_unitWithdrawn = true;
        error = kCancelled;
        return false;
    }
    if (m_refuseStatements.load()) {
        error = kCancelled;
        return false;
    }
    if (!connectionForUnitLocked(error))
        return false;
    if (const QString refused = userTransactionRefusalLocked();
        !refused.isEmpty() && statementRole(sql) == StatementRole::Write &&
        !UserTransaction::leavesTransactionAlone(sql)) {
        m_announcement.clear(); // never sent
        m_refusedForUser = true;
        error = refused;
        return false;
    }
    if (!beginStatementLocked(sql)) {
        error = kCancelled;
        return false;
    }
    m_localFiles->refusal.clear();
    const auto send = [this, &sql] {
        return writeLocked(sql);
    };
    const auto mayRepeat = [retry, &sql](unsigned int lost) {
        return retry == Retry::IfSafe && (statementCannotHaveRun(lost) || harmlessToRepeat(sql));
    };
    if (!roundTripLocked(send, mayRepeat, error))
        return false;
    noteSessionSchemaLocked();
    if (m_localFiles->refusal.isEmpty())
        return true;
    // The server got an empty file and went on with the statements after it: their results are
    // read, so that the connection stays in step, and the text fails with the refusal.
    error = m_localFiles->refusal;
    static_cast<void>(drainRemainingResultsLocked(nullptr));
    return false;
}

bool DatabaseBridge::writeLocked(const QByteArray &sql)
{
    if (!m_units->beginWrite(m_unitGate.get(), sql)) {
        m_unitWithdrawn = true;
        m_writeRefused = true;
        return false;
    }
    postAnnouncementLocked();
    m_textReachedServer = true;
    m_askedInTransaction.reset();
    const bool written =
        mysql_send_query(mysqlHandle, sql.constData(), static_cast<unsigned long>(sql.size())) == 0;
    m_units->endWrite();
    const bool answered = written && mysql_read_query_result(mysqlHandle) == 0;
    m_units->answered(answered && mysql_more_results(mysqlHandle));
    return answered;
}

bool DatabaseBridge::roundTripLocked(const std::function<bool()> &call,
                                     const std::function<bool(unsigned int lost)> &mayRepeat,
                                     QString &error)
{
    // Nothing of the unit has reached a session before: a loss found now costs it nothing that
    // a new session would lack. From now on the unit stays in this session.
    const bool firstOfUnit = m_unitSession == 0;
    if (firstOfUnit)
        m_unitSession = m_sessionNumber;
    m_writeRefused = false;
    if (call())
        return true;
    if (m_writeRefused) {
        error = kCancelled;
        return false;
    }
    m_lastErrorNumber = mysql_errno(mysqlHandle);
    if (!isConnectionLostError(m_lastErrorNumber)) {
        error = clientError(mysqlHandle);
        return false;
    }
    // Sent again only as the unit's first round trip, where a new session runs it as the lost
    // one would have; never inside a transaction, whose earlier work is gone with the session
    // (the caller rolls back), nor on a job's connection.
    if (!firstOfUnit || !mayOpenAgainLocked() || !mayRepeat(m_lastErrorNumber))
        return failLostLocked(error);
    if (!reopenLocked(error)) {
        if (!mysqlHandle)
            error = kReconnectFailed;
        return false;
    }
    m_unitSession = m_sessionNumber;
    if (call())
        return true;
    if (m_writeRefused) {
        error = kCancelled;
        return false;
    }
    m_lastErrorNumber = mysql_errno(mysqlHandle);
    if (isConnectionLostError(m_lastErrorNumber))
        return failLostLocked(error);
    error = clientError(mysqlHandle);
    return false;
}

bool DatabaseBridge::connectionForUnitLocked(QString &error)
{
    // A unit that has sent a statement, or is kept to its session, sends nothing to another.
    const bool bound = m_unitSession != 0;
    if (bound && m_unitSession != m_sessionNumber) {
        error = kSessionEnded;
        return false;
    }
    if (mysqlHandle)
        return true;
    if (!mayOpenAgainLocked()) {
        error = bound ? kSessionEnded : kNotConnected;
        return false;
    }
    if (!reopenLocked(error))
        return false;
    if (bound) {
        // Kept to the session that a failed reconnect ended: the units after it have the new one.
        error = kSessionEnded;
        return false;
    }
    return true;
}

bool DatabaseBridge::openForUnitLocked(QString &error)
{
    if (mysqlHandle && serverClosedConnection(mysqlHandle)) {
        closeHandleLocked();
        m_connectionLost.store(true);
    }
    return connectionForUnitLocked(error);
}

bool DatabaseBridge::sessionInDatabaseLocked(const QString &database) const
{
    return mysqlHandle && m_schemaTracked && m_sessionSchema == database;
}

bool DatabaseBridge::mayOpenAgainLocked() const
{
    return m_reopenable && m_reconnectAllowed.load() && !m_transactionOpen && !m_unitReopened;
}

bool DatabaseBridge::reopenLocked(QString &error)
{
    m_unitReopened = true;
    const QString schema = m_sessionSchema;
    qDebug() << "[DatabaseBridge] Attempting to reconnect...";
    const ConnectResult connected = doConnect(connectionInfo());
    if (!connected.ok()) {
        m_connectionLost.store(true);
        error = connected.error.isEmpty() ? kCancelled : connected.error;
        return false;
    }
    if (!restoreSessionSchemaLocked(schema)) {
        error = clientError(mysqlHandle);
        return false;
    }
    return true;
}

bool DatabaseBridge::failLostLocked(QString &error)
{
    error = clientError(mysqlHandle);
    m_connectionLost.store(true);
    m_textSessionLost = true;
    QString reopenError;
    if (mayOpenAgainLocked() && !reopenLocked(reopenError) && !mysqlHandle)
        error = kReconnectFailed;
    return false;
}

bool DatabaseBridge::beginStatementLocked(const QByteArray &sql)
{
    const StatementRole role = statementRole(sql);
    noteTransactionStateLocked(role == StatementRole::Write &&
                               !UserTransaction::leavesTransactionAlone(sql));
    const bool stoppable =
        role == StatementRole::Read && !m_unitWrites && !sessionInTransaction(mysqlHandle);
    if (role == StatementRole::Write)
        m_unitWrites = true;
    return m_units->beginStatement(stoppable);
}

void DatabaseBridge::noteTransactionStateLocked(bool writes)
{
    if (mysqlHandle && !sessionState(mysqlHandle).inTransaction) {
        m_unitSawNoTransaction = true;
        m_unitWroteInTransaction = false;
    }
    if (writes)
        m_unitWroteInTransaction = true;
}

// With autocommit off a session is inside a transaction from the first statement that reads a
// table: a read of the program's own (a grid's page, the rows a save reads back) opens one, which
// holds a metadata lock on the table until it ends, and which the next query tab's text would
// join as if it were the user's. It is ended as the unit ends, when the unit saw the session
// outside a transaction and sent nothing since that writes, so that it holds the reads of this
// unit and nothing else: never the user's transaction, nor the program's own while it is open.
// It is rolled back rather than committed: for a transaction that only read both do the same,
// and should a read have done more (a function with side effects in a view), nothing becomes
// permanent that no one committed, which is what a user who turned autocommit off relies on.
// NO CHAIN NO RELEASE: the session's completion_type neither opens the next transaction at once
// nor ends the session. The server's status flags tell without a round trip whether one is open,
// so with autocommit on nothing is sent.
void DatabaseBridge::endReadTransactionLocked()
{
    if (m_unitForTab || !m_unitSawNoTransaction || m_unitWroteInTransaction || m_transactionOpen ||
        m_userTransaction.isOpen() || !mysqlHandle || m_unitSession != m_sessionNumber ||
        m_refuseStatements.load() || !sessionState(mysqlHandle).inTransaction)
        return;
    static_cast<void>(m_units->beginStatement(false));
    static const QByteArray rollback = QByteArrayLiteral("ROLLBACK AND NO CHAIN NO RELEASE");
    // A session lost meanwhile took the transaction with it; the next unit finds the loss.
    static_cast<void>(mysql_real_query(mysqlHandle, rollback.constData(),
                                       static_cast<unsigned long>(rollback.size())));
}

void DatabaseBridge::publishWriteRefusalLocked()
{
    QString refusal;
    if (mysqlHandle && m_userTransaction.isOpen())
        refusal = m_userTransaction.refusal();
    const QMutexLocker locker(&stateMutex);
    m_writeRefusal = std::move(refusal);
}

QString DatabaseBridge::programWriteRefusal() const
{
    const QMutexLocker locker(&stateMutex);
    return m_writeRefusal;
}

QString DatabaseBridge::userTransactionRefusalLocked() const
{
    return !m_unitForTab && m_userTransaction.isOpen() ? m_userTransaction.refusal() : QString();
}

void DatabaseBridge::beginLibraryStatementLocked()
{
    m_unitWrites = true;
    static_cast<void>(m_units->beginStatement(false));
}

bool DatabaseBridge::restoreSessionSchemaLocked(const QString &schema)
{
    if (schema.isEmpty() || schema == m_sessionSchema)
        return true;
    const QByteArray use = (QStringLiteral("USE ") + quoteName(schema)).toUtf8();
    if (mysql_real_query(mysqlHandle, use.constData(), static_cast<unsigned long>(use.size())) != 0)
        return false;
    m_sessionSchema = schema;
    noteSessionSchemaLocked();
    return true;
}

// Keeping the current database the server reports lets a reconnect put the new session where the
// old one was.
void DatabaseBridge::noteSessionSchemaLocked()
{
    if (const std::optional<QString> schema = reportedSessionSchema(mysqlHandle))
        noteReportedSchemaLocked(*schema);
}

void DatabaseBridge::noteReportedSchemaLocked(const QString &schema)
{
    m_sessionSchema = schema;
    m_schemaTracked = true;
}

DatabaseBridge::DrainedResults DatabaseBridge::drainRemainingResultsLocked(qint64 *affected)
{
    DrainedResults drained;
    int status = 0;
    while ((status = nextResult(mysqlHandle, *m_units)) == 0) {
        // A refused request for a local file fails the text; the server ran the rest of it.
        if (drained.error.isEmpty())
            drained.error = m_localFiles->refusal;
        noteSessionSchemaLocked();
        const auto count = static_cast<qint64>(mysql_affected_rows(mysqlHandle));
        // A statement can fail as its rows are read, after its columns came: it ends the text
        // as any failing statement does, and gives no result.
        if (QString readError; !dropResultLocked(readError)) {
            if (drained.error.isEmpty())
                drained.error = readError;
            return drained;
        }
        drained.results.append(
            {mysql_field_count(mysqlHandle) != 0, sessionState(mysqlHandle).inTransaction});
        if (affected && count > 0)
            *affected += count;
    }
    // -1: no more results; above 0: a later statement failed, which ends the text.
    if (status > 0 && drained.error.isEmpty())
        drained.error = clientError(mysqlHandle);
    return drained;
}

// ---------------------------------------------------------------------------------------------
// Statements and results

QueryResult DatabaseBridge::executeNativeQuerySync(const QString &sql)
{
    ExclusiveScope scope(this);
    return nativeQueryLocked(sql);
}

QFuture<QueryResult> DatabaseBridge::executeNativeQuery(const QString &sql)
{
    return runOnPool([this, sql] { return executeNativeQuerySync(sql); });
}

QueryResult DatabaseBridge::nativeQueryLocked(const QString &sql)
{
    QueryResult result;
    announceLocked(sql);
    const quint64 session = m_sessionNumber;
    const bool inTransaction = inTransactionLocked();
    const bool sent = sendLocked(sql.toUtf8(), result.error);
    // A session opened again for the text held nothing before it.
    result.inTransactionBefore = inTransaction && m_sessionNumber == session;
    result.endedTransaction = m_unitEndedTransaction;
    if (!sent) {
        noteTextFailureLocked(result);
        return result;
    }
    result.affectedRows = static_cast<qint64>(mysql_affected_rows(mysqlHandle));
    if (MYSQL_RES *res = mysql_store_result(mysqlHandle)) {
        readResultSet(res, result);
        mysql_free_result(res);
    } else if (mysql_field_count(mysqlHandle) != 0) {
        result.error = clientError(mysqlHandle);
        noteTextFailureLocked(result);
        return result;
    }
    const QueryResult::Returned first{!result.columns.isEmpty(),
                                      sessionState(mysqlHandle).inTransaction};
    DrainedResults later = drainRemainingResultsLocked(&result.affectedRows);
    result.error = std::move(later.error);
    result.results = QList<QueryResult::Returned>{first} + later.results;
    if (result.ok())
        result.inTransactionAfter = result.results.last().inTransaction;
    else
        noteTextFailureLocked(result);
    return result;
}

// The session as the failure left it, where the results before it no longer tell: a lost
// session holds nothing; one that was inside a transaction before the failure is asked whether
// it still is, since a deadlock, or a lock wait the server gave up on, may have rolled the whole
// transaction back. Nothing is asked of a text that never reached the server, nor after a stop.
void DatabaseBridge::noteTextFailureLocked(QueryResult &result)
{
    const bool reached = m_textReachedServer;
    const unsigned int error = mysqlHandle ? mysql_errno(mysqlHandle) : 0;
    result.sessionEnded =
        reached && (!mysqlHandle || m_textSessionLost || isConnectionLostError(error));
    result.inTransactionAfter =
        result.results.isEmpty() ? result.inTransactionBefore : result.results.last().inTransaction;
    if (result.sessionEnded) {
        result.inTransactionAfter = false;
        return;
    }
    const bool stopped = m_unitWithdrawn || (m_unitGate && m_unitGate->isWithdrawn());
    if (!reached || !result.inTransactionAfter || stopped || m_refuseStatements.load())
        return;
    beginLibraryStatementLocked();
    bool inTransaction = true;
    QString lost;
    const auto ask = [this, &inTransaction] {
        return askInTransaction(mysqlHandle, m_multiStatements, inTransaction);
    };
    if (!roundTripLocked(
            ask, [](unsigned int) { return false; }, lost)) {
        // Unanswered: the session may have ended meanwhile, or the text's state stands.
        result.sessionEnded = isConnectionLostError(m_lastErrorNumber);
        result.inTransactionAfter = !result.sessionEnded;
        return;
    }
    m_askedInTransaction = inTransaction;
    result.inTransactionAfter = inTransaction;
}

StatusResult DatabaseBridge::executeScriptResultSync(const QString &sql, bool emitSignal)
{
    ExclusiveScope scope(this);
    return scriptLocked(sql, emitSignal);
}

StatusResult DatabaseBridge::scriptLocked(const QString &sql, bool emitSignal)
{
    if (emitSignal) {
        constexpr qsizetype kShown = 200;
        announceLocked(sql.size() <= kShown
                           ? sql
                           : sql.left(kShown) + QStringLiteral("… (%1 bytes)").arg(sql.size()));
    }
    StatusResult result;
    if (!sendLocked(sql.toUtf8(), result.error))
        return result;
    result.affectedRows = std::max<qint64>(0, mysql_affected_rows(mysqlHandle));
    if (dropResultLocked(result.error))
        result.error = drainRemainingResultsLocked(&result.affectedRows).error;
    return result;
}

ScalarResult DatabaseBridge::executeScalarResult(const QString &sql)
{
    ExclusiveScope scope(this);
    return scalarLocked(sql);
}

ScalarResult DatabaseBridge::scalarLocked(const QString &sql)
{
    ScalarResult result;
    if (!sendLocked(sql.toUtf8(), result.error))
        return result;
    if (MYSQL_RES *res = mysql_store_result(mysqlHandle)) {
        if (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long *lengths = mysql_fetch_lengths(res);
            result.value =
                row[0] ? QString::fromUtf8(row[0], static_cast<qsizetype>(lengths[0])) : QString();
        }
        mysql_free_result(res);
    } else if (mysql_field_count(mysqlHandle) != 0) {
        result.error = clientError(mysqlHandle);
        return result;
    }
    result.error = drainRemainingResultsLocked(nullptr).error;
    return result;
}

StatusResult DatabaseBridge::executeUpdateResultSync(const QString &sql,
                                                     const QList<QVariant> &params)
{
    ExclusiveScope scope(this);
    return updateLocked(sql, params);
}

QFuture<StatusResult> DatabaseBridge::executeUpdateResult(const QString &sql,
                                                          const QList<QVariant> &params)
{
    return runOnPool([this, sql, params] { return executeUpdateResultSync(sql, params); });
}

StatusResult DatabaseBridge::executeUtf8UpdateSync(const QByteArray &sql)
{
    ExclusiveScope scope(this);
    if (QString error; !connectionForUnitLocked(error))
        return {error, 0};
    // Only its length goes to the log: the text holds row data.
    return sendUpdateLocked(sql, QStringLiteral("<%1 bytes>").arg(sql.size()));
}

StatementsResult DatabaseBridge::executeStatementsSync(const QByteArray &statements)
{
    ExclusiveScope scope(this);
    return statementsLocked(statements);
}

StatementsResult DatabaseBridge::executeLocalFileLoadSync(const QByteArray &statements,
                                                          const QList<LocalFile> &files)
{
    ExclusiveScope scope(this);
    // The file is granted to the connection the statement goes to.
    if (QString error; !connectionForUnitLocked(error)) {
        StatementsResult refused;
        refused.error = error;
        noteStatementsFailureLocked(refused);
        return refused;
    }
    m_localFiles->granting = true;
    m_localFiles->files = files;
    StatementsResult result = statementsLocked(statements);
    m_localFiles->granting = false;
    m_localFiles->files.clear();
    return result;
}

StatementsResult DatabaseBridge::statementsLocked(const QByteArray &statements)
{
    StatementsResult result;
    if (!sendLocked(statements, result.error, Retry::Never)) {
        noteStatementsFailureLocked(result);
        return result;
    }
    for (;;) {
        if (!dropResultLocked(result.error)) {
            noteStatementsFailureLocked(result);
            return result;
        }
        ++result.results;
        result.states.append(sessionState(mysqlHandle));
        const int status = nextResult(mysqlHandle, *m_units);
        if (status < 0 && mysql_errno(mysqlHandle) != 0) {
            // The library failed a request for a local file by itself, and with it lost count of
            // the results still to come: the session is closed, and the server ends its
            // transaction with it.
            result.error = clientError(mysqlHandle);
            result.connectionLost = true;
            closeHandleLocked();
            m_connectionLost.store(true);
            return result;
        }
        if (status < 0)
            return result;
        if (status > 0) {
            result.error = clientError(mysqlHandle);
            noteStatementsFailureLocked(result);
            return result;
        }
        if (!m_localFiles->refusal.isEmpty()) {
            // This result is the refused statement's: the server ran the ones after it.
            result.error = m_localFiles->refusal;
            if (QString ignored; dropResultLocked(ignored))
                static_cast<void>(drainRemainingResultsLocked(nullptr));
            noteStatementsFailureLocked(result);
            return result;
        }
        noteSessionSchemaLocked();
    }
}

bool DatabaseBridge::dropResultLocked(QString &error)
{
    return dropResult(mysqlHandle, error);
}

void DatabaseBridge::noteStatementsFailureLocked(StatementsResult &result)
{
    if (!mysqlHandle || m_refuseStatements.load()) {
        result.connectionLost = true;
        return;
    }
    const unsigned int error = mysql_errno(mysqlHandle);
    result.connectionLost = isConnectionLostError(error);
    result.nothingToRun = error == ER_EMPTY_QUERY;
}

StatusResult DatabaseBridge::updateLocked(const QString &sql, const QList<QVariant> &params)
{
    StatusResult result;
    // The values are escaped for the connection the statement goes to.
    if (!connectionForUnitLocked(result.error))
        return result;
    const UpdateText bound = bindParameters(mysqlHandle, sql, params);
    if (!bound.ok()) {
        result.error = bound.error;
        return result;
    }
    return sendUpdateLocked(bound.text, sql);
}

StatusResult DatabaseBridge::sendUpdateLocked(const QByteArray &text, const QString &loggedSql)
{
    StatusResult result;
    QString error;
    bool ok = sendLocked(text, error);
    if (ok) {
        result.affectedRows = std::max<qint64>(0, mysql_affected_rows(mysqlHandle));
        // Whatever the text returned is read and dropped, so the connection stays in step.
        ok = dropResultLocked(error);
        if (ok) {
            error = drainRemainingResultsLocked(&result.affectedRows).error;
            ok = error.isEmpty();
        }
        result.warnings = mysql_warning_count(mysqlHandle);
    }
    if (!ok) {
        // A refusal says itself that the statement never left.
        result.error = m_refusedForUser ? error : QStringLiteral("Query failed: %1").arg(error);
        // The statement's template and the error's number only: parameter values and the
        // server's message (which quotes values, as in "Duplicate entry ...") may hold user
        // data or secrets.
        qDebug() << "SQL Error:" << m_lastErrorNumber << " SQL:" << loggedSql;
    }
    return result;
}

ListResult DatabaseBridge::firstColumnLocked(const QString &sql)
{
    ListResult result;
    if (!sendLocked(sql.toUtf8(), result.error))
        return result;
    if (MYSQL_RES *res = mysql_store_result(mysqlHandle)) {
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long *lengths = mysql_fetch_lengths(res);
            result.values.append(QString::fromUtf8(row[0], static_cast<qsizetype>(lengths[0])));
        }
        mysql_free_result(res);
    } else if (mysql_field_count(mysqlHandle) != 0) {
        result.error = clientError(mysqlHandle);
        return result;
    }
    result.error = drainRemainingResultsLocked(nullptr).error;
    return result;
}

ColumnsResult DatabaseBridge::describeResultSync(const QString &sql)
{
    ExclusiveScope scope(this);
    return describeLocked(sql);
}

ColumnsResult DatabaseBridge::describeLocked(const QString &sql)
{
    ColumnsResult result;
    if (!sendLocked(sql.toUtf8(), result.error))
        return result;
    if (MYSQL_RES *res = mysql_store_result(mysqlHandle)) {
        result.names = fieldNames(res);
        const MYSQL_FIELD *fields = mysql_fetch_fields(res);
        for (unsigned int i = 0; i < mysql_num_fields(res); ++i)
            result.dataTypes.append(mysqlFieldDataType(fields[i]));
        mysql_free_result(res);
    } else if (mysql_field_count(mysqlHandle) != 0) {
        result.error = clientError(mysqlHandle);
        return result;
    }
    result.error = drainRemainingResultsLocked(nullptr).error;
    return result;
}

QFuture<ListResult> DatabaseBridge::listing(const QString &sql, const Gate &gate)
{
    return runOnPool([this, sql, gate] {
        ExclusiveScope scope(this);
        if (gate && gate->isWithdrawn()) {
            ListResult result;
            result.error = kCancelled;
            return result;
        }
        m_unitGate = gate;
        return keepError(firstColumnLocked(sql));
    });
}

QFuture<ListResult> DatabaseBridge::getDatabasesResult(const Gate &gate)
{
    return listing(QStringLiteral("SHOW DATABASES"), gate);
}

QFuture<ListResult> DatabaseBridge::getTablesResult(const QString &db, const Gate &gate)
{
    return listing(QStringLiteral("SHOW TABLES FROM ") + quoteName(db), gate);
}

QFuture<ListResult> DatabaseBridge::getColumnsResult(const QString &db, const QString &table,
                                                     const Gate &gate)
{
    return listing(QStringLiteral("SHOW COLUMNS FROM ") + quoteTable(db, table), gate);
}

SchemaCharsetInfo DatabaseBridge::getSchemaCharsetSync(const QString &db)
{
    const QueryResult result = keepError(executeNativeQuerySync(
        QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM "
                       "information_schema.SCHEMATA WHERE SCHEMA_NAME = %1")
            .arg(toSqlLiteral(db))));
    SchemaCharsetInfo info;
    info.error = result.error;
    if (result.error.isEmpty() && !result.rows.isEmpty()) {
        const QList<QVariant> &row = result.rows.first();
        info.charset = row.value(0).toString();
        info.collation = row.value(1).toString();
        info.valid = !info.charset.isEmpty();
    }
    return info;
}

QHash<QString, QString> DatabaseBridge::getTableCharsetsSync(const QString &db)
{
    const QueryResult result = keepError(executeNativeQuerySync(
        QStringLiteral(
            "SELECT t.TABLE_NAME, ccsa.CHARACTER_SET_NAME FROM information_schema.TABLES "
            "t INNER JOIN information_schema.COLLATION_CHARACTER_SET_APPLICABILITY ccsa  "
            " ON t.TABLE_COLLATION = ccsa.COLLATION_NAME WHERE t.TABLE_SCHEMA = %1 AND "
            "t.TABLE_TYPE = 'BASE TABLE'")
            .arg(toSqlLiteral(db))));
    QHash<QString, QString> charsets;
    for (const QList<QVariant> &row : result.rows) {
        if (row.size() >= 2 && !row[1].toString().isEmpty())
            charsets.insert(row[0].toString(), row[1].toString());
    }
    return charsets;
}

QString DatabaseBridge::getTableCharsetSync(const QString &db, const QString &table)
{
    const QueryResult result = keepError(executeNativeQuerySync(
        QStringLiteral("SELECT ccsa.CHARACTER_SET_NAME FROM information_schema.TABLES t INNER JOIN "
                       "information_schema.COLLATION_CHARACTER_SET_APPLICABILITY ccsa   ON "
                       "t.TABLE_COLLATION = ccsa.COLLATION_NAME WHERE t.TABLE_SCHEMA = %1 AND "
                       "t.TABLE_NAME = %2")
            .arg(toSqlLiteral(db), toSqlLiteral(table))));
    if (!result.rows.isEmpty())
        return result.rows.first().value(0).toString();
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Transactions

StatusResult DatabaseBridge::startTransactionResult()
{
    ExclusiveScope scope(this);
    return startTransactionLocked();
}

StatusResult DatabaseBridge::commitResult()
{
    ExclusiveScope scope(this);
    return endTransactionLocked(true);
}

StatusResult DatabaseBridge::rollbackResult()
{
    ExclusiveScope scope(this);
    return endTransactionLocked(false);
}

StatusResult DatabaseBridge::startTransactionLocked()
{
    StatusResult result;
    if (!connectionForUnitLocked(result.error))
        return result;
    result.error = userTransactionRefusalLocked();
    if (!result.ok())
        return result;
    beginLibraryStatementLocked();
    // A transaction that a unit starts before anything else has done nothing yet: it may start
    // in a new session as well.
    const auto start = [this] {
        m_autocommitBefore = sessionState(mysqlHandle).autocommit;
        return mysql_autocommit(mysqlHandle, false) == 0;
    };
    if (roundTripLocked(
            start, [](unsigned int) { return true; }, result.error))
        m_transactionOpen = true;
    return result;
}

StatusResult DatabaseBridge::endTransactionLocked(bool commitWork)
{
    // Only the end of the unit's own transaction: any other would end the user's.
    if (!m_transactionOpen) {
        if (const QString refused = userTransactionRefusalLocked(); !refused.isEmpty())
            return {refused};
    }
    m_transactionOpen = false;
    const bool autocommit = std::exchange(m_autocommitBefore, true);
    // The end of a transaction goes to its session or nowhere: never opened again for it.
    if (m_unitSession != 0 && m_unitSession != m_sessionNumber)
        return {kSessionEnded};
    if (!mysqlHandle)
        return {kNotConnected};
    beginLibraryStatementLocked();
    if (m_unitSession == 0)
        m_unitSession = m_sessionNumber;
    StatusResult result;
    if ((commitWork ? mysql_commit(mysqlHandle) : mysql_rollback(mysqlHandle)) != 0)
        result.error = clientError(mysqlHandle);
    // Autocommit comes back as it was whatever the outcome, so the next caller starts clean
    // and a session that a query tab set to autocommit off keeps it off.
    if (autocommit)
        mysql_autocommit(mysqlHandle, true);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Streamed results

RowCountResult DatabaseBridge::executeStreamQueryResult(const QString &sql,
                                                        const StreamHeaderCallback &header,
                                                        const StreamRowCallback &row)
{
    ExclusiveScope scope(this);
    return streamLocked(sql, header, row);
}

RowCountResult DatabaseBridge::executeRawStreamQueryResult(const QString &sql,
                                                           const RawStreamHeaderCallback &header,
                                                           const RawStreamRowCallback &row)
{
    ExclusiveScope scope(this);
    return rawStreamLocked(sql, header, row);
}

RowCountResult DatabaseBridge::streamLocked(const QString &sql, const StreamHeaderCallback &header,
                                            const StreamRowCallback &row)
{
    announceLocked(sql);
    return readStreamLocked(sql.toUtf8(),
                            [&](ResultStream &stream) { return stream.read(header, row); });
}

RowCountResult DatabaseBridge::rawStreamLocked(const QString &sql,
                                               const RawStreamHeaderCallback &header,
                                               const RawStreamRowCallback &row)
{
    return readStreamLocked(sql.toUtf8(),
                            [&](ResultStream &stream) { return stream.readRaw(header, row); });
}

RowCountResult
DatabaseBridge::readStreamLocked(const QByteArray &sql,
                                 const std::function<RowCountResult(ResultStream &)> &read)
{
    RowCountResult sent;
    if (!sendLocked(sql, sent.error))
        return sent;
    // The stream's own thread stops it: one try, since the unit cannot end while it waits.
    ResultStream stream(mysqlHandle, sql, [this] {
        const std::function<bool()> kill =
            makeKiller(m_units->running(), 0, {}, {}, StatementKiller::Persistence::Once);
        return kill && kill();
    });
    RowCountResult result = read(stream);
    // A further statement of the text asked for a local file, and was refused.
    if (result.ok() && !m_localFiles->refusal.isEmpty())
        result = {m_localFiles->refusal, 0};
    if (stream.connectionLost())
        m_connectionLost.store(true);
    if (stream.sessionSchema())
        noteReportedSchemaLocked(*stream.sessionSchema());
    return result;
}

// ---------------------------------------------------------------------------------------------
// The bool, -1 and QVariant forms: the result forms with a failure's text kept in lastError()
// (keepError), which no success clears.

QFuture<bool> DatabaseBridge::connectAsync(const ConnectionInfo &info)
{
    // A failed connect keeps its text itself: the reconnects of the statements need it too.
    cancelRequested.store(false, std::memory_order_release);
    return runOnPool([this, info] { return connectSync(info).ok(); });
}

bool DatabaseBridge::executeScriptSync(const QString &sql, bool emitSignal)
{
    return keepError(executeScriptResultSync(sql, emitSignal)).ok();
}

QVariant DatabaseBridge::executeScalar(const QString &sql)
{
    return keepError(executeScalarResult(sql)).value;
}

bool DatabaseBridge::executeUpdateSync(const QString &sql, const QList<QVariant> &params)
{
    return keepError(executeUpdateResultSync(sql, params)).ok();
}

QFuture<bool> DatabaseBridge::executeUpdate(const QString &sql, const QList<QVariant> &params)
{
    return runOnPool([this, sql, params] { return executeUpdateSync(sql, params); });
}

qint64 DatabaseBridge::executeStreamQuery(const QString &sql, const StreamHeaderCallback &header,
                                          const StreamRowCallback &row)
{
    return rowsOrMinusOne(keepError(executeStreamQueryResult(sql, header, row)));
}

qint64 DatabaseBridge::executeRawStreamQuery(const QString &sql,
                                             const RawStreamHeaderCallback &header,
                                             const RawStreamRowCallback &row)
{
    return rowsOrMinusOne(keepError(executeRawStreamQueryResult(sql, header, row)));
}

// The listings keep their failure in their pool task (listing), for the result forms as well.
QFuture<QList<QString>> DatabaseBridge::getDatabases()
{
    return getDatabasesResult().then([](const ListResult &result) { return result.values; });
}

QFuture<QList<QString>> DatabaseBridge::getTables(const QString &db)
{
    return getTablesResult(db).then([](const ListResult &result) { return result.values; });
}

QFuture<QList<QString>> DatabaseBridge::getColumns(const QString &db, const QString &table)
{
    return getColumnsResult(db, table).then([](const ListResult &result) { return result.values; });
}

bool DatabaseBridge::startTransaction()
{
    return keepError(startTransactionResult()).ok();
}

bool DatabaseBridge::commit()
{
    return keepError(commitResult()).ok();
}

bool DatabaseBridge::rollback()
{
    return keepError(rollbackResult()).ok();
}
