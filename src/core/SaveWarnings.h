#pragma once

#include <QList>
#include <QString>

class BridgeSession;
class DatabaseBridge;

// A warning (or note) that a statement of a save or an import left. Most say that the value
// stored is not the one sent or kept (a text cut to its column, a number clipped to its range or
// rounded to its scale, a NULL stored as 0); others only note something of the statement (an
// index that repeats another, a trigger's own message). The grid's save, the designer's save and
// the import tell them alike.
struct SaveWarning
{
    // The row the warning is about, from 0: the grid row a statement of the grid wrote, or the
    // row of an imported file; -1 for a statement of a whole table, or when the server named no
    // row of a statement of several.
    qint64 row = -1;
    QString message;   // the server's text, as SHOW WARNINGS gives it
    int code = 0;      // the server's error number
    bool note = false; // listed at the level "Note", not "Warning"
    // How the message names the row where its position would not find it ("row with id = 4",
    // "a new row": a grid row that the page read after the save may show elsewhere); empty to
    // name it by `row`.
    QString rowName{};
};

// How many of a save's warnings are read to be named; the others are only counted. Those that
// changed a value are kept before those that did not: a note never takes the place of a value
// changed.
inline constexpr int kSaveWarningsRead = 3;

// Reads what SHOW WARNINGS lists for the session's latest statement into `read`, values changed
// first, unless `read` already holds kSaveWarningsRead warnings that changed a value. Call it
// right after a statement whose result counted warnings (StatusResult::warnings), and only then:
// any other statement between them clears the list. The statement wrote the `rowCount` rows
// from `firstRow` on (a grid row, a row of a file), and the server names them from 1 within it
// ("at row 2"); a `firstRow` of -1 is a statement of a whole table (an ALTER), whose rows the
// server names as the table's. Should the list not come, nothing is added.
void readSaveWarnings(BridgeSession &session, qint64 firstRow, qint64 rowCount,
                      QList<SaveWarning> &read);
// The same on a connection that only the caller uses (a job's).
void readSaveWarnings(DatabaseBridge &connection, qint64 firstRow, qint64 rowCount,
                      QList<SaveWarning> &read);

// How many of the warnings read a message names: as many as one line has room for (a message
// line), or all of them (a box or a log, where the text wraps).
enum class WarningsNamed { InOneLine, AllRead };

// The message of work that went through (`done`: "Changes saved", "Import complete") while its
// statements left `count` warnings. It says what those read report: values the server changed
// (cut, rounded, out of range, incorrect), or only what it noted, or both; and names them as
// `named` says, those that changed a value first: the row as the user finds it, the column
// where the server's text names one of `columnNames`, and the server's text; "and N more"
// counts the others. The server's "at row N" (the row within the statement) gives way to the
// row named before it; a statement of a whole table keeps it, since there it names the table's
// row.
QString savedWithWarningsText(const QString &done, const QList<SaveWarning> &warnings, qint64 count,
                              const QList<QString> &columnNames,
                              WarningsNamed named = WarningsNamed::InOneLine);

// The error of a statement that was to write the `rowCount` rows from `firstRow` on, named as
// its warnings would be where the server names the row ("at row N", counted within the
// statement): the row among all the rows written and the column, before the server's text. An
// error that names no row is returned as it is.
QString statementErrorText(const QString &error, qint64 firstRow, qint64 rowCount,
                           const QList<QString> &columnNames);

// The name of `columnNames` that a server's warning names, empty when it names none of them.
QString warningColumn(const QString &message, const QList<QString> &columnNames);
