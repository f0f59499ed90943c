#pragma once

#include "ColumnDefinition.h"
#include "ResultError.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

// What the Fields page contributes to saving a design: the clauses that turn the loaded columns
// into the grid's rows, and no more. A column is written only when what it would be written as
// differs from what was loaded, or when it has to move; the primary key only when its columns
// changed. An untouched grid gives no clause at all.
struct ColumnClauses
{
    QSet<QString> droppedColumns;       // server names of the loaded columns the grid lacks
    QMap<QString, QString> nameChanges; // server name to new name
    QList<QString> drops;               // DROP PRIMARY KEY, DROP COLUMN
    QList<QString> columns;             // ADD COLUMN and CHANGE COLUMN, in row order
    QList<QString> adds;                // ADD PRIMARY KEY
    // Every clause only sets the comment of a column that has no check of its own: the save
    // leaves all else of the columns as loaded, their checks included.
    bool commentsOnly = true;

    bool operator==(const ColumnClauses &other) const = default;
};

// `loaded` in server order; `rows` the grid's rows in order as FieldsPage::columnAt gives them
// (names trimmed, server name empty for a new column, primaryKey the row's key flag). A check
// written with a column follows the renames of the save; one that names a dropped column goes.
ColumnClauses columnClauses(const QList<ColumnDefinition> &loaded,
                            const QList<ColumnDefinition> &rows);

// Why the rows cannot be written as they are: the first row, by its name, whose Decimals cell
// has no place in its definition (no type or a type without a scale, no Length, a Length that
// holds a scale already, or no whole number). ok() when every row can be written. A save checks
// this before it sends anything: columnClauses would leave such decimals out, or write them
// where the server refuses them.
struct [[nodiscard]] ColumnRowsCheck : ResultError
{
};
ColumnRowsCheck checkColumnRows(const QList<ColumnDefinition> &rows);
