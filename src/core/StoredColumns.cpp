/*
 * Builds the statements and column lists that read a table's stored columns so their text inserts
 * back unchanged. storedColumnsQuery lists the columns in table order, and storedColumns keeps
 * those that are not generated. storedColumnList and exactColumnsList walk that same list, so an
 * INSERT's columns and a SELECT's values line up one for one. rowReadingSessionStatement sets the
 * session's zone for reading TIMESTAMPs.
 */
#include "StoredColumns.h"

#include "QueryResult.h"
#include "SqlTextHelpers.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

// MariaDB says VIRTUAL/STORED/PERSISTENT GENERATED (MySQL 8 also has DEFAULT_GENERATED for
// expression defaults, which are ordinary columns), and ROW START/ROW END for the period
// columns of system-versioned tables.
bool isGeneratedColumnExtra(const QString &extra)
{
    // Built once and reused by every call. DEFAULT_GENERATED has none of the three words before
    // GENERATED, so it does not match and its column stays stored.
    static const QRegularExpression generated(
        u"\\b(VIRTUAL|STORED|PERSISTENT)\\s+GENERATED\\b|\\bROW\\s+(START|END)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    return generated.match(extra).hasMatch();
}

QString storedColumnsQuery(const QString &database, const QString &table)
{
    // Names go in as string literals (toSqlLiteral), not identifiers, since they are compared as
    // values in the WHERE clause.
    return u"SELECT COLUMN_NAME, DATA_TYPE, EXTRA FROM INFORMATION_SCHEMA.COLUMNS WHERE "
           "TABLE_SCHEMA = %1 AND TABLE_NAME = %2 ORDER BY ORDINAL_POSITION"_s.arg(
               toSqlLiteral(database), toSqlLiteral(table));
}

QList<StoredColumn> storedColumns(const QueryResult &listed)
{
    QList<StoredColumn> columns;
    // A failed listing gives an empty list, the same result as a table with no stored columns.
    if (!listed.error.isEmpty())
        return columns;
    for (const QList<QVariant> &row : listed.rows) {
        // Rows with fewer than three cells are skipped, since their Extra cell is missing.
        if (row.size() < 3 || isGeneratedColumnExtra(row[2].toString()))
            continue;
        columns.append({row[0].toString(), row[1].toString()});
    }
    return columns;
}

QString storedColumnList(const QList<StoredColumn> &columns)
{
    QString list;
    for (const StoredColumn &column : columns) {
        if (!list.isEmpty())
            list += u", "_s;
        list += quoteName(column.name);
    }
    return list;
}

QString exactColumnsList(const QList<StoredColumn> &columns)
{
    QString list;
    for (const StoredColumn &column : columns) {
        if (!list.isEmpty())
            list += u", "_s;
        const QString name = quoteName(column.name);
        // Adding a double zero makes the value a double, exactly, and keeps NULL.
        if (column.dataType.compare("float"_L1, Qt::CaseInsensitive) == 0)
            list += name + u" + 0e0 AS "_s + name;
        else
            list += name;
    }
    return list;
}

QString exactRowsSelect(const QString &database, const QString &table,
                        const QList<StoredColumn> &columns)
{
    return u"SELECT %1 FROM %2"_s.arg(exactColumnsList(columns), quoteTable(database, table));
}

QString rowReadingSessionStatement()
{
    // '+00:00' is an offset, not a named zone, so it has no daylight-saving changes.
    return u"SET SESSION time_zone = '+00:00'"_s;
}
