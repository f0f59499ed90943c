#include "QueryTextStatements.h"

#include "SqlTextHelpers.h"
#include "StoredProgramDefinition.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

using StatementTransaction = QueryTextStatement::Transaction;

// A statement that runs statements of its own, whose results it may return before its own.
QueryTextStatement runningInnerStatements()
{
    return {true, StatementTransaction::MayEndInside};
}

class StatementReader
{
public:
    StatementReader(QStringView text, SqlQuoting quoting)
        : m_text(text)
        , m_quoting(quoting)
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
            const bool anonymousBlock = isAnonymousBlock(i);
            const bool compound = anonymousBlock || definesStoredProgram(m_text, m_tokens, i);
            const qsizetype end = compound ? endOfCompound(i) : endOfPlain(i);
            statements.append(classify(i, end));
            i = end;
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

    bool isAnonymousBlock(qsizetype i) const
    {
        return isWord(i, "BEGIN"_L1) && isWord(i + 1, "NOT"_L1) && isWord(i + 2, "ATOMIC"_L1);
    }

    QStringView tokenText(qsizetype index) const
    {
        const SqlToken &token = m_tokens.at(index);
        return m_text.mid(token.start, token.length);
    }

    // The name a prepared statement goes by, as the server compares them.
    QString preparedName(qsizetype index) const
    {
        if (index >= m_tokens.size())
            return {};
        const SqlToken &token = m_tokens.at(index);
        if (token.kind == SqlToken::Kind::QuotedName)
            return unquoteName(tokenText(index)).toUpper();
        return token.kind == SqlToken::Kind::Word ? tokenText(index).toString().toUpper()
                                                  : QString();
    }

    // The statement a string literal holds, as EXECUTE IMMEDIATE or PREPARE ... FROM runs it;
    // for anything but a string, one that may run statements of its own.
    QueryTextStatement heldStatement(qsizetype index, qsizetype end) const
    {
        if (index + 1 != end || m_tokens.at(index).kind != SqlToken::Kind::String)
            return runningInnerStatements();
        // Only its first words count, which no escape inside it changes.
        const QStringView literal = tokenText(index);
        const QList<QueryTextStatement> held =
            StatementReader(literal.mid(1, literal.size() - 2), m_quoting).read();
        return held.size() == 1 ? held.first() : runningInnerStatements();
    }

    // The end of the clause that starts at `i` and ends before `end`, at USING, if any.
    qsizetype beforeUsing(qsizetype i, qsizetype end) const
    {
        while (i < end && !isWord(i, "USING"_L1))
            ++i;
        return i;
    }

    // What the statement of the tokens from `i` to `end` returns and does to a transaction.
    QueryTextStatement classify(qsizetype i, qsizetype end)
    {
        // SET STATEMENT ... FOR runs the statement after the FOR with the settings before it.
        if (isWord(i, "SET"_L1) && isWord(i + 1, "STATEMENT"_L1)) {
            qsizetype runs = i + 2;
            while (runs < end && !isWord(runs, "FOR"_L1))
                ++runs;
            return runs + 1 < end ? classify(runs + 1, end) : QueryTextStatement();
        }
        if (isWord(i, "CALL"_L1) || isAnonymousBlock(i))
            return runningInnerStatements();
        if (isWord(i, "EXECUTE"_L1)) {
            if (isWord(i + 1, "IMMEDIATE"_L1))
                return heldStatement(i + 2, beforeUsing(i + 2, end));
            return m_prepared.value(preparedName(i + 1), runningInnerStatements());
        }
        if (isWord(i, "PREPARE"_L1) && isWord(i + 2, "FROM"_L1))
            m_prepared.insert(preparedName(i + 1), heldStatement(i + 3, end));
        if ((isWord(i, "DEALLOCATE"_L1) || isWord(i, "DROP"_L1)) && isWord(i + 1, "PREPARE"_L1))
            m_prepared.remove(preparedName(i + 2));
        return {false, transactionOf(i, end)};
    }

    StatementTransaction transactionOf(qsizetype i, qsizetype end) const
    {
        QList<QString> words;
        for (qsizetype at = i; at < end && m_tokens.at(at).kind == SqlToken::Kind::Word; ++at)
            words.append(tokenText(at).toString().toUpper());
        if (words.value(0) != "SET"_L1)
            return leadingWordsStayInTransaction(words) ? StatementTransaction::Stays
                                                        : StatementTransaction::CommitsFirst;
        // A SET of autocommit commits when it turns it on.
        for (qsizetype at = i; at < end; ++at) {
            if (isWord(at, "autocommit"_L1))
                return StatementTransaction::CommitsFirst;
        }
        return StatementTransaction::Stays;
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
    SqlQuoting m_quoting;
    QList<SqlToken> m_tokens;
    // The statements the text has prepared so far from a string, by name.
    QHash<QString, QueryTextStatement> m_prepared;
};

} // namespace

QList<QueryTextStatement> queryTextStatements(QStringView text, SqlQuoting quoting)
{
    return StatementReader(text, quoting).read();
}
