#pragma once

#include "QueryResult.h"

#include <QList>
#include <QString>

// Which page of a table the grid shows, and how the table is sorted on the server.
struct TablePaging
{
    qint64 currentPage = 1; // 1-based
    int pageSize = 1000;
    qint64 totalRows = 0; // as last counted
    QString sortColumn;
    int sortOrder = 0; // Qt::SortOrder: 0 ascending, anything else descending
    bool sortEnabled = false;

    // At least 1, also for an empty or uncounted table.
    qint64 pageCount() const;
    // Rows before the current page.
    qint64 offset() const;
    bool hasPreviousPage() const { return currentPage > 1; }
    bool hasNextPage() const { return currentPage < pageCount(); }
};

// "SELECT * FROM `db`.`table` [ORDER BY `column` ASC|DESC] LIMIT n OFFSET m" for the current
// page, every name quoted. The server sends a FLOAT rounded to 6 significant digits, so each of
// `floatColumns` is read once more after the others, as a double that holds all its digits
// ("SELECT *, `f` + 0e0 FROM ..."); takeExactFloats then puts those values in place.
QString tablePageStatement(const QString &database, const QString &table, const TablePaging &paging,
                           const QList<QString> &floatColumns = {});
// The FLOAT columns of a table, from its column names and SQL types ("float", "float(7,3)").
QList<QString> floatColumnsOf(const QList<QString> &columnNames, const QList<QString> &columnTypes);
// Takes the exact values a page statement read at the end of each row for `floatColumns`, as
// floats, in place of the rounded ones, and drops them from the end of the rows and columns.
// A value is taken only where its column still came as a FLOAT: another client may have changed
// the column's type since the list was made, and the value read by `*` is then the right one.
void takeExactFloats(QueryResult &page, const QList<QString> &floatColumns);
// Whether the page's FLOAT columns are exactly `floatColumns`, as far as its values tell (a FLOAT
// column's values arrive as floats, NULL as NULL): false once another client made a listed column
// another type, or another column a FLOAT.
bool pageFloatsMatch(const QueryResult &page, const QList<QString> &floatColumns);
