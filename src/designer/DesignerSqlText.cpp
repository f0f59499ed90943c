/*
 * Wraps the escaped text in single quotes for a COMMENT clause.
 */
#include "DesignerSqlText.h"

#include "SqlTextHelpers.h"

QString commentLiteral(const QString &text)
{
    return QLatin1Char('\'') + escapeSqlStringContents(text) + QLatin1Char('\'');
}
