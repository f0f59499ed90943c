#include "SavedRowsRead.h"

#include "CellValueText.h"
#include "TableDataLoad.h"
#include "TablePaging.h"

#include "BridgeSession.h"
#include "SqlColumnTypes.h"
#include "SqlTextHelpers.h"

#include <QStringList>

namespace {

// A statement reads at most this many rows, and its text stays near this size: long keys make
// long statements, and the server refuses a statement past its max_allowed_packet.
constexpr qsizetype kRowsPerStatement = 500;
constexpr qsizetype kStatementChars = 1 << 20;

// A key as the grid writes its values, to find the row a read returns among those asked for:
// a key column edited in the row holds the text typed, the server returns its own type.
QList<QString> keyText(const QList<QVariant> &key)
{
    QList<QString> text;
    text.reserve(key.size());
    for (const QVariant &value : key)
        text.append(cellEditText(value));
    return text;
}

// "`id` IN (1, 2)" for a key of one column, "(`a` = 1 AND `b` = 'x') OR (...)" for more.
QString keysCondition(const QList<QString> &keyColumns, const QList<QList<QVariant>> &keys)
{
    QStringList items;
    items.reserve(keys.size());
    if (keyColumns.size() == 1) {
        for (const QList<QVariant> &key : keys)
            items.append(toSqlLiteral(key.value(0)));
        return QStringLiteral("%1 IN (%2)")
            .arg(quoteName(keyColumns[0]), items.join(QStringLiteral(", ")));
    }
    for (const QList<QVariant> &key : keys) {
        QStringList equal;
        for (qsizetype i = 0; i < keyColumns.size(); ++i)
            equal.append(quoteName(keyColumns[i]) + QStringLiteral(" = ") +
                         toSqlLiteral(key.value(i)));
        items.append(QLatin1Char('(') + equal.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
    }
    return items.join(QStringLiteral(" OR "));
}

// The grid's columns as the page statement reads them: FLOAT columns once more, exactly, at
// the end (tablePageStatement).
QString selectList(const QList<QString> &columnNames, const QList<QString> &floatColumns)
{
    QStringList items;
    for (const QString &column : columnNames)
        items.append(quoteName(column));
    for (const QString &column : floatColumns)
        items.append(QStringLiteral("%1 + 0e0").arg(quoteName(column)));
    return items.join(QStringLiteral(", "));
}

// Reads one batch of keys and files the rows found under their model rows.
void readBatch(BridgeSession &session, const SavedRowsRead &read, const QString &columns,
               const QList<QString> &floatColumns, const QMap<QList<QString>, int> &rowsByKey,
               const QList<QList<QVariant>> &keys, QMap<int, QList<QVariant>> &found)
{
    QueryResult result = session.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                           .arg(columns, quoteTable(read.database, read.table),
                                                keysCondition(read.primaryKeyColumns, keys)));
    if (!result.ok())
        return;
    takeExactFloats(result, floatColumns);
    // Another client changed the table's columns since the grid read them.
    if (result.columns != read.columnNames)
        return;
    keepYearsAsWritten(result.rows, read.columnTypes);
    for (QList<QVariant> &row : result.rows) {
        QList<QVariant> key;
        for (const int column : read.pkColumnIndices)
            key.append(row.value(column));
        const auto gridRow = rowsByKey.constFind(keyText(key));
        if (gridRow != rowsByKey.constEnd())
            found.insert(gridRow.value(), std::move(row));
    }
}

} // namespace

SavedRowsRead savedRowsRead(const QString &database, const QString &table, const TableKeys &keys,
                            const QList<QString> &columnNames, const QList<QString> &columnTypes,
                            const RowValues &updatesByRow,
                            const QMap<int, QList<QVariant>> &keyValuesByRow)
{
    SavedRowsRead read;
    read.database = database;
    read.table = table;
    read.columnNames = columnNames;
    read.columnTypes = columnTypes;
    read.pkColumnIndices = keys.pkColumnIndices;
    read.primaryKeyColumns = keys.primaryKeyColumns;
    if (keys.primaryKeyColumns.isEmpty() ||
        keys.pkColumnIndices.size() != keys.primaryKeyColumns.size())
        return read;
    for (auto row = updatesByRow.constBegin(); row != updatesByRow.constEnd(); ++row) {
        QList<QVariant> key = keyValuesByRow.value(row.key());
        if (key.size() != keys.pkColumnIndices.size())
            continue;
        for (qsizetype i = 0; i < key.size(); ++i) {
            const auto edited = row->constFind(keys.pkColumnIndices[i]);
            if (edited != row->constEnd())
                key[i] = edited.value();
        }
        read.keyByRow.insert(row.key(), key);
    }
    return read;
}

QMap<int, QList<QVariant>> readSavedRows(BridgeSession &session, const SavedRowsRead &read)
{
    QMap<int, QList<QVariant>> found;
    if (read.keyByRow.isEmpty() || read.columnNames.isEmpty())
        return found;
    const QList<QString> floatColumns = floatColumnsOf(read.columnNames, read.columnTypes);
    const QString columns = selectList(read.columnNames, floatColumns);
    QMap<QList<QString>, int> rowsByKey;
    QList<QList<QVariant>> batch;
    qsizetype batchChars = 0;
    for (auto row = read.keyByRow.constBegin(); row != read.keyByRow.constEnd(); ++row) {
        rowsByKey.insert(keyText(row.value()), row.key());
        batch.append(row.value());
        for (const QVariant &value : row.value())
            batchChars += cellEditTextLength(value) + 8;
        if (batch.size() >= kRowsPerStatement || batchChars >= kStatementChars) {
            readBatch(session, read, columns, floatColumns, rowsByKey, batch, found);
            batch.clear();
            batchChars = 0;
        }
    }
    if (!batch.isEmpty())
        readBatch(session, read, columns, floatColumns, rowsByKey, batch, found);
    return found;
}
