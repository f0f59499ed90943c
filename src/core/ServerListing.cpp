/*
 * Runs the server's listing statements through the bridge's asynchronous query and turns each
 * result into a NameListing of first-column values. The query's error is carried along with those
 * values.
 */
#include "ServerListing.h"

#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

namespace {

NameListing firstColumn(const QueryResult &result)
{
    NameListing listing;
    listing.error = result.error;
    listing.names.reserve(result.rows.size());
    for (const QList<QVariant> &row : result.rows)
        listing.names.append(row.value(0).toString());
    return listing;
}

} // namespace

QFuture<NameListing> listDatabasesAsync(DatabaseBridge *bridge)
{
    return bridge->executeNativeQuery(QStringLiteral("SHOW DATABASES")).then(firstColumn);
}

QFuture<NameListing> listTablesAsync(DatabaseBridge *bridge, const QString &db)
{
    // The database name is escaped for use inside the backquotes.
    return bridge
        ->executeNativeQuery(QStringLiteral("SHOW TABLES FROM `%1`").arg(sqlEscapeIdentifier(db)))
        .then(firstColumn);
}
