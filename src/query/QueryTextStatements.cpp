#include "QueryTextStatements.h"

#include "StoredProgramDefinition.h"

using namespace Qt::StringLiterals;

namespace {

class StatementReader
{
public:
    StatementReader(QStringView text, SqlQuoting quoting)
        : m_text(text)
        , m_tokens(tokenizeSql(text, quoting))
    {}

    QList<QueryTextStatement> read()
    {
        QList<QueryTextStatement> statements;
        qsizetype i = 0;
        while (i < m_tokens.size()) {
            if (isSymbol(i, u';')) {
                ++i;
                continue;
            }
            QueryTextStatement statement;
            const bool anonymousBlock =
                isWord(i, "BEGIN"_L1) && isWord(i + 1, "NOT"_L1) && isWord(i + 2, "ATOMIC"_L1);
            statement.returnsInnerResults = anonymousBlock || isWord(i, "CALL"_L1);
            const bool compound = anonymousBlock || definesStoredProgram(m_text, m_tokens, i);
            i = compound ? endOfCompound(i) : endOfPlain(i);
            statements.append(statement);
        }
        return statements;
    }

private:
    bool isWord(qsizetype index, QLatin1StringView word) const
    {
        if (index >= m_tokens.size())
            return false;
        const SqlToken &token = m_tokens.at(index);
        return token.kind == SqlToken::Kind::Word &&
               m_text.mid(token.start, token.length).compare(word, Qt::CaseInsensitive) == 0;
    }

    bool isSymbol(qsizetype index, char16_t symbol) const
    {
        return index < m_tokens.size() && m_tokens.at(index).kind == SqlToken::Kind::Symbol &&
               m_text.at(m_tokens.at(index).start) == symbol;
    }

    qsizetype endOfPlain(qsizetype i) const
    {
        while (i < m_tokens.size() && !isSymbol(i, u';'))
            ++i;
        return i;
    }

    // A body's ";" end the statements inside it. BEGIN and CASE open a level that END closes;
    // END CASE closes a CASE statement, and the END of IF, LOOP, WHILE, REPEAT and FOR closes
    // a construct that itself opened none (their opening words are also the names of functions
    // and clauses, IF(...), REPEAT(...), FOR UPDATE, so they are not counted).
    qsizetype endOfCompound(qsizetype i) const
    {
        int depth = 0;
        for (; i < m_tokens.size(); ++i) {
            if (depth == 0 && isSymbol(i, u';'))
                break;
            if (isWord(i, "BEGIN"_L1) || isWord(i, "CASE"_L1)) {
                ++depth;
            } else if (isWord(i, "END"_L1)) {
                const qsizetype next = i + 1;
                if (isWord(next, "IF"_L1) || isWord(next, "LOOP"_L1) || isWord(next, "WHILE"_L1) ||
                    isWord(next, "REPEAT"_L1) || isWord(next, "FOR"_L1)) {
                    ++i;
                    continue;
                }
                if (isWord(next, "CASE"_L1))
                    ++i;
                depth = qMax(0, depth - 1);
            }
        }
        return i;
    }

    QStringView m_text;
    QList<SqlToken> m_tokens;
};

} // namespace

QList<QueryTextStatement> queryTextStatements(QStringView text, SqlQuoting quoting)
{
    return StatementReader(text, quoting).read();
}
