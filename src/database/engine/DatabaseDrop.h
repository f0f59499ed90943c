#pragma once

#include "BridgeResults.h"

#include <QFuture>
#include <QString>

class DatabaseBridge;

// "DROP DATABASE `db`" with the name escaped, so that the statement drops exactly the database
// the user confirmed, whatever its name holds.
QString dropDatabaseStatement(const QString &database);

// Drops a database on the bridge's connection; the statement runs on the pool.
[[nodiscard]] QFuture<StatusResult> dropDatabase(DatabaseBridge *bridge, const QString &database);
