#include "SetAssignments.h"

#include "SqlTextHelpers.h"

using namespace Qt::StringLiterals;

namespace {

// Reads the variables a SET assigns, from its tokens (the first of them is SET).
class SetReader
{
public:
    SetReader(QByteArrayView statement, SqlQuoting quoting)
        : m_text(statement)
        , m_tokens(tokenizeSql(statement, quoting))
    {}

    QList<SetAssignment> run() const
    {
        QList<SetAssignment> assignments;
        // SET STATEMENT ... FOR sets its variables for the one statement after its FOR.
        if (!isWord(0, "SET"_L1) || isWord(1, "STATEMENT"_L1))
            return assignments;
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
            SetAssignment assignment;
            assignment.target = target(i, global);
            // The value: after "=" or ":=", up to the "," that ends it, outside parentheses.
            qsizetype valueStart = i + 1;
            if (isSymbol(valueStart, ':'))
                ++valueStart;
            if (isSymbol(valueStart, '='))
                ++valueStart;
            qsizetype end = i;
            int depth = 0;
            for (; end < m_tokens.size() && !isSymbol(end, ';'); ++end) {
                if (isSymbol(end, '('))
                    ++depth;
                else if (isSymbol(end, ')'))
                    --depth;
                else if (depth == 0 && isSymbol(end, ','))
                    break;
            }
            if (end - valueStart == 1)
                readText(valueStart, assignment);
            assignments.append(assignment);
            i = isSymbol(end, ',') ? end + 1 : end;
        }
        return assignments;
    }

private:
    SetAssignment::Target target(qsizetype i, bool global) const
    {
        using Target = SetAssignment::Target;
        if (i >= m_tokens.size())
            return Target::Unknown;
        const SqlToken &token = m_tokens.at(i);
        QByteArrayView name = textOf(token);
        if (token.kind == SqlToken::Kind::Word) {
            if (!isModeName(name))
                return Target::Other;
            return global ? Target::Other : Target::SessionSqlMode;
        }
        if (token.kind != SqlToken::Kind::Variable)
            return Target::Unknown;
        // "@" or "@@SESSION." before a quoted name: a form not read here.
        if (name == "@" || name == "@@" || name.endsWith('.'))
            return Target::Unknown;
        if (!name.startsWith("@@"))
            return Target::Other;
        if (startsWithCaseInsensitive(name.sliced(2), "GLOBAL."))
            return Target::Other;
        return namesSessionSqlMode(name) ? Target::SessionSqlMode : Target::Other;
    }

    void readText(qsizetype i, SetAssignment &assignment) const
    {
        const SqlToken &token = m_tokens.at(i);
        if (token.kind != SqlToken::Kind::String)
            return;
        const QByteArrayView text = textOf(token);
        const QByteArrayView contents = text.sliced(1, qMax<qsizetype>(0, text.size() - 2));
        const char quote = text.front();
        if (text.size() >= 2 && text.back() == quote && !contents.contains('\\') &&
            !contents.contains(quote)) {
            assignment.value = SetAssignment::Value::Text;
            assignment.text = contents.toByteArray();
        }
    }

    // @@sql_mode, @@SESSION.sql_mode or @@LOCAL.sql_mode.
    static bool namesSessionSqlMode(QByteArrayView variable)
    {
        QByteArrayView name = variable.sliced(2);
        for (const QByteArrayView scope : {QByteArrayView("SESSION."), QByteArrayView("LOCAL.")}) {
            if (startsWithCaseInsensitive(name, scope))
                name = name.sliced(scope.size());
        }
        return isModeName(name);
    }

    static bool isModeName(QByteArrayView name)
    {
        return name.size() == 8 && startsWithCaseInsensitive(name, "SQL_MODE");
    }

    static bool startsWithCaseInsensitive(QByteArrayView text, QByteArrayView prefix)
    {
        return text.size() >= prefix.size() &&
               QLatin1StringView(text.first(prefix.size()))
                       .compare(QLatin1StringView(prefix), Qt::CaseInsensitive) == 0;
    }

    QByteArrayView textOf(const SqlToken &token) const
    {
        return m_text.sliced(token.start, token.length);
    }

    bool isWord(qsizetype i, QLatin1StringView word) const
    {
        return i < m_tokens.size() && m_tokens.at(i).kind == SqlToken::Kind::Word &&
               QLatin1StringView(textOf(m_tokens.at(i))).compare(word, Qt::CaseInsensitive) == 0;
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

QList<SetAssignment> setAssignments(QByteArrayView statement, SqlQuoting quoting)
{
    return SetReader(statement, quoting).run();
}
