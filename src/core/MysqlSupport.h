#pragma once

#include "BridgeResults.h"
#include "BridgeStream.h"
#include "ConnectionInfo.h"
#include "LocalFile.h"
#include "QueryResult.h"
#include "ResultError.h"
#include "StatementUnits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <mysql.h>

#include <atomic>
#include <memory>
#include <optional>

// The client library at its lowest level, shared by the bridge's sources. Only .cpp files of
// this folder include this header: it brings in the client library's own.

namespace MysqlSupport {

// Initialises the client library for the calling thread for the length of one call.
class ThreadGuard final
{
public:
    ThreadGuard() { mysql_thread_init(); }
    ~ThreadGuard() { mysql_thread_end(); }
    ThreadGuard(const ThreadGuard &) = delete;
    ThreadGuard &operator=(const ThreadGuard &) = delete;
};

// mysql_init would initialise the library lazily, which is not thread-safe; this does it once.
void initLibraryOnce();
// The options every connection of the program is opened with.
void setClientOptions(MYSQL *handle);
unsigned int connectTimeoutSeconds();
void setConnectTimeoutSeconds(unsigned int seconds);

QString clientError(MYSQL *handle);

// A statement with its parameters in place, or why they could not be put there.
struct [[nodiscard]] UpdateText : ResultError
{
    QByteArray text;
};

// Puts the parameters in place of the `?` of `sql`, each as one literal escaped for the
// session of `handle`: an invalid QVariant is NULL, a QByteArray goes as X'hex' (X'' when
// empty), a bool as 1 or 0, anything else as its text, quoted.
UpdateText bindParameters(MYSQL *handle, const QString &sql, const QList<QVariant> &params);
// Whether a client error number says the session is gone (the server gone, the session killed).
bool isConnectionLostError(unsigned int error);
// The current database the latest result reported as changed, if it did.
std::optional<QString> reportedSessionSchema(MYSQL *handle);
// Whether the server has closed the connection while nothing was asked of it (a KILL, its
// wait_timeout, a restart): only then does anything arrive unasked. Sends nothing.
bool serverClosedConnection(MYSQL *handle);
// Whether the session is inside a transaction, as its latest statement left it: one started,
// or autocommit off (the next statement starts one).
bool sessionInTransaction(MYSQL *handle);

// What the server reported of the session with its latest result.
SessionState sessionState(MYSQL *handle);
// Asks the server whether the session is inside a transaction (SERVER_STATUS_IN_TRANS) without
// a statement: after a failed statement, whose error reports nothing of the session. The answer
// to setting the multi-statement option as the connection has it (`multiStatements`) carries the
// session's status, and the server changes nothing that a statement reads of the one before it
// (ROW_COUNT(), FOUND_ROWS(), the warnings and errors) for it; the library keeps none of that
// status, so it is read from the answer. False when the round trip failed, with the reason in
// the handle.
bool askInTransaction(MYSQL *handle, bool multiStatements, bool &inTransaction);

// The server's requests for a local file over one connection, for the text being sent: while
// `granting`, it may read the `files` (each under the name its statement gives it), and no other.
struct LocalFileGrant
{
    bool granting = false;
    QList<LocalFile> files; // none: no file at all
    // Why a request of the text was refused or its file could not be read to its end; empty
    // while none was. The caller clears it before each text.
    QString refusal;
    // Set from another thread to end the file being read where it is (a cancel); may be null.
    const std::atomic<bool> *stop = nullptr;
};
// From now on the server's requests for a local file go through `grant`, which outlives the
// handle. A request that is refused, or whose file cannot be read (to its end), is answered
// with an empty file (the rest of it, when reading failed), and the reason is left in
// `grant->refusal`; every later request of the same text gets nothing either. The client
// library never sees a failure: refused by the library itself, a request leaves the session's
// status as the result before it left it, and with it whether more results follow, so the
// results of the statements after it could no longer be told from a wait for nothing. The
// caller fails the statement whose result follows the refusal. (The library's own handler
// would read any file the server names, in answer to any statement.)
void answerLocalFileRequests(MYSQL *handle, LocalFileGrant *grant);

// How a connect that can be cancelled ended.
enum class ConnectStatus { Connected, Failed, Cancelled };

// What mysql_real_connect does, but the wait for the server is cut into short slices that look
// at `cancelRequested` between them, so that a cancel ends even a connect to a port that accepts
// and never answers at once, instead of after the connect timeout. Failed leaves the reason in
// the handle (clientError); after Cancelled the handle is half open: close it.
ConnectStatus connectCancellable(MYSQL *handle, const char *host, const char *user,
                                 const char *password, const char *schema, unsigned int port,
                                 unsigned long flags, const std::atomic<bool> &cancelRequested);

bool mysqlFieldIsBinary(const MYSQL_FIELD &field);
QVariant mysqlFieldToVariant(const char *data, unsigned long length, const MYSQL_FIELD &field);
BridgeStream::RawFieldKind rawFieldKind(const MYSQL_FIELD &field);
// The column's type as information_schema.COLUMNS.DATA_TYPE names it ("int", "float",
// "varbinary", ...); a result column of a type no table column has is "text".
QString mysqlFieldDataType(const MYSQL_FIELD &field);
// mysqlFieldDataType, with the width of a YEAR ("year(2)", "year(4)"), which decides how many
// digits the server writes.
QString mysqlFieldColumnType(const MYSQL_FIELD &field);
QList<QString> fieldNames(MYSQL_RES *res);
// Reads a stored result set into `result` (columns, their types and rows).
void readResultSet(MYSQL_RES *res, QueryResult &result);
// Reads the current result's rows, if it has any, one at a time and drops them. False, with the
// reason in `error`, when the statement failed as its rows were read (a subquery that found
// several rows, a KILL QUERY, a lost connection): the server has ended the text there.
bool dropResult(MYSQL *handle, QString &error);

// The next result of a text of several statements (mysql_next_result); once none follows, the
// server has answered all of the text, which `units` learns.
int nextResult(MYSQL *handle, StatementUnits &units);

} // namespace MysqlSupport
