/*
 * Splits a SET statement into its assignments by walking the tokens that tokenizeSql gives under
 * the caller's quoting. setAssignments builds a SetReader, whose constructor tokenizes once. run()
 * goes from the token after SET to the first ";", reading one assignment per comma outside
 * parentheses: its target from its first tokens and, where the value is one plain token, its text.
 * The index helpers answer false past the last token, so lookahead at i + 1 or valueStart needs no
 * bounds check of its own.
 */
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
            // The value: after "=" or ":=", or after NAMES, CHARACTER SET or CHARSET, up to the
            // "," that ends it, outside parentheses.
            qsizetype valueStart = i + 1;
            // NAMES or CHARSET puts the value one token after i, CHARACTER SET two; under GLOBAL
            // the target is Other, since only the session's client character set counts.
            if (const qsizetype words = charsetWords(i); words > 0) {
                assignment.target =
                    global ? SetAssignment::Target::Other : SetAssignment::Target::ClientCharset;
                valueStart = i + words;
            } else {
                assignment.target = target(i, global);
                // Skips a ":" token and then a "=" token, so "@a := 1" and "x = 1" both leave
                // valueStart on the value.
                if (isSymbol(valueStart, ':'))
                    ++valueStart;
                if (isSymbol(valueStart, '='))
                    ++valueStart;
            }
            // The scan starts at the target, not at valueStart; depth keeps a comma inside
            // CONCAT(a, b) from ending the assignment.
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
            // Only a one-token value is read as text: in "SET sql_mode = 'ANSI', x = 1" the value
            // is the single token before the comma, while an expression stays Value::Other.
            if (assignment.target == SetAssignment::Target::ClientCharset)
                readCharsetName(valueStart, end, assignment);
            else if (end - valueStart == 1)
                readText(valueStart, assignment);
            // A scope word with nothing after it still gives one assignment, with target Unknown,
            // since target() answers Unknown past the last token.
            assignments.append(assignment);
            i = isSymbol(end, ',') ? end + 1 : end;
        }
        return assignments;
    }

private:
    // NAMES, CHARSET (1) or CHARACTER SET (2) at `i`: the words before the character set's name;
    // 0 for another form.
    qsizetype charsetWords(qsizetype i) const
    {
        if (isWord(i, "NAMES"_L1) || isWord(i, "CHARSET"_L1))
            return 1;
        return isWord(i, "CHARACTER"_L1) && isWord(i + 1, "SET"_L1) ? 2 : 0;
    }

    SetAssignment::Target target(qsizetype i, bool global) const
    {
        using Target = SetAssignment::Target;
        if (i >= m_tokens.size())
            return Target::Unknown;
        const SqlToken &token = m_tokens.at(i);
        QByteArrayView name = textOf(token);
        // A bare word takes its scope from the last scope word; a variable token carries its scope
        // in its own name.
        if (token.kind == SqlToken::Kind::Word)
            return global ? Target::Other : sessionTarget(name);
        if (token.kind != SqlToken::Kind::Variable)
            return Target::Unknown;
        // "@" or "@@SESSION." before a quoted name: a form not read here.
        if (name == "@" || name == "@@" || name.endsWith('.'))
            return Target::Unknown;
        if (!name.startsWith("@@"))
            return Target::Other;
        name = name.sliced(2);
        if (startsWithCaseInsensitive(name, "GLOBAL."))
            return Target::Other;
        // "@@local.SQL_MODE" is reduced to "SQL_MODE" here, whatever the case of its prefix,
        // before sessionTarget looks it up.
        for (const QByteArrayView scope : {QByteArrayView("SESSION."), QByteArrayView("LOCAL.")}) {
            if (startsWithCaseInsensitive(name, scope))
                name = name.sliced(scope.size());
        }
        return sessionTarget(name);
    }

    // A session variable by its bare name.
    static SetAssignment::Target sessionTarget(QByteArrayView name)
    {
        if (isNamed(name, "SQL_MODE"))
            return SetAssignment::Target::SessionSqlMode;
        if (isNamed(name, "CHARACTER_SET_CLIENT"))
            return SetAssignment::Target::ClientCharset;
        return SetAssignment::Target::Other;
    }

    // A character set's name, as a word or a string, that COLLATE and a collation may follow:
    // the tokens from `i` to `end`.
    void readCharsetName(qsizetype i, qsizetype end, SetAssignment &assignment) const
    {
        // One token, as in NAMES utf8mb4, or three with COLLATE in the middle; any other shape
        // leaves the value Other.
        if (end - i != 1 && !(end - i == 3 && isWord(i + 1, "COLLATE"_L1)))
            return;
        if (isWord(i, "DEFAULT"_L1))
            return;
        if (m_tokens.at(i).kind == SqlToken::Kind::Word) {
            assignment.value = SetAssignment::Value::Text;
            assignment.text = textOf(m_tokens.at(i)).toByteArray();
            return;
        }
        readText(i, assignment);
    }

    void readText(qsizetype i, SetAssignment &assignment) const
    {
        const SqlToken &token = m_tokens.at(i);
        if (token.kind != SqlToken::Kind::String)
            return;
        const QByteArrayView text = textOf(token);
        // qMax keeps a one-character token from giving a negative length.
        const QByteArrayView contents = text.sliced(1, qMax<qsizetype>(0, text.size() - 2));
        const char quote = text.front();
        // The closing character must match the opening one, with no backslash or quote inside, so
        // the stored text equals the string's value without unescaping: 'ANSI' gives ANSI, while
        // 'it''s' stays Other.
        if (text.size() >= 2 && text.back() == quote && !contents.contains('\\') &&
            !contents.contains(quote)) {
            assignment.value = SetAssignment::Value::Text;
            assignment.text = contents.toByteArray();
        }
    }

    static bool isNamed(QByteArrayView name, QByteArrayView expected)
    {
        return name.size() == expected.size() && startsWithCaseInsensitive(name, expected);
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
