#pragma once

#include "ResultError.h"

#include <QList>
#include <QString>
#include <QVariant>

// What a statement returned: the first result set and the affected-row count, or the error
// (empty on success). SQL NULL is an invalid (default-constructed) QVariant.
struct [[nodiscard]] QueryResult : ResultError
{
    QList<QString> columns;
    QList<QList<QVariant>> rows;
    qint64 affectedRows = 0;
    // How far a text of several statements got, counted by the results the server returned:
    // one per statement, though a CALL returns one more per result set of its procedure. With
    // an error, the statement after these failed, so 0 means the first one did.
    qint64 statementsRun = 0;
    // How many of those results had rows and columns; only the first is in `columns` and `rows`.
    qint64 resultSets = 0;
};
