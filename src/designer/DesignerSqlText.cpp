#include "DesignerSqlText.h"

#include "SqlTextHelpers.h"

QString quotedIdentifier(const QString &name)
{
    return QLatin1Char('`') + sqlEscapeIdentifier(name) + QLatin1Char('`');
}

QString commentLiteral(const QString &text)
{
    return QLatin1Char('\'') + escapeSqlStringContents(text) + QLatin1Char('\'');
}
