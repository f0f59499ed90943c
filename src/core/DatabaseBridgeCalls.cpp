// The statements, results, transactions and streams of DatabaseBridge; its connection, units of
// work and the sending of statements are in DatabaseBridge.cpp.
#include "DatabaseBridge.h"

#include "BridgeErrors.h"
#include "MysqlSupport.h"
#include "ResultStream.h"
#include "SqlTextHelpers.h"
#include "StatementGate.h"

#include <QDebug>
#include <QMutexLocker>

#include <errmsg.h>
#include <mysqld_error.h>

#include <utility>

using namespace BridgeErrors;
using namespace MysqlSupport;

namespace {

// The count of a stream as the bool/-1 calls of the bridge give it: -1 for a failure.
qint64 rowsOrMinusOne(const RowCountResult &result)
{
    return result.ok() ? result.rows : -1;
}

} // namespace

template <typename Result> Result DatabaseBridge::keepError(Result result)
{
    if (!result.ok())
        setErrorText(result.error);
    return result;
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
