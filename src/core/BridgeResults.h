#pragma once

#include "ResultError.h"
#include "SqlQuoting.h"

#include <QList>
#include <QString>
#include <QVariant>

// Results of DatabaseBridge calls that carry their own error text. DatabaseBridge::lastError()
// is one text for every caller of a bridge, so two calls failing on different threads can each
// read the other's error; these values cannot mix up. A call succeeded when ok() says so: for
// all but ConnectResult, when `error` is empty.

// What a statement without a result set did (an update, a script, a transaction step).
struct [[nodiscard]] StatusResult : ResultError
{
    qint64 affectedRows = 0; // rows the statement matched (found rows), where it reports them
    // The warnings, notes and errors the statement left, which SHOW WARNINGS lists until the
    // session's next statement; for a text of several statements, those of the last one.
    qint64 warnings = 0;
};

// What the server reports of the session with each result of a statement.
struct SessionState
{
    SqlQuoting quoting;         // how its sql_mode and client character set read strings and names
    bool inTransaction = false; // a transaction is open: its changes are not committed yet
    bool autocommit = true;     // outside a transaction, each statement commits as it runs
};

// What a text of several statements did (DatabaseBridge::executeStatementsSync). The server
// runs the statements in order and stops at the first that fails; `error` is the failed
// statement's, empty when all of them ran.
struct [[nodiscard]] StatementsResult : ResultError
{
    // The results that came back before the failure, or all of them: one per statement, but a
    // CALL gives one more per result set of its procedure.
    qint64 results = 0;
    // The session as each of those results left it, in order. (A failure reports nothing of the
    // session: it is as the last result left it, unless the failed statement committed before
    // it failed, as DDL does.)
    QList<SessionState> states;
    bool connectionLost = false; // the session is gone: no later statement can run on it
    bool nothingToRun = false;   // the failed statement held nothing to run (only a comment)
};

// A connect: connected, cancelled (cancelConnect), or failed with `error`. Only a connect that
// connected is ok(): a cancelled one has no error either.
struct [[nodiscard]] ConnectResult
{
    bool connected = false;
    bool cancelled = false; // cancelConnect stopped it; `error` stays empty then
    QString error;

    bool ok() const { return connected; }
};

// A number of rows: those a streamed query read (the one the row callback stopped at included;
// 0 when the statement gave no result set), or those a count found.
struct [[nodiscard]] RowCountResult : ResultError
{
    qint64 rows = 0;
};

// A listing: the first column of every row. An empty list with an empty error is an empty
// listing, not a failure.
struct [[nodiscard]] ListResult : ResultError
{
    QList<QString> values;
};

// The first cell of the first row as text: an invalid value when there is no row, a valid
// value holding a null string when that cell is SQL NULL.
struct [[nodiscard]] ScalarResult : ResultError
{
    QVariant value;
};

// The columns a result has, in result order: their names, and their types as
// information_schema.COLUMNS.DATA_TYPE spells them ("int", "float", "decimal", "varbinary", ...).
struct [[nodiscard]] ColumnsResult : ResultError
{
    QList<QString> names;
    QList<QString> dataTypes;
};
