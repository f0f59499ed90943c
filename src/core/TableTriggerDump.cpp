#include "TableTriggerDump.h"

#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

#include <QTextStream>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

bool isWord(QStringView text, const SqlToken &token, QStringView word)
{
    return token.kind == SqlToken::Kind::Word &&
           text.mid(token.start, token.length).compare(word, Qt::CaseInsensitive) == 0;
}

// A name: a word, in backticks, or in double quotes (under the sql_mode ANSI_QUOTES).
bool isName(QStringView text, const SqlToken &token)
{
    return token.kind == SqlToken::Kind::Word || token.kind == SqlToken::Kind::QuotedName ||
           (token.kind == SqlToken::Kind::String && text[token.start] == u'"');
}

// Where the database before the name at token `at` starts and ends ("db." of db.name), or an
// empty range when the name stands alone.
std::pair<qsizetype, qsizetype> qualifierAt(QStringView text, const QList<SqlToken> &tokens,
                                            qsizetype at)
{
    if (at + 2 < tokens.size() && isName(text, tokens[at]) &&
        tokens[at + 1].kind == SqlToken::Kind::Symbol && text[tokens[at + 1].start] == u'.' &&
        isName(text, tokens[at + 2]))
        return {tokens[at].start, tokens[at + 2].start};
    return {0, 0};
}

} // namespace

QString triggerStatementInCurrentDatabase(const QString &statement)
{
    const QList<SqlToken> tokens = tokenizeSql(statement);
    QList<std::pair<qsizetype, qsizetype>> qualifiers;
    qsizetype i = 0;
    while (i < tokens.size() && !isWord(statement, tokens[i], u"TRIGGER"))
        ++i;
    // CREATE ... TRIGGER [IF NOT EXISTS] name {BEFORE|AFTER} event ON table FOR EACH ROW ...
    if (i + 3 < tokens.size() && isWord(statement, tokens[i + 1], u"IF"))
        i += 3;
    qualifiers.append(qualifierAt(statement, tokens, i + 1));
    while (i < tokens.size() && !isWord(statement, tokens[i], u"ON"))
        ++i;
    qualifiers.append(qualifierAt(statement, tokens, i + 1));
    QString inCurrent = statement;
    for (auto it = qualifiers.crbegin(); it != qualifiers.crend(); ++it)
        inCurrent.remove(it->first, it->second - it->first);
    return inCurrent;
}

StatusResult writeTableTriggers(DatabaseBridge &server, const QString &database,
                                const QString &table, QTextStream &out, const QString &lineEnd)
{
    const QueryResult names = server.executeNativeQuerySync(
        u"SELECT TRIGGER_NAME FROM INFORMATION_SCHEMA.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = %1 "
        "AND EVENT_OBJECT_TABLE = %2 ORDER BY EVENT_MANIPULATION, ACTION_TIMING, "
        "ACTION_ORDER"_s.arg(toSqlLiteral(database), toSqlLiteral(table)));
    if (!names.ok())
        return {names.error};
    for (const QList<QVariant> &row : names.rows) {
        const QString trigger = row.value(0).toString();
        const QueryResult created = server.executeNativeQuerySync(u"SHOW CREATE TRIGGER "_s +
                                                                  quoteTable(database, trigger));
        if (!created.ok())
            return {created.error};
        const QList<QVariant> shown = created.rows.value(0);
        const QString statement = shown.value(2).toString();
        if (statement.isEmpty())
            return {u"The server gave no statement for the trigger %1."_s.arg(quoteName(trigger))};
        // The trigger is made again under the sql_mode it was made with, which it keeps: it
        // decides how its body reads and how it runs.
        out << "SET @saved_sql_mode = @@SESSION.sql_mode;" << lineEnd
            << "SET SESSION sql_mode = " << toSqlLiteral(shown.value(1).toString()) << ';'
            << lineEnd;
        // The server's text otherwise as it is: its line ends may sit inside string literals.
        out << "DELIMITER ;;" << lineEnd << triggerStatementInCurrentDatabase(statement) << ";;"
            << lineEnd << "DELIMITER ;" << lineEnd;
        out << "SET SESSION sql_mode = @saved_sql_mode;" << lineEnd;
    }
    return {};
}
