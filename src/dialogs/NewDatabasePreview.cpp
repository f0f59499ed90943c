/*
 * Hands the QML window's preview request straight to newDatabasePreview, adding nothing of its
 * own.
 */
#include "NewDatabasePreview.h"

#include "NewDatabaseSql.h"

QString NewDatabasePreview::statement(const QString &typedName, const QString &charset,
                                      const QString &collation) const
{
    return newDatabasePreview(typedName, charset, collation);
}
