/*
 * Builds the drop statement with quoteName and sends it through the bridge's update call,
 * returning the future without waiting.
 */
#include "DatabaseDrop.h"

#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

using namespace Qt::StringLiterals;

QString dropDatabaseStatement(const QString &database)
{
    return u"DROP DATABASE "_s + quoteName(database);
}

QFuture<StatusResult> dropDatabase(DatabaseBridge *bridge, const QString &database)
{
    return bridge->executeUpdateResult(dropDatabaseStatement(database), {});
}
