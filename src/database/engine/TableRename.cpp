/*
 * Builds a RENAME TABLE statement that qualifies both the old and the new name with the same
 * database through quoteTable.
 */
#include "TableRename.h"

#include "SqlTextHelpers.h"

using namespace Qt::StringLiterals;

QString renameTableStatement(const QString &database, const QString &oldName,
                             const QString &newName)
{
    return u"RENAME TABLE %1 TO %2"_s.arg(quoteTable(database, oldName),
                                          quoteTable(database, newName));
}
