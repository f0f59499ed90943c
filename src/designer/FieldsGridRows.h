#pragma once

#include "ColumnDefinition.h"

#include <QStringList>

class QAbstractButton;
class QComboBox;
class QTableWidget;

// The cells of the Fields grid: one row per column of the table. Columns 8 to 11 are hidden
// and edited through the details panel. Column 0 keeps, under Qt::UserRole, the column's name
// on the server (empty for a column added since the last load).
namespace FieldsGrid {

enum Column : int {
    Name,
    Type,
    Length,
    Decimals,
    NotNull,
    Virtual,
    Key,
    Comment,
    Default,
    AutoIncrement,
    Unsigned,
    Zerofill,
    ColumnCount
};

QStringList headers();
QStringList typeChoices();

// Makes the cells of a row just inserted: items where none exist, a new type combo, new
// check-box cells and an empty key cell.
void setupRowItems(QTableWidget *grid, int row);

QComboBox *typeCombo(const QTableWidget *grid, int row);
QAbstractButton *checkBox(const QTableWidget *grid, int row, int column);
QString serverName(const QTableWidget *grid, int row);
QString cellText(const QTableWidget *grid, int row, int column);
bool hasKey(const QTableWidget *grid, int row);
void setKey(QTableWidget *grid, int row, bool key);

// The row's cells as a column record: the fields the grid shows, and the server name.
ColumnDefinition readRow(const QTableWidget *grid, int row);
// Writes those fields of `column` into a row made by setupRowItems.
void writeRow(QTableWidget *grid, int row, const ColumnDefinition &column);
// The part of `column` that a row shows: what readRow gives for a row written with it.
ColumnDefinition shownPart(const ColumnDefinition &column);

} // namespace FieldsGrid
