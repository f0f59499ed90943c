#pragma once

#include "BridgeResults.h"

#include <QList>
#include <QString>
#include <QVariant>

class BridgeSession;
class DatabaseBridge;

// What the first load of a table tab reads.
struct TableLoadOptions
{
    QString database;
    QString table;
    int pageSize = 1000;
    QString sortColumn;
    int sortOrder = 0; // Qt::SortOrder: 0 ascending, anything else descending
    bool sortEnabled = false;
};

// The columns of a table as the server describes them.
struct TableMetadata
{
    QList<QString> columnNames; // in table order
    QList<QString> columnTypes; // SQL type text per column; empty when unknown
    QList<QString> primaryKeyColumns;
    QList<QString> autoIncrementColumns;
};

// Everything the grid needs to show a table: its columns, keys, row count and first page.
// A statement that fails leaves its own part empty; `error` holds the server's message when
// the rows could not be read, so that a failed load never looks like an empty table.
struct TableInitialLoadBundle
{
    QList<QString> columnNames;
    QList<QString> columnTypes; // parallel to columnNames, or empty when only the rows named them
    QList<QString> primaryKeyColumns;
    QList<QString> autoIncrementColumns;
    qint64 totalRowCount = 0;
    QList<QList<QVariant>> rows;
    QString error;
};

// The statements of a first load, in the order they run. `showColumns` runs only when `columns`
// names no column; every name is quoted or escaped for its place.
struct TableLoadStatements
{
    QString columns;
    QString showColumns;
    QString extras;
    QString primaryKey;
    QString count;
    QString firstPage;
};
TableLoadStatements tableLoadStatements(const TableLoadOptions &options);

// Reads columns, keys, the row count and the first page, blocking; meant for a pool thread.
// The statements run as one unit on the bridge's connection. A null bridge gives an empty
// bundle without running anything.
TableInitialLoadBundle loadTableInitialSync(DatabaseBridge *bridge,
                                            const TableLoadOptions &options);
TableInitialLoadBundle loadTableInitialSync(BridgeSession &session,
                                            const TableLoadOptions &options);
// The same without the row count (`totalRowCount` stays 0), for a tab that paints its first
// page before the table is counted.
TableInitialLoadBundle loadTableFirstPageSync(BridgeSession &session,
                                              const TableLoadOptions &options);

// Column names, types, primary-key and auto-increment columns (no rows, no count).
TableMetadata readTableMetadata(BridgeSession &session, const QString &database,
                                const QString &table);
// COUNT(*) of the table.
RowCountResult countTableRows(BridgeSession &session, const QString &database,
                              const QString &table);

// The short glyph shown before a column's type in the grid header.
QString columnTypeIconForSqlType(const QString &sqlType);
// The base width in pixels of a grid column of this type.
int defaultColumnWidthForSqlType(const QString &sqlType);
