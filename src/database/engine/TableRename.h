#pragma once

#include <QString>

// "RENAME TABLE `db`.`old` TO `db`.`new`", every name escaped: the table stays in its database.
// There is no second form without the database: that would rename a table of whatever database
// the session last switched to.
QString renameTableStatement(const QString &database, const QString &oldName,
                             const QString &newName);
