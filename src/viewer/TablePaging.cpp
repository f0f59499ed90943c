#include "TablePaging.h"

#include "SqlTextHelpers.h"

qint64 TablePaging::pageCount() const
{
    if (totalRows < 1 || pageSize < 1)
        return 1;
    return (totalRows + pageSize - 1) / pageSize;
}

qint64 TablePaging::offset() const
{
    return (currentPage - 1) * pageSize;
}

QString tablePageStatement(const QString &database, const QString &table, const TablePaging &paging)
{
    QString sql = QStringLiteral("SELECT * FROM `%1`.`%2`")
                      .arg(sqlEscapeIdentifier(database), sqlEscapeIdentifier(table));
    if (paging.sortEnabled && !paging.sortColumn.isEmpty()) {
        sql += QStringLiteral(" ORDER BY `%1` %2")
                   .arg(sqlEscapeIdentifier(paging.sortColumn),
                        paging.sortOrder == 0 ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    }
    sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(paging.pageSize).arg(paging.offset());
    return sql;
}
