#pragma once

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
// page, every name quoted.
QString tablePageStatement(const QString &database, const QString &table,
                           const TablePaging &paging);
