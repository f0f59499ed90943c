#pragma once

#include <QList>
#include <QString>

// A warning (or note) that a statement of a save left on a lax server: the value stored may not
// be the one sent (a text cut to its column, a number clipped to its range, a NULL stored as 0).
struct SaveWarning
{
    int gridRow = -1; // the model row the statement wrote
    QString message;  // the server's text, as SHOW WARNINGS gives it
};

// How many of a save's warnings are read to be named; the others are only counted.
inline constexpr int kSaveWarningsRead = 3;

// The status message of a save that committed with `count` warnings, naming as many of those
// read as one line has room for: the grid row as the user sees it, the column where the
// server's text names one of `columnNames`, and the server's text without its "at row 1" (the
// row within the statement); "and N more" counts the others.
QString savedWithWarningsText(const QList<SaveWarning> &warnings, qint64 count,
                              const QList<QString> &columnNames);

// The name of `columnNames` that a server's warning names, empty when it names none of them.
QString warningColumn(const QString &message, const QList<QString> &columnNames);
