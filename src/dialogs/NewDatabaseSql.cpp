/*
 * Keeps the fixed character-set and collation lists and builds CREATE DATABASE text from them. The
 * lists are one function-local static, built on first call and scanned by the lookups.
 * newDatabasePreview trims the name, puts a placeholder in for a blank one, and hands off to
 * newDatabaseStatement, which appends each non-empty clause after the name.
 */
#include "NewDatabaseSql.h"

#include "SqlTextHelpers.h"

const QList<NewDatabaseCharset> &newDatabaseCharsets()
{
    static const QList<NewDatabaseCharset> charsets{
        {QStringLiteral("utf8mb4"),
         {QStringLiteral("utf8mb4_unicode_ci"), QStringLiteral("utf8mb4_general_ci"),
          QStringLiteral("utf8mb4_bin")}},
        {QStringLiteral("utf8"),
         {QStringLiteral("utf8_unicode_ci"), QStringLiteral("utf8_general_ci"),
          QStringLiteral("utf8_bin")}},
        {QStringLiteral("latin1"),
         {QStringLiteral("latin1_swedish_ci"), QStringLiteral("latin1_general_ci"),
          QStringLiteral("latin1_bin")}},
        {QStringLiteral("ascii"),
         {QStringLiteral("ascii_general_ci"), QStringLiteral("ascii_bin")}},
    };
    return charsets;
}

QStringList newDatabaseCollations(const QString &charset)
{
    for (const NewDatabaseCharset &offered : newDatabaseCharsets()) {
        // The comparison is exact, so "UTF8MB4" matches nothing and the result is an empty list.
        if (offered.name == charset)
            return offered.collations;
    }
    return {};
}

bool isOfferedCharsetChoice(const QString &charset, const QString &collation)
{
    if (charset.isEmpty())
        return collation.isEmpty();
    const QStringList collations = newDatabaseCollations(charset);
    // An unknown character set fails even with an empty collation: ("latin2", "") gives false,
    // while ("latin1", "") gives true.
    if (collations.isEmpty())
        return false;
    return collation.isEmpty() || collations.contains(collation);
}

QString newDatabaseStatement(const QString &name, const QString &charset, const QString &collation,
                             StatementLayout layout)
{
    const QString separator =
        layout == StatementLayout::Lines ? QStringLiteral("\n") : QStringLiteral(" ");
    QString sql = QStringLiteral("CREATE DATABASE ") + quoteName(name);
    // With "utf8mb4" and an empty collation in the Lines layout, the result is the CREATE line,
    // then CHARACTER SET utf8mb4 on its own line, then the semicolon.
    if (!charset.isEmpty())
        sql += separator + QStringLiteral("CHARACTER SET ") + charset;
    if (!collation.isEmpty())
        sql += separator + QStringLiteral("COLLATE ") + collation;
    if (layout == StatementLayout::Lines)
        sql += u';';
    return sql;
}

QString newDatabasePreview(const QString &typedName, const QString &charset,
                           const QString &collation)
{
    const QString name = typedName.trimmed();
    return newDatabaseStatement(name.isEmpty() ? QStringLiteral("database_name") : name, charset,
                                collation, StatementLayout::Lines);
}
