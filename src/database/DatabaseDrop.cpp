#include "DatabaseDrop.h"

#include "FutureWait.h"

#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

using namespace Qt::StringLiterals;

QString dropDatabaseStatement(const QString &database)
{
    return u"DROP DATABASE `%1`"_s.arg(sqlEscapeIdentifier(database));
}

StatusResult dropDatabase(DatabaseBridge *bridge, const QString &database)
{
    return waitForFuture(bridge->executeUpdateResult(dropDatabaseStatement(database), {}));
}
