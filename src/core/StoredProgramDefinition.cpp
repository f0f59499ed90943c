#include "StoredProgramDefinition.h"

using namespace Qt::StringLiterals;

namespace {

// Reads the opening words of a statement from its tokens.
class DefinitionReader
{
public:
    DefinitionReader(QStringView text, const QList<SqlToken> &tokens)
        : m_text(text)
        , m_tokens(tokens)
    {}

    bool defines(qsizetype i) const
    {
        const bool create = isWord(i, "CREATE"_L1);
        if (!create && !isWord(i, "ALTER"_L1))
            return false;
        ++i;
        if (create && isWord(i, "OR"_L1) && isWord(i + 1, "REPLACE"_L1))
            i += 2;
        if (isWord(i, "DEFINER"_L1))
            i = afterDefiner(i + 1);
        if (!create)
            return isWord(i, "EVENT"_L1);
        if (isWord(i, "AGGREGATE"_L1))
            ++i;
        return isWord(i, "PROCEDURE"_L1) || isWord(i, "FUNCTION"_L1) || isWord(i, "TRIGGER"_L1) ||
               isWord(i, "EVENT"_L1);
    }

private:
    // The user after "DEFINER": = CURRENT_USER [()] | CURRENT_ROLE | name [@host], the name
    // and the host each a word, a string or a quoted name (`u`@`h`, 'u'@'%', u@localhost).
    qsizetype afterDefiner(qsizetype i) const
    {
        if (!isSymbol(i, u'='))
            return i;
        ++i;
        if (isWord(i, "CURRENT_USER"_L1) || isWord(i, "CURRENT_ROLE"_L1)) {
            ++i;
            return isSymbol(i, u'(') && isSymbol(i + 1, u')') ? i + 2 : i;
        }
        ++i;
        if (i < m_tokens.size() && m_tokens.at(i).kind == SqlToken::Kind::Variable)
            return m_tokens.at(i).length == 1 ? i + 2 : i + 1; // "@" and a quoted host
        return i;
    }

    bool isWord(qsizetype i, QLatin1StringView word) const
    {
        if (i >= m_tokens.size() || m_tokens.at(i).kind != SqlToken::Kind::Word)
            return false;
        const SqlToken &token = m_tokens.at(i);
        return QLatin1StringView(textOf(token)).compare(word, Qt::CaseInsensitive) == 0;
    }

    bool isSymbol(qsizetype i, char16_t symbol) const
    {
        return i < m_tokens.size() && m_tokens.at(i).kind == SqlToken::Kind::Symbol &&
               m_text.at(m_tokens.at(i).start) == symbol;
    }

    // The token's text as Latin-1 for the keyword comparison: keywords are ASCII, so any other
    // character only makes the comparison fail, as it should.
    QByteArray textOf(const SqlToken &token) const
    {
        return m_text.sliced(token.start, token.length).toLatin1();
    }

    QStringView m_text;
    const QList<SqlToken> &m_tokens;
};

} // namespace

bool definesStoredProgram(QStringView text, const QList<SqlToken> &tokens, qsizetype start)
{
    return DefinitionReader(text, tokens).defines(start);
}
