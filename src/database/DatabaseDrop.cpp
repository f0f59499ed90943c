/*
 * Builds DROP DATABASE with the name escaped inside backticks, and sends it through the bridge's
 * update call.
 */
#include "DatabaseDrop.h"

#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

using namespace Qt::StringLiterals;

QString dropDatabaseStatement(const QString &database)
{
    return u"DROP DATABASE `%1`"_s.arg(sqlEscapeIdentifier(database));
}

QFuture<StatusResult> dropDatabase(DatabaseBridge *bridge, const QString &database)
{
    return bridge->executeUpdateResult(dropDatabaseStatement(database), {});
}
