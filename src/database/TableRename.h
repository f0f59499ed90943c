#pragma once

#include "BridgeResults.h"

#include <QString>

class DatabaseBridge;

// "RENAME TABLE `db`.`old` TO `db`.`new`", every name escaped: the table stays in its database.
QString renameTableStatement(const QString &database, const QString &oldName,
                             const QString &newName);

// Renames a table of `database` on the bridge's connection; the statement runs on the pool
// while the caller waits (the window paints, takes no input). There is no second attempt
// without the database: that would rename a table of whatever database the session last
// switched to.
[[nodiscard]] StatusResult renameTable(DatabaseBridge *bridge, const QString &database,
                                       const QString &oldName, const QString &newName);
