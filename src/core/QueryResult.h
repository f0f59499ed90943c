#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// What a statement returned: the first result set and the affected-row count.
// SQL NULL is an invalid (default-constructed) QVariant.
struct QueryResult
{
    QList<QString> columns;
    QList<QList<QVariant>> rows;
    QString error; // empty on success
    qint64 affectedRows = 0;

    bool ok() const { return error.isEmpty(); }
};
