#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Results of DatabaseBridge calls that carry their own error text. DatabaseBridge::lastError()
// is one text for every caller of a bridge, so two calls failing on different threads can each
// read the other's error; these values cannot mix up. A call succeeded when `error` is empty.

// What a statement without a result set did (an update, a script, a transaction step).
struct StatusResult
{
    QString error;
    qint64 affectedRows = 0; // rows the statement matched (found rows), where it reports them

    bool ok() const { return error.isEmpty(); }
};

// What a text of several statements did (DatabaseBridge::executeStatementsSync). The server
// runs the statements in order and stops at the first that fails.
struct StatementsResult
{
    // The results that came back before the failure, or all of them: one per statement, but a
    // CALL gives one more per result set of its procedure.
    qint64 results = 0;
    QString error;               // the failed statement's error; empty when all of them ran
    bool connectionLost = false; // the session is gone: no later statement can run on it
    bool nothingToRun = false;   // the failed statement held nothing to run (only a comment)

    bool ok() const { return error.isEmpty(); }
};

// A connect: connected, cancelled (cancelConnect), or failed with `error`.
struct ConnectResult
{
    bool connected = false;
    bool cancelled = false; // cancelConnect stopped it; `error` stays empty then
    QString error;

    bool ok() const { return connected; }
};

// A number of rows: those a streamed query read (the one the row callback stopped at included;
// 0 when the statement gave no result set), or those a count found.
struct RowCountResult
{
    qint64 rows = 0;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// A listing: the first column of every row. An empty list with an empty error is an empty
// listing, not a failure.
struct ListResult
{
    QList<QString> values;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The first cell of the first row as text: an invalid value when there is no row, a valid
// value holding a null string when that cell is SQL NULL.
struct ScalarResult
{
    QVariant value;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The columns a result has, in result order: their names, and their types as
// information_schema.COLUMNS.DATA_TYPE spells them ("int", "float", "decimal", "varbinary", ...).
struct ColumnsResult
{
    QList<QString> names;
    QList<QString> dataTypes;
    QString error;

    bool ok() const { return error.isEmpty(); }
};
