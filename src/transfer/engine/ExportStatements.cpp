/*
 * Builds the SQL text an export sends: the count behind its progress, the select that reads the
 * rows, and, for a query, a statement that lists its result's columns without reading a row. A
 * query is first passed through exportQueryText and then wrapped as a derived table under an alias
 * of its own. Each statement can then put its own SELECT list or COUNT(*) around it. A table
 * export instead goes through quoteTable and exactRowsSelect, which take the database and table
 * names apart from any query text.
 */
#include "ExportStatements.h"

#include "SqlTextHelpers.h"
#include "StoredColumns.h"

#include <algorithm>

namespace {

// Matched without regard to case, so "FLOAT" and "float" both count. Any other type name, "double"
// included, does not.
bool isFloat(const QString &dataType)
{
    return dataType.compare(QLatin1String("float"), Qt::CaseInsensitive) == 0;
}

// The query as a derived table. The line break keeps a line comment at the query's end from
// swallowing the closing parenthesis.
QString derivedTable(const QString &query, const QString &alias)
{
    // Example: "SELECT 1 -- note;" becomes "(SELECT 1 -- note\n) AS TBL_COUNT". Without the break,
    // the ")" would sit inside the line comment.
    return QStringLiteral("(%1\n) AS %2").arg(exportQueryText(query), alias);
}

} // namespace

ExportFormat exportFormatFromChoice(const QString &choiceText)
{
    // ".csv" is tested first, so a text holding both ".csv" and ".json" gives CSV.
    if (choiceText.contains(QLatin1String(".csv")))
        return ExportFormat::Csv;
    if (choiceText.contains(QLatin1String(".json")))
        return ExportFormat::Json;
    return ExportFormat::Xlsx;
}

QString exportFileExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    case ExportFormat::Json:
        return QStringLiteral("json");
    case ExportFormat::Xlsx:
        break;
    }
    return QStringLiteral("xlsx");
}

QString exportQueryText(const QString &query)
{
    // Trimming comes first, so in "SELECT 1; " the ";" is still found at the end. Only one is
    // chopped: "SELECT 1;;" leaves "SELECT 1;".
    QString text = query.trimmed();
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text;
}

QString queryColumnsStatement(const QString &query)
{
    return QStringLiteral("SELECT * FROM %1 LIMIT 0")
        .arg(derivedTable(query, QStringLiteral("TBL_ALIAS")));
}

QString exportCountStatement(const QString &database, const QString &table, bool customQuery,
                             const QString &query)
{
    if (customQuery)
        return QStringLiteral("SELECT COUNT(*) FROM %1")
            .arg(derivedTable(query, QStringLiteral("TBL_COUNT")));
    return QStringLiteral("SELECT COUNT(*) FROM ") + quoteTable(database, table);
}

QString exportSelectStatement(const QString &database, const QString &table, bool customQuery,
                              const QString &query, const QList<QString> &columns,
                              const QList<QString> &dataTypes)
{
    QList<StoredColumn> read;
    // dataTypes.value(i) gives an empty string past the list's end, so a shorter type list leaves
    // the remaining columns untyped instead of reading out of range.
    for (qsizetype i = 0; i < columns.size(); ++i)
        read.append({columns[i], dataTypes.value(i)});
    if (customQuery)
        return QStringLiteral("SELECT %1 FROM %2")
            .arg(exactColumnsList(read), derivedTable(query, QStringLiteral("TBL_EXPORT")));
    return exactRowsSelect(database, table, read);
}

bool exportNeedsRewrittenColumns(const QList<QString> &dataTypes)
{
    return std::any_of(dataTypes.cbegin(), dataTypes.cend(), isFloat);
}
