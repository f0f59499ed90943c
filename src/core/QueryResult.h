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
    // The type of each of `columns` as the server described its field, in the words of
    // information_schema.COLUMNS.DATA_TYPE, a YEAR with its width ("int", "year(2)", "year(4)").
    QList<QString> columnTypes;
    QList<QList<QVariant>> rows;
    qint64 affectedRows = 0;
    // What a text of several statements returned, one entry per result in server order: true
    // for a result set (rows and columns; only the first is in `columns` and `rows`), false for
    // a statement that returned none. The server gives one result per statement it ran, and a
    // CALL one more per result set of its procedure. A failing statement adds no entry and ends
    // the text, so an error with no entries means the first statement failed.
    QList<bool> results;

    qint64 resultSets() const { return results.count(true); }
};
