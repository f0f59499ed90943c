/*
 * Loads what a table diagram needs. The helpers build an IN list and two INFORMATION_SCHEMA
 * queries, one for columns and one for foreign keys, and run both in one exclusive bridge session,
 * either blocking or as a future. buildLayoutModel then turns the rows into a LayoutModel. The
 * table list is cut to Limits::maxTables before querying, and the limits on arrows and on columns
 * per table apply while the model is built.
 */
#include "TableDiagramLoad.h"

#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

#include <QSet>

namespace TableDiagramLoad {

namespace {

QueryResultPair fetchInSession(BridgeSession &session, const QString &schema,
                               const QString &inListBody)
{
    QueryResultPair pair;
    // Both queries run in the same exclusive session, one after the other.
    pair.columns = session.query(columnsSql(schema, inListBody));
    // Runs even when the first failed: boxes without arrows are still worth drawing.
    pair.foreignKeys = session.query(foreignKeysSql(schema, inListBody));
    return pair;
}

QString cellText(const QList<QVariant> &row, int index)
{
    // Callers check the row for at least four cells first, so the index is in range.
    return row.at(index).toString(); // NULL reads as empty text
}

} // namespace

QList<QString> cappedTableList(const QList<QString> &tableNames)
{
    // Keeps the first maxTables names in their given order; a shorter list comes back whole.
    return tableNames.mid(0, Limits::maxTables);
}

QString sqlInTableList(const QList<QString> &tableNames)
{
    // Each name becomes its own SQL literal; the literals are joined by commas with no spaces.
    QString body;
    for (const QString &name : tableNames) {
        if (!body.isEmpty())
            body += QLatin1Char(',');
        body += toSqlLiteral(name);
    }
    return body;
}

// Both placeholders are filled in one pass, so a "%2" inside the schema name stays as it is.
QString columnsSql(const QString &schema, const QString &inListBody)
{
    return QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, COLUMN_KEY FROM "
                          "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = %1 AND TABLE_NAME IN "
                          "(%2) ORDER BY TABLE_NAME, ORDINAL_POSITION")
        .arg(toSqlLiteral(schema), inListBody);
}

QString foreignKeysSql(const QString &schema, const QString &inListBody)
{
    // Only keys that point into the same schema are read, so every arrow stays inside the
    // diagram's database.
    return QStringLiteral(
               "SELECT TABLE_NAME, COLUMN_NAME, REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME "
               "FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = %1 AND TABLE_NAME "
               "IN (%2) AND REFERENCED_TABLE_NAME IS NOT NULL AND REFERENCED_TABLE_SCHEMA = "
               "TABLE_SCHEMA ORDER BY TABLE_NAME, ORDINAL_POSITION")
        .arg(toSqlLiteral(schema), inListBody);
}

QueryResultPair fetchMetadataSync(DatabaseBridge *bridge, const QString &schema,
                                  const QList<QString> &cappedTables)
{
    const QString inList = sqlInTableList(cappedTables);
    // An empty list returns an empty pair without a query, since MySQL rejects an empty IN ().
    if (!bridge || inList.isEmpty())
        return {};
    return bridge->runExclusiveSync(
        [&](BridgeSession &session) { return fetchInSession(session, schema, inList); });
}

QFuture<QueryResultPair> fetchMetadata(DatabaseBridge *bridge, const QString &schema,
                                       const QList<QString> &cappedTables)
{
    const QString inList = sqlInTableList(cappedTables);
    if (!bridge || inList.isEmpty())
        return QtFuture::makeReadyFuture(QueryResultPair());
    // schema and inList are captured by value because the lambda may run after this function
    // returns; the blocking version waits, so references serve there.
    return bridge->runExclusive([schema, inList](BridgeSession &session) {
        return fetchInSession(session, schema, inList);
    });
}

LayoutModel buildLayoutModel(const QueryResultPair &result, const QList<QString> &cappedTables)
{
    LayoutModel model;
    model.tables = cappedTables;
    const QSet<QString> listed(cappedTables.cbegin(), cappedTables.cend());
    QHash<QString, QSet<QString>> foreignKeyColumns; // by table

    // Reserves no more than the arrow limit, however many key rows came back.
    model.relations.reserve(std::min<qsizetype>(result.foreignKeys.rows.size(), Limits::maxEdges));
    for (const QList<QVariant> &row : result.foreignKeys.rows) {
        if (row.size() < 4)
            continue;
        const QString table = cellText(row, 0);
        const QString column = cellText(row, 1);
        // Marked before any limit: a column keeps its mark even when its arrow is not drawn.
        foreignKeyColumns[table].insert(column);
        // Example: once maxEdges arrows exist, later keys still mark their columns but add no
        // arrow.
        if (model.relations.size() >= Limits::maxEdges || !listed.contains(table))
            continue;
        const QString referencedTable = cellText(row, 2);
        const QString referencedColumn = cellText(row, 3);
        // A key to a table outside the list, such as one cut by maxTables, draws no arrow.
        if (column.isEmpty() || referencedTable.isEmpty() || referencedColumn.isEmpty() ||
            !listed.contains(referencedTable))
            continue;
        model.relations.append({table, column, referencedTable, referencedColumn});
    }

    for (const QList<QVariant> &row : result.columns.rows) {
        if (row.size() < 4)
            continue;
        const QString table = cellText(row, 0);
        if (!listed.contains(table))
            continue;
        QList<DiagramColumnInfo> &columns = model.columnsByTable[table];
        // Rows come in ordinal order, so the first maxColumnsPerTable columns are kept and the
        // rest are dropped.
        if (columns.size() >= Limits::maxColumnsPerTable)
            continue;
        const QString name = cellText(row, 1);
        const auto keys = foreignKeyColumns.constFind(table);
        // COLUMN_KEY "PRI" marks a primary-key column; the foreign-key mark comes from the set
        // built above.
        columns.append({name, cellText(row, 2), cellText(row, 3) == QLatin1String("PRI"),
                        keys != foreignKeyColumns.cend() && keys->contains(name)});
    }

    // A table with no column rows still gets an empty entry, so each listed table has one.
    for (const QString &table : cappedTables) {
        if (!model.columnsByTable.contains(table))
            model.columnsByTable.insert(table, {});
    }
    return model;
}

} // namespace TableDiagramLoad
