/*
 * Computes page arithmetic, builds the page SELECT, and repairs the rounded FLOAT values the
 * server sends. tablePageStatement appends one `+ 0e0` column per FLOAT column after `*`.
 * takeExactFloats later copies those trailing doubles into the matching FLOAT cells and cuts them
 * off. pageFloatsMatch checks, from the values' types, whether the list given still matches the
 * page.
 */
#include "TablePaging.h"

#include "SqlTextHelpers.h"

#include <algorithm>

qint64 TablePaging::pageCount() const
{
    // An empty or uncounted table, or a size below 1, still has one page.
    if (totalRows < 1 || pageSize < 1)
        return 1;
    // Rounds up: 2500 rows of 1000 give (2500 + 999) / 1000 = 3 pages.
    return (totalRows + pageSize - 1) / pageSize;
}

qint64 TablePaging::offset() const
{
    // Page 3 of size 1000 starts after 2000 rows.
    return (currentPage - 1) * pageSize;
}

QString tablePageStatement(const QString &database, const QString &table, const TablePaging &paging,
                           const QList<QString> &floatColumns)
{
    QString columns = QStringLiteral("*");
    for (const QString &column : floatColumns)
        columns += QStringLiteral(", %1 + 0e0").arg(quoteName(column));
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, quoteTable(database, table));
    if (paging.sortEnabled && !paging.sortColumn.isEmpty()) {
        sql += QStringLiteral(" ORDER BY %1 %2")
                   .arg(quoteName(paging.sortColumn),
                        paging.sortOrder == 0 ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    }
    sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(paging.pageSize).arg(paging.offset());
    return sql;
}

QList<QString> floatColumnsOf(const QList<QString> &columnNames, const QList<QString> &columnTypes)
{
    QList<QString> floats;
    for (qsizetype i = 0; i < columnNames.size(); ++i) {
        // Case and surrounding spaces are ignored, so "FLOAT(7,3)" and "float unsigned" count. A
        // type that only begins with the letters, as "floaty", does not.
        const QString type = columnTypes.value(i).trimmed().toLower();
        if (type == QLatin1String("float") || type.startsWith(QLatin1String("float(")) ||
            type.startsWith(QLatin1String("float ")))
            floats.append(columnNames[i]);
    }
    return floats;
}

void takeExactFloats(QueryResult &page, const QList<QString> &floatColumns)
{
    const qsizetype extra = floatColumns.size();
    // The trailing `extra` columns are the exact copies: with 5 columns returned for 2 FLOAT
    // columns, the first 3 are the table's own. A page with fewer columns than extras is left
    // untouched.
    const qsizetype columns = page.columns.size() - extra;
    if (extra == 0 || columns < 0)
        return;
    page.columns.resize(columns);
    QList<qsizetype> targets;
    for (const QString &column : floatColumns)
        targets.append(page.columns.indexOf(column));
    for (QList<QVariant> &row : page.rows) {
        for (qsizetype i = 0; i < extra; ++i) {
            const QVariant &exact = row.value(columns + i);
            // The double holds a float's value exactly, so the float it narrows to is the one
            // stored.
            if (targets[i] >= 0 && row.value(targets[i]).typeId() == QMetaType::Float &&
                exact.isValid())
                row[targets[i]] = QVariant(float(exact.toDouble()));
        }
        // min keeps a row shorter than the columns from being padded.
        row.resize(std::min(row.size(), columns));
    }
}

bool pageFloatsMatch(const QueryResult &page, const QList<QString> &floatColumns)
{
    for (qsizetype column = 0; column < page.columns.size(); ++column) {
        const bool listed = floatColumns.contains(page.columns[column]);
        for (const QList<QVariant> &row : page.rows) {
            const QVariant &value = row.value(column);
            // Invalid values (NULL) tell nothing and are skipped, so a listed column with no
            // non-NULL value on the page passes.
            if (value.isValid() && (value.typeId() == QMetaType::Float) != listed)
                return false;
        }
    }
    return true;
}
