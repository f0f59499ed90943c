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
};
