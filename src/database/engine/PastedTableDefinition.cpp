#include "PastedTableDefinition.h"

#include "SqlTextHelpers.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace {

using Kind = SqlToken::Kind;

bool isWord(const QString &sql, const SqlToken &token, QLatin1StringView word)
{
    return token.kind == Kind::Word &&
           QStringView(sql).mid(token.start, token.length).compare(word, Qt::CaseInsensitive) == 0;
}

bool isSymbol(const QString &sql, const SqlToken &token, char16_t symbol)
{
    return token.kind == Kind::Symbol && sql[token.start] == symbol;
}

// The name a name token stands for: a `quoted` name unquoted, a bare word as written.
QString nameOf(const QString &sql, const SqlToken &token)
{
    const QStringView text = QStringView(sql).mid(token.start, token.length);
    if (token.kind == Kind::Word)
        return text.toString();
    if (token.kind != Kind::QuotedName || text.size() < 2 || !text.endsWith(u'`'))
        return QString();
    return unquoteName(text);
}

bool isName(const SqlToken &token)
{
    return token.kind == Kind::Word || token.kind == Kind::QuotedName;
}

// Words that, outside the column list, would turn the statement into one that reads other
// tables (CREATE ... SELECT / TABLE / VALUES, or a copy of another table's structure).
bool isQueryWord(const QString &sql, const SqlToken &token)
{
    for (const QLatin1StringView word :
         {"SELECT"_L1, "TABLE"_L1, "VALUES"_L1, "LIKE"_L1, "AS"_L1, "IGNORE"_L1, "REPLACE"_L1}) {
        if (isWord(sql, token, word))
            return true;
    }
    return false;
}

// Why the statement may not run; empty when it may. `definitionStart` gets the position of
// the column list's "(".
QString refusal(const QString &sql, const QString &tableName, qsizetype *definitionStart)
{
    // MariaDB runs the text of /*M! ... */ comments, which the tokens below would not show.
    if (sql.contains("/*M!"_L1, Qt::CaseInsensitive))
        return u"it holds an executable comment"_s;
    const QList<SqlToken> tokens = tokenizeSql(sql);
    if (tokens.size() < 3 || !isWord(sql, tokens[0], "CREATE"_L1) ||
        !isWord(sql, tokens[1], "TABLE"_L1))
        return u"it is not a CREATE TABLE statement"_s;

    qsizetype i = 2;
    if (i + 2 < tokens.size() && isName(tokens[i]) && isSymbol(sql, tokens[i + 1], u'.'))
        i += 2; // the source database
    if (!isName(tokens[i]) || nameOf(sql, tokens[i]) != tableName)
        return u"it does not create the table it names"_s;
    ++i;
    if (i == tokens.size() || !isSymbol(sql, tokens[i], u'('))
        return u"it has no column list"_s;
    *definitionStart = tokens[i].start;
    if (i + 1 < tokens.size() && isWord(sql, tokens[i + 1], "LIKE"_L1))
        return u"it copies another table"_s;

    int depth = 0;
    for (; i < tokens.size(); ++i) {
        const SqlToken &token = tokens[i];
        if (isSymbol(sql, token, u';'))
            return u"it holds more than one statement"_s;
        if (isWord(sql, token, "SELECT"_L1))
            return u"it reads other tables"_s;
        if (isSymbol(sql, token, u'('))
            ++depth;
        else if (isSymbol(sql, token, u')') && --depth < 0)
            return u"its parentheses do not match"_s;
        else if (depth == 0 && isQueryWord(sql, token))
            return u"it reads other tables"_s;
    }
    if (depth != 0)
        return u"its parentheses do not match"_s;
    return QString();
}

// The name tokens at the column list's own level that follow a token `leads` accepts (given the
// tokens and the token's index), in order.
template <typename Leads> QList<SqlToken> namesAfter(const QString &definition, const Leads &leads)
{
    const QList<SqlToken> tokens = tokenizeSql(definition);
    QList<SqlToken> names;
    int depth = 0;
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        if (isSymbol(definition, tokens[i], u'('))
            ++depth;
        else if (isSymbol(definition, tokens[i], u')'))
            --depth;
        else if (depth == 1 && isName(tokens[i + 1]) && leads(tokens, i))
            names.append(tokens[i + 1]);
    }
    return names;
}

// The name tokens of the foreign-key constraints of a definition (CONSTRAINT <name> FOREIGN).
QList<SqlToken> foreignKeyNameTokens(const QString &definition)
{
    return namesAfter(definition, [&](const QList<SqlToken> &tokens, qsizetype i) {
        return i + 2 < tokens.size() && isWord(definition, tokens[i], "CONSTRAINT"_L1) &&
               isWord(definition, tokens[i + 2], "FOREIGN"_L1);
    });
}

// The name tokens of the tables the definition's foreign keys reference without a database
// ("REFERENCES <name> (...)"). REFERENCES is a reserved word, so outside strings, comments and
// quoted names it only ever starts a reference.
QList<SqlToken> referencedTableTokens(const QString &definition)
{
    return namesAfter(definition, [&](const QList<SqlToken> &tokens, qsizetype i) {
        return isWord(definition, tokens[i], "REFERENCES"_L1) &&
               !(i + 2 < tokens.size() && isSymbol(definition, tokens[i + 2], u'.'));
    });
}

// The definition with each name token whose name `newNames` maps to another name replaced by
// that name (escaped); all else, the spelling of the other names too, as it was.
PastedTableDefinition renameNameTokens(const PastedTableDefinition &definition,
                                       const QList<SqlToken> &nameTokens,
                                       const QHash<QString, QString> &newNames)
{
    PastedTableDefinition renamed = definition;
    const QString &text = definition.definition;
    QString rebuilt;
    qsizetype copied = 0;
    for (const SqlToken &token : nameTokens) {
        const QString name = nameOf(text, token);
        const auto newName = newNames.constFind(name);
        if (newName == newNames.cend() || *newName == name)
            continue;
        rebuilt += QStringView(text).sliced(copied, token.start - copied);
        rebuilt += quoteName(*newName);
        copied = token.start + token.length;
    }
    renamed.definition = rebuilt + QStringView(text).sliced(copied);
    return renamed;
}

} // namespace

PastedTableDefinition checkPastedCreateTable(const QString &createSql, const QString &tableName)
{
    PastedTableDefinition checked;
    qsizetype definitionStart = -1;
    const QString reason = refusal(createSql, tableName, &definitionStart);
    if (!reason.isEmpty()) {
        checked.error = u"Invalid CREATE TABLE statement for %1: %2."_s.arg(tableName, reason);
        return checked;
    }
    checked.definition = createSql.mid(definitionStart);
    return checked;
}

QString pastedCreateTableStatement(const QString &database, const QString &targetName,
                                   const PastedTableDefinition &definition)
{
    return u"CREATE TABLE "_s + quoteTable(database, targetName) + u' ' + definition.definition;
}

QList<QString> foreignKeyNames(const PastedTableDefinition &definition)
{
    QList<QString> names;
    for (const SqlToken &token : foreignKeyNameTokens(definition.definition))
        names.append(nameOf(definition.definition, token));
    return names;
}

PastedTableDefinition renameForeignKeys(const PastedTableDefinition &definition,
                                        const QHash<QString, QString> &newNames)
{
    return renameNameTokens(definition, foreignKeyNameTokens(definition.definition), newNames);
}

PastedTableDefinition renameReferencedTables(const PastedTableDefinition &definition,
                                             const QHash<QString, QString> &newNames)
{
    return renameNameTokens(definition, referencedTableTokens(definition.definition), newNames);
}
