/*
 * Builds the rename statement; the escaped database name fills both sides, so the table never
 * moves to another database.
 */
#include "TableRename.h"

#include "SqlTextHelpers.h"

using namespace Qt::StringLiterals;

QString renameTableStatement(const QString &database, const QString &oldName,
                             const QString &newName)
{
    const QString db = sqlEscapeIdentifier(database);
    return u"RENAME TABLE `%1`.`%2` TO `%1`.`%3`"_s.arg(db, sqlEscapeIdentifier(oldName),
                                                        sqlEscapeIdentifier(newName));
}
