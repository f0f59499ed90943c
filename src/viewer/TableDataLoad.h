#pragma once

#include "BridgeResults.h"
#include "TablePaging.h"

#include <QList>
#include <QString>

class BridgeSession;

// The columns of a table as the server describes them.
struct [[nodiscard]] TableMetadata
{
    QList<QString> columnNames; // in table order
    // SQL type text per column ("json" for a JSON column, which MariaDB calls a longtext); empty
    // when unknown
    QList<QString> columnTypes;
    QList<bool> columnNullable; // per column: whether it may hold NULL; false when unknown
    QList<QString> primaryKeyColumns;
    QList<QString> autoIncrementColumns;
    QString error; // a statement that failed: what is read may lack columns or keys

    bool ok() const { return error.isEmpty(); }
};

// The key columns of a table placed on its grid: what saving and deleting rows go by.
struct TableKeys
{
    QList<QString> primaryKeyColumns; // in key order
    // The grid column of each primary-key column, in key order, for those found among the
    // grid's columns: fewer entries than primaryKeyColumns means a key column is not shown.
    QList<int> pkColumnIndices;
    QList<QString> autoIncrementColumns;
};
// The keys of `metadata` found among `gridColumns` by exact name.
TableKeys tableKeysOnGrid(const TableMetadata &metadata, const QList<QString> &gridColumns);

// The statements of a first load, in the order they run. `showColumns` runs only when `columns`
// names no column, `checks` only for a table with a LONGTEXT column; every name is quoted or
// escaped for its place.
struct TableLoadStatements
{
    QString columns;
    QString showColumns;
    QString checks;
    QString extras;
    QString primaryKey;
    QString count;
    QString firstPage;
};
TableLoadStatements tableLoadStatements(const QString &database, const QString &table,
                                        const TablePaging &firstPage);

// Column names, types, primary-key and auto-increment columns (no rows, no count), or the
// error of the first statement that failed.
TableMetadata readTableMetadata(BridgeSession &session, const QString &database,
                                const QString &table);
// COUNT(*) of the table.
RowCountResult countTableRows(BridgeSession &session, const QString &database,
                              const QString &table);

// The short glyph shown before a column's type in the grid header.
QString columnTypeIconForSqlType(const QString &sqlType);
// The base width in pixels of a grid column of this type.
int defaultColumnWidthForSqlType(const QString &sqlType);
