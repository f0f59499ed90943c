#include "ScriptStatement.h"

#include "SqlLexer.h"
#include "SqlTextHelpers.h"

#include <QList>
#include <QString>

using namespace Qt::StringLiterals;

namespace {

// Statements other than SET that read or change rows inside the transaction: the server commits
// before every other statement.
bool runsInsideTransaction(const QList<QString> &words)
{
    static const QList<QString> plain = {
        u"INSERT"_s,  u"UPDATE"_s,  u"DELETE"_s,    u"REPLACE"_s, u"SELECT"_s,   u"DO"_s,
        u"WITH"_s,    u"VALUES"_s,  u"TABLE"_s,     u"SHOW"_s,    u"DESCRIBE"_s, u"DESC"_s,
        u"EXPLAIN"_s, u"HANDLER"_s, u"SAVEPOINT"_s, u"RELEASE"_s, u"PREPARE"_s,  u"DEALLOCATE"_s};
    const QString first = words.value(0);
    if (plain.contains(first))
        return true;
    if (first == "LOAD"_L1)
        return words.value(1) == "DATA"_L1 || words.value(1) == "XML"_L1;
    if (first == "CREATE"_L1 || first == "DROP"_L1)
        return words.value(1) == "TEMPORARY"_L1;
    return false;
}

// Whether the server may read more than one statement in the text: it holds a ";" outside
// strings, quoted names and comments (the text of an executable comment counts, since the
// server runs it).
bool holdsSemicolon(QByteArrayView statement)
{
    if (!statement.contains(';'))
        return false;
    const BasicSqlLexer<char> lexer(statement);
    qsizetype pos = 0;
    while (pos < lexer.size()) {
        const char c = lexer.at(pos);
        if (c == ';')
            return true;
        if (c == '\'' || c == '"' || c == '`')
            pos = lexer.endOfQuoted(pos);
        else if ((c == '-' || c == '#') && lexer.startsLineComment(pos))
            pos = lexer.endOfLine(pos);
        else if (c == '/' && lexer.startsPlainBlockComment(pos))
            pos = lexer.endOfBlockComment(pos + 2);
        else
            ++pos;
    }
    return false;
}

// Reads the variables a SET assigns, from its tokens (the first of them is SET).
class SetReader
{
public:
    explicit SetReader(QByteArrayView statement)
        : m_text(statement)
        , m_tokens(tokenizeSql(statement))
    {}

    // Whether one of its assignments, up to the statement's first ";", is of the session's
    // sql_mode.
    bool setsSessionSqlMode() const
    {
        // SET STATEMENT ... FOR sets its variables for the one statement after its FOR.
        if (isWord(1, "STATEMENT"_L1))
            return false;
        bool global = false; // a scope word holds for the assignments after it
        qsizetype i = 1;
        while (i < m_tokens.size() && !isSymbol(i, ';')) {
            if (isWord(i, "GLOBAL"_L1)) {
                global = true;
                ++i;
            } else if (isWord(i, "SESSION"_L1) || isWord(i, "LOCAL"_L1)) {
                global = false;
                ++i;
            }
            if (namesSessionSqlMode(i, global))
                return true;
            // The next assignment: after the "," that ends this one's value, outside parentheses.
            int depth = 0;
            for (; i < m_tokens.size() && !isSymbol(i, ';'); ++i) {
                if (isSymbol(i, '('))
                    ++depth;
                else if (isSymbol(i, ')'))
                    --depth;
                else if (depth == 0 && isSymbol(i, ','))
                    break;
            }
            if (isSymbol(i, ','))
                ++i;
        }
        return false;
    }

private:
    // sql_mode, or @@sql_mode, @@SESSION.sql_mode, @@LOCAL.sql_mode (not @@GLOBAL.sql_mode).
    bool namesSessionSqlMode(qsizetype i, bool global) const
    {
        if (i >= m_tokens.size())
            return false;
        const SqlToken &token = m_tokens.at(i);
        QLatin1StringView name = textOf(token);
        if (token.kind == SqlToken::Kind::Word)
            return !global && name.compare("SQL_MODE"_L1, Qt::CaseInsensitive) == 0;
        if (token.kind != SqlToken::Kind::Variable || !name.startsWith("@@"_L1))
            return false;
        name = name.sliced(2);
        for (const QLatin1StringView scope : {"SESSION."_L1, "LOCAL."_L1}) {
            if (name.startsWith(scope, Qt::CaseInsensitive))
                name = name.sliced(scope.size());
        }
        return name.compare("SQL_MODE"_L1, Qt::CaseInsensitive) == 0;
    }

    QLatin1StringView textOf(const SqlToken &token) const
    {
        return QLatin1StringView(m_text.sliced(token.start, token.length));
    }

    bool isWord(qsizetype i, QLatin1StringView word) const
    {
        return i < m_tokens.size() && m_tokens.at(i).kind == SqlToken::Kind::Word &&
               textOf(m_tokens.at(i)).compare(word, Qt::CaseInsensitive) == 0;
    }

    bool isSymbol(qsizetype i, char symbol) const
    {
        return i < m_tokens.size() && m_tokens.at(i).kind == SqlToken::Kind::Symbol &&
               m_text.at(m_tokens.at(i).start) == symbol;
    }

    QByteArrayView m_text;
    QList<SqlToken> m_tokens;
};

} // namespace

ScriptStatement ScriptStatement::classify(QByteArrayView statement)
{
    // Read however far into the statement they stand: blanks and comments may come first.
    const QList<QString> words = databaseSwitchWords(statement);
    const QString first = words.value(0);
    ScriptStatement traits;
    // What the server reads after the first ";" is unknown here: it may commit, too.
    const bool several = holdsSemicolon(statement);
    traits.travelsAlone = several;
    if (first == "SET"_L1) {
        // A SET is short: the whole of it is read for the variable it sets. Only a SET of
        // autocommit ends the transaction.
        const QString text = QString::fromUtf8(statement);
        if (isSkippableDumpTuningStatement(text))
            traits.skip = Skip::TuningSetting;
        traits.commitsImplicitly = several || text.contains("autocommit"_L1, Qt::CaseInsensitive);
        traits.setsSqlMode = text.contains("sql_mode"_L1, Qt::CaseInsensitive) &&
                             SetReader(statement).setsSessionSqlMode();
        return traits;
    }
    traits.commitsImplicitly = several || !runsInsideTransaction(words);
    if (leadingWordsActOnDatabase(words))
        traits.skip = leadingWordsDropDatabase(words) ? Skip::DatabaseDrop : Skip::DatabaseSwitch;
    traits.travelsAlone = several || first == "CALL"_L1 || first == "EXECUTE"_L1 ||
                          (first == "BEGIN"_L1 && words.value(1) == "NOT"_L1);
    traits.writesRows = !several && (first == "INSERT"_L1 || first == "REPLACE"_L1);
    return traits;
}
