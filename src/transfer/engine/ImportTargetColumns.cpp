/*
 * Turns a table's DESCRIBE result into target columns and picks the target that a source column,
 * typed text or mapping box names. Every match ignores letter case, and the automatic match skips
 * generated columns.
 */
#include "ImportTargetColumns.h"

#include "QueryResult.h"
#include "SqlTextHelpers.h"
#include "StoredColumns.h"

using namespace Qt::StringLiterals;

QString describeTableStatement(const QString &database, const QString &table)
{
    return u"DESCRIBE "_s + quoteTable(database, table);
}

QList<ImportTargetColumn> targetColumnsFromDescribe(const QueryResult &result)
{
    QList<ImportTargetColumn> columns;
    if (!result.error.isEmpty())
        return columns;
    for (const QList<QVariant> &row : result.rows) {
        // A row with fewer than six cells is skipped: its sixth cell, DESCRIBE's Extra, tells
        // whether the column is generated.
        if (row.size() >= 6)
            columns.append({row.at(0).toString(), row.at(1).toString(),
                            isGeneratedColumnExtra(row.at(5).toString())});
    }
    return columns;
}

int matchTargetColumn(const QString &source, const QList<ImportTargetColumn> &targets)
{
    // Example: "  Order   Date " simplifies to "Order Date" and becomes "Order_Date", which
    // matches order_date when case is ignored.
    const QString underscored = source.simplified().replace(u' ', u'_');
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const ImportTargetColumn &target = targets[i];
        if (target.generated)
            continue;
        if (target.name.compare(source, Qt::CaseInsensitive) == 0 ||
            target.name.compare(underscored, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString targetColumnForTypedText(const QString &typed, const QList<QString> &targets)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QString();
    for (const QString &target : targets) {
        if (target.compare(text, Qt::CaseInsensitive) == 0)
            return target;
    }
    return QString();
}

QString targetColumnForBox(int entry, const QString &text, const QList<QString> &targets)
{
    // The entry counts only while the box's text still equals that target exactly; once the text
    // is edited, the typed text decides.
    if (entry >= 0 && entry < targets.size() && text == targets[entry])
        return text;
    return targetColumnForTypedText(text, targets);
}
