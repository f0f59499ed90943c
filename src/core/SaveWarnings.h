#pragma once

#include <QList>
#include <QString>

class BridgeSession;

// A warning (or note) that a statement of a save left: the value stored may not be the one
// sent or kept (a text cut to its column, a number clipped to its range or rounded to its
// scale, a NULL stored as 0). The grid's save and the designer's save tell them alike.
struct SaveWarning
{
    int gridRow = -1; // the model row the statement wrote; -1 for a statement of a whole table
    QString message;  // the server's text, as SHOW WARNINGS gives it
};

// How many of a save's warnings are read to be named; the others are only counted.
inline constexpr int kSaveWarningsRead = 3;

// Reads what SHOW WARNINGS lists for the session's latest statement into `read`, each with
// `gridRow`, while `read` holds fewer than kSaveWarningsRead. Call it right after a statement
// whose result counted warnings (StatusResult::warnings), and only then: any other statement
// between them clears the list. Should the list not come, nothing is added.
void readSaveWarnings(BridgeSession &session, int gridRow, QList<SaveWarning> &read);

// The message of a save that committed with `count` warnings, naming as many of those read as
// one line has room for: the grid row as the user sees it, the column where the server's text
// names one of `columnNames`, and the server's text; "and N more" counts the others. For a
// warning of a grid row the server's "at row 1" (the row within the statement) is left out; a
// statement of a whole table keeps it, since there it names the table's row.
QString savedWithWarningsText(const QList<SaveWarning> &warnings, qint64 count,
                              const QList<QString> &columnNames);

// The name of `columnNames` that a server's warning names, empty when it names none of them.
QString warningColumn(const QString &message, const QList<QString> &columnNames);
