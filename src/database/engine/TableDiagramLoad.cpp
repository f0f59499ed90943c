/*
 * Loads the ER diagram's metadata. It builds an IN list from the capped table names, runs a
 * columns query and a foreign-key query against INFORMATION_SCHEMA in one bridge session, and
 * streams each row into a DiagramModelBuilder. fetchMetadataSync returns the result directly and
 * fetchMetadata returns a future; both skip the server and return boxes without columns when there
 * is no bridge or no table. Each query keeps its own error, and the builder drops that query's
 * rows when it fails.
 */
#include "TableDiagramLoad.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "DiagramModelBuilder.h"
#include "SqlTextHelpers.h"

namespace TableDiagramLoad {

namespace {

using RowSink = void (DiagramModelBuilder::*)(QByteArrayView, QByteArrayView, QByteArrayView,
                                              QByteArrayView);

// index must be below the row's field count; readRows checks for at least four fields first.
QByteArrayView cell(const char *const *values, const unsigned long *lengths, int index)
{
    // NULL reads as empty text
    return values[index] ? QByteArrayView(values[index], static_cast<qsizetype>(lengths[index]))
                         : QByteArrayView();
}

// Hands every row of `sql` to the builder as it is read; the statement's error text, empty on
// success.
QString readRows(BridgeSession &session, const QString &sql, DiagramModelBuilder &builder,
                 RowSink addRow)
{
    return session
        .rawStream(sql, {},
                   [&builder, addRow](int count, const char *const *values,
                                      const unsigned long *lengths,
                                      const DatabaseBridge::RawFieldKind *) {
                       // Rows with fewer than four fields are skipped, and the stream goes on in
                       // every case.
                       if (count >= 4) {
                           (builder.*addRow)(cell(values, lengths, 0), cell(values, lengths, 1),
                                             cell(values, lengths, 2), cell(values, lengths, 3));
                       }
                       return true;
                   })
        .error;
}

// Tables whose metadata is not fetched: boxes without columns.
MetadataResult unfetched(const QList<QString> &tables)
{
    // The builder gets only the table names and no rows; both error texts stay empty.
    return {DiagramModelBuilder(tables).takeModel(), {}, {}};
}

MetadataResult fetchInSession(BridgeSession &session, const QString &schema,
                              const QList<QString> &tables, const QString &inListBody)
{
    const QString columns = columnsSql(schema, inListBody);
    const QString foreignKeys = foreignKeysSql(schema, inListBody);
    session.announce({columns, foreignKeys});
    DiagramModelBuilder builder(tables);
    MetadataResult result;
    result.columnsError = readRows(session, columns, builder, &DiagramModelBuilder::addColumnRow);
    // A failed columns read drops the column rows added before the error, so no box is left with a
    // partial column list.
    if (!result.columnsError.isEmpty())
        builder.dropColumnRows();
    // Runs even when the first failed: arrows between empty boxes are still worth drawing.
    result.foreignKeysError =
        readRows(session, foreignKeys, builder, &DiagramModelBuilder::addForeignKeyRow);
    if (!result.foreignKeysError.isEmpty())
        builder.dropForeignKeyRows();
    result.model = builder.takeModel();
    return result;
}

} // namespace

QList<QString> cappedTableList(const QList<QString> &tableNames)
{
    // Keeps at most Limits::maxTables names, taken from the front of the list.
    return tableNames.mid(0, Limits::maxTables);
}

QString sqlInTableList(const QList<QString> &tableNames)
{
    QString body;
    for (const QString &name : tableNames) {
        if (!body.isEmpty())
            body += QLatin1Char(',');
        // Each name is quoted as an SQL literal and the names are joined by commas; an empty list
        // gives an empty body, which both fetch functions treat as nothing to fetch.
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
    // Only foreign keys into the same schema are listed, since REFERENCED_TABLE_SCHEMA must equal
    // TABLE_SCHEMA.
    return QStringLiteral(
               "SELECT TABLE_NAME, COLUMN_NAME, REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME "
               "FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = %1 AND TABLE_NAME "
               "IN (%2) AND REFERENCED_TABLE_NAME IS NOT NULL AND REFERENCED_TABLE_SCHEMA = "
               "TABLE_SCHEMA ORDER BY TABLE_NAME, ORDINAL_POSITION")
        .arg(toSqlLiteral(schema), inListBody);
}

MetadataResult fetchMetadataSync(DatabaseBridge *bridge, const QString &schema,
                                 const QList<QString> &cappedTables)
{
    const QString inList = sqlInTableList(cappedTables);
    if (!bridge || inList.isEmpty())
        return unfetched(cappedTables);
    return bridge->runExclusiveSync([&](BridgeSession &session) {
        return fetchInSession(session, schema, cappedTables, inList);
    });
}

QFuture<MetadataResult> fetchMetadata(DatabaseBridge *bridge, const QString &schema,
                                      const QList<QString> &cappedTables)
{
    const QString inList = sqlInTableList(cappedTables);
    if (!bridge || inList.isEmpty())
        return QtFuture::makeReadyFuture(unfetched(cappedTables));
    // The lambda captures copies of the schema, the tables and the list, because it may run after
    // this call has returned.
    return bridge->runExclusive([schema, cappedTables, inList](BridgeSession &session) {
        return fetchInSession(session, schema, cappedTables, inList);
    });
}

} // namespace TableDiagramLoad
