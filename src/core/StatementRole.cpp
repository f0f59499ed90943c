#include "StatementRole.h"

#include "SqlTextHelpers.h"

StatementRole statementRole(const QByteArray &sql)
{
    // The leading words decide for most statements without a reading of the whole text, which
    // for a batch of rows is long.
    const QList<QString> words = databaseSwitchWords(sql);
    if (words.value(0) == QLatin1String("USE"))
        return splitSqlStatements(QString::fromUtf8(sql)).size() == 1
                   ? StatementRole::DatabaseChoice
                   : StatementRole::Write;
    return leadingWordsMayOnlyRead(words) && isReadOnlySqlStatement(QString::fromUtf8(sql))
               ? StatementRole::Read
               : StatementRole::Write;
}

bool harmlessToRepeat(const QByteArray &sql)
{
    return statementRole(sql) != StatementRole::Write;
}
