#pragma once

#include "TableSavePlan.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class BridgeSession;
struct TableKeys;

// The rows a save updated, to be read again once it has committed: the grid then shows what the
// server stored (a DECIMAL rounded to its scale, a value a trigger or ON UPDATE set) instead of
// what was typed. Each row is found by its key after the save.
struct SavedRowsRead
{
    QString database;
    QString table;
    QList<QString> columnNames; // the grid's columns, read in this order
    QList<QString> columnTypes; // their SQL types, one per column (empty where unknown)
    QList<int> pkColumnIndices; // the grid column of each primary-key column, in key order
    QList<QString> primaryKeyColumns;
    QMap<int, QList<QVariant>> keyByRow; // model row -> its key values after the save
};

// The rows of `updatesByRow` with their keys after the save: a key column edited in the row
// holds the value sent, the others the value loaded (`keyValuesByRow`, in key order).
SavedRowsRead savedRowsRead(const QString &database, const QString &table, const TableKeys &keys,
                            const QList<QString> &columnNames, const QList<QString> &columnTypes,
                            const RowValues &updatesByRow,
                            const QMap<int, QList<QVariant>> &keyValuesByRow);

// Reads the rows again, a batch of keys per statement: model row -> the row's values in the
// order of the grid's columns, FLOAT values exact. A row that is not found (its key as sent is
// not the one the server stored, or a statement failed) is missing.
QMap<int, QList<QVariant>> readSavedRows(BridgeSession &session, const SavedRowsRead &read);
