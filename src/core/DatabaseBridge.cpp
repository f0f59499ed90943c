#include "DatabaseBridge.h"

#include "BridgeErrors.h"
#include "MysqlSupport.h"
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

using namespace BridgeErrors;
using namespace MysqlSupport;

namespace {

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
