/*
 * Classifies one statement text from its tokens so the query tab can page its rows and count them.
 * The constructor tokenizes with the session's quoting and calls classify(), which sets m_paging,
 * m_countable and m_clauseAt only for a text that starts with SELECT and holds no semicolon.
 * pageText() then splices LIMIT and OFFSET in at m_clauseAt, and countText() wraps the text in
 * SELECT COUNT(*). The two word sets decide whether a parenthesis in the text calls something that
 * must not run a second time. Other helpers tell whether a text reads the diagnostics of the
 * statement before it, and which database a USE names.
 */
#include "QueryStatement.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Words that may stand before "(" without calling anything: keywords, and type names inside
// CAST and CONVERT.
const QSet<QString> &wordsBeforeParenthesis()
{
    // Entries must be upper case, since callMayHaveSideEffects upper-cases the word before looking
    // it up. A word here before "(" is not a call, as in IN (1, 2) or CAST(x AS DECIMAL(10, 2)).
    static const QSet<QString> words = {
        u"SELECT"_s,   u"FROM"_s,      u"WHERE"_s,     u"AND"_s,       u"OR"_s,       u"XOR"_s,
        u"NOT"_s,      u"IN"_s,        u"EXISTS"_s,    u"ON"_s,        u"AS"_s,       u"JOIN"_s,
        u"USING"_s,    u"HAVING"_s,    u"BY"_s,        u"WHEN"_s,      u"THEN"_s,     u"ELSE"_s,
        u"CASE"_s,     u"IS"_s,        u"LIKE"_s,      u"RLIKE"_s,     u"REGEXP"_s,   u"BETWEEN"_s,
        u"UNION"_s,    u"INTERSECT"_s, u"EXCEPT"_s,    u"ALL"_s,       u"ANY"_s,      u"SOME"_s,
        u"DISTINCT"_s, u"OVER"_s,      u"PARTITION"_s, u"INDEX"_s,     u"KEY"_s,      u"ROW"_s,
        u"INTERVAL"_s, u"DIV"_s,       u"MOD"_s,       u"VALUES"_s,    u"LATERAL"_s,  u"WITH"_s,
        u"CHAR"_s,     u"VARCHAR"_s,   u"BINARY"_s,    u"VARBINARY"_s, u"DECIMAL"_s,  u"NUMERIC"_s,
        u"DEC"_s,      u"FLOAT"_s,     u"DOUBLE"_s,    u"SIGNED"_s,    u"UNSIGNED"_s, u"INTEGER"_s,
        u"INT"_s,      u"TIME"_s,      u"DATETIME"_s,  u"TIMESTAMP"_s, u"DATE"_s,     u"NCHAR"_s,
        u"MATCH"_s,    u"AGAINST"_s,
    };
    return words;
}

// Built-in functions that only compute a value. Any other call, a stored function's above all,
// might write, lock, wait or read a sequence, and is not run a second time for the count.
const QSet<QString> &functionsWithoutSideEffects()
{
    // Upper case for the same lookup. A bare word before "(" that is in neither set makes
    // classify() mark the statement uncountable. Adding a name here lets a SELECT that calls it be
    // run again inside the count query.
    static const QSet<QString> names = {
        // aggregates and window functions
        u"COUNT"_s,
        u"SUM"_s,
        u"AVG"_s,
        u"MIN"_s,
        u"MAX"_s,
        u"GROUP_CONCAT"_s,
        u"STD"_s,
        u"STDDEV"_s,
        u"STDDEV_POP"_s,
        u"STDDEV_SAMP"_s,
        u"VARIANCE"_s,
        u"VAR_POP"_s,
        u"VAR_SAMP"_s,
        u"BIT_AND"_s,
        u"BIT_OR"_s,
        u"BIT_XOR"_s,
        u"JSON_ARRAYAGG"_s,
        u"JSON_OBJECTAGG"_s,
        u"ROW_NUMBER"_s,
        u"RANK"_s,
        u"DENSE_RANK"_s,
        u"NTILE"_s,
        u"LAG"_s,
        u"LEAD"_s,
        u"FIRST_VALUE"_s,
        u"LAST_VALUE"_s,
        u"NTH_VALUE"_s,
        u"PERCENT_RANK"_s,
        u"CUME_DIST"_s,
        // control flow and comparison
        u"IF"_s,
        u"IFNULL"_s,
        u"NULLIF"_s,
        u"NVL"_s,
        u"COALESCE"_s,
        u"GREATEST"_s,
        u"LEAST"_s,
        u"ISNULL"_s,
        u"INTERVAL"_s,
        u"STRCMP"_s,
        // strings
        u"CONCAT"_s,
        u"CONCAT_WS"_s,
        u"LENGTH"_s,
        u"CHAR_LENGTH"_s,
        u"CHARACTER_LENGTH"_s,
        u"OCTET_LENGTH"_s,
        u"BIT_LENGTH"_s,
        u"LOWER"_s,
        u"UPPER"_s,
        u"LCASE"_s,
        u"UCASE"_s,
        u"SUBSTRING"_s,
        u"SUBSTR"_s,
        u"SUBSTRING_INDEX"_s,
        u"MID"_s,
        u"LEFT"_s,
        u"RIGHT"_s,
        u"TRIM"_s,
        u"LTRIM"_s,
        u"RTRIM"_s,
        u"REPLACE"_s,
        u"REVERSE"_s,
        u"REPEAT"_s,
        u"LOCATE"_s,
        u"POSITION"_s,
        u"INSTR"_s,
        u"LPAD"_s,
        u"RPAD"_s,
        u"SPACE"_s,
        u"ASCII"_s,
        u"ORD"_s,
        u"HEX"_s,
        u"UNHEX"_s,
        u"FORMAT"_s,
        u"FIELD"_s,
        u"FIND_IN_SET"_s,
        u"ELT"_s,
        u"INSERT"_s,
        u"QUOTE"_s,
        u"SOUNDEX"_s,
        u"REGEXP_REPLACE"_s,
        u"REGEXP_SUBSTR"_s,
        u"REGEXP_INSTR"_s,
        u"TO_BASE64"_s,
        u"FROM_BASE64"_s,
        u"COLLATION"_s,
        u"CHARSET"_s,
        u"CONVERT"_s,
        u"CAST"_s,
        u"BIN"_s,
        u"OCT"_s,
        u"CONV"_s,
        u"INET_ATON"_s,
        u"INET_NTOA"_s,
        u"UUID"_s,
        // numbers
        u"ABS"_s,
        u"CEIL"_s,
        u"CEILING"_s,
        u"FLOOR"_s,
        u"ROUND"_s,
        u"TRUNCATE"_s,
        u"POW"_s,
        u"POWER"_s,
        u"SQRT"_s,
        u"EXP"_s,
        u"LN"_s,
        u"LOG"_s,
        u"LOG2"_s,
        u"LOG10"_s,
        u"SIGN"_s,
        u"PI"_s,
        u"SIN"_s,
        u"COS"_s,
        u"TAN"_s,
        u"ASIN"_s,
        u"ACOS"_s,
        u"ATAN"_s,
        u"ATAN2"_s,
        u"COT"_s,
        u"DEGREES"_s,
        u"RADIANS"_s,
        u"CRC32"_s,
        u"RAND"_s,
        // dates and times
        u"NOW"_s,
        u"CURDATE"_s,
        u"CURTIME"_s,
        u"CURRENT_DATE"_s,
        u"CURRENT_TIME"_s,
        u"CURRENT_TIMESTAMP"_s,
        u"LOCALTIME"_s,
        u"LOCALTIMESTAMP"_s,
        u"SYSDATE"_s,
        u"UTC_DATE"_s,
        u"UTC_TIME"_s,
        u"UTC_TIMESTAMP"_s,
        u"YEAR"_s,
        u"MONTH"_s,
        u"DAY"_s,
        u"DAYOFMONTH"_s,
        u"DAYOFWEEK"_s,
        u"DAYOFYEAR"_s,
        u"DAYNAME"_s,
        u"MONTHNAME"_s,
        u"HOUR"_s,
        u"MINUTE"_s,
        u"SECOND"_s,
        u"MICROSECOND"_s,
        u"WEEK"_s,
        u"WEEKDAY"_s,
        u"WEEKOFYEAR"_s,
        u"YEARWEEK"_s,
        u"QUARTER"_s,
        u"DATE_FORMAT"_s,
        u"TIME_FORMAT"_s,
        u"DATE_ADD"_s,
        u"DATE_SUB"_s,
        u"ADDDATE"_s,
        u"SUBDATE"_s,
        u"ADDTIME"_s,
        u"SUBTIME"_s,
        u"DATEDIFF"_s,
        u"TIMEDIFF"_s,
        u"TIMESTAMPDIFF"_s,
        u"TIMESTAMPADD"_s,
        u"STR_TO_DATE"_s,
        u"UNIX_TIMESTAMP"_s,
        u"FROM_UNIXTIME"_s,
        u"LAST_DAY"_s,
        u"MAKEDATE"_s,
        u"MAKETIME"_s,
        u"EXTRACT"_s,
        u"TO_DAYS"_s,
        u"FROM_DAYS"_s,
        u"SEC_TO_TIME"_s,
        u"TIME_TO_SEC"_s,
        u"CONVERT_TZ"_s,
        u"PERIOD_ADD"_s,
        u"PERIOD_DIFF"_s,
        // digests, JSON, session facts
        u"MD5"_s,
        u"SHA"_s,
        u"SHA1"_s,
        u"SHA2"_s,
        u"JSON_EXTRACT"_s,
        u"JSON_UNQUOTE"_s,
        u"JSON_VALUE"_s,
        u"JSON_QUERY"_s,
        u"JSON_OBJECT"_s,
        u"JSON_ARRAY"_s,
        u"JSON_CONTAINS"_s,
        u"JSON_CONTAINS_PATH"_s,
        u"JSON_LENGTH"_s,
        u"JSON_KEYS"_s,
        u"JSON_TYPE"_s,
        u"JSON_VALID"_s,
        u"JSON_SEARCH"_s,
        u"JSON_SET"_s,
        u"JSON_REPLACE"_s,
        u"JSON_INSERT"_s,
        u"JSON_REMOVE"_s,
        u"JSON_MERGE"_s,
        u"JSON_MERGE_PATCH"_s,
        u"JSON_MERGE_PRESERVE"_s,
        u"JSON_DEPTH"_s,
        u"JSON_QUOTE"_s,
        u"JSON_TABLE"_s,
        u"JSON_COMPACT"_s,
        u"JSON_DETAILED"_s,
        u"DATABASE"_s,
        u"SCHEMA"_s,
        u"USER"_s,
        u"CURRENT_USER"_s,
        u"SESSION_USER"_s,
        u"SYSTEM_USER"_s,
        u"VERSION"_s,
        u"CONNECTION_ID"_s,
    };
    return names;
}

} // namespace

// Every later check reads only m_text and m_tokens, so classify() runs once, after the tokens
// exist.
QueryStatement::QueryStatement(const QString &text, SqlQuoting quoting)
    : m_text(text)
    , m_quoting(quoting)
    , m_tokens(tokenizeSql(text, quoting))
{
    classify();
}

bool QueryStatement::isWord(qsizetype index, QLatin1StringView word) const
{
    // Out-of-range indexes answer false, so callers may look ahead (index + 1, + 2, + 4) or back
    // (index - 1) without bounds checks.
    if (index < 0 || index >= m_tokens.size())
        return false;
    const SqlToken &token = m_tokens.at(index);
    return token.kind == SqlToken::Kind::Word &&
           QStringView(m_text).mid(token.start, token.length).compare(word, Qt::CaseInsensitive) ==
               0;
}

bool QueryStatement::isSymbol(qsizetype index, char16_t symbol) const
{
    if (index < 0 || index >= m_tokens.size())
        return false;
    const SqlToken &token = m_tokens.at(index);
    // A symbol token is matched by its first character only.
    return token.kind == SqlToken::Kind::Symbol && m_text.at(token.start) == symbol;
}

bool QueryStatement::isValue(qsizetype index) const
{
    // There is no lower-bound check; callers pass index + 1 from an index already in range. A
    // number, a variable or a "?" placeholder counts as a value.
    return index < m_tokens.size() &&
           (m_tokens.at(index).kind == SqlToken::Kind::Number ||
            m_tokens.at(index).kind == SqlToken::Kind::Variable || isSymbol(index, u'?'));
}

// OFFSET and FETCH are clauses only before what they take.
bool QueryStatement::isLimitClause(qsizetype index) const
{
    // "OFFSET 10" and "FETCH NEXT" are clauses; a column named offset followed by a comma is not.
    return isWord(index, "LIMIT"_L1) || (isWord(index, "OFFSET"_L1) && isValue(index + 1)) ||
           (isWord(index, "FETCH"_L1) &&
            (isWord(index + 1, "FIRST"_L1) || isWord(index + 1, "NEXT"_L1)));
}

// How many parentheses enclose the whole statement, as in ((SELECT …)).
qsizetype QueryStatement::enclosingParentheses() const
{
    // Trailing semicolons are skipped, so "(SELECT 1);" is still enclosed once.
    qsizetype last = m_tokens.size() - 1;
    while (last >= 0 && isSymbol(last, u';'))
        --last;
    qsizetype enclosing = 0;
    // Trace for "((SELECT 1))", tokens 0 to 5: the "(" at 0 closes at 5 and the "(" at 1 closes at
    // 4. Token 2 is not "(", so the result is 2.
    for (; enclosing < last - enclosing && isSymbol(enclosing, u'('); ++enclosing) {
        int depth = 0;
        qsizetype closing = enclosing;
        for (; closing <= last; ++closing) {
            if (isSymbol(closing, u'('))
                ++depth;
            else if (isSymbol(closing, u')') && --depth == 0)
                break;
        }
        // For "(SELECT 1) UNION (SELECT 2)", the first "(" closes at token 3 rather than at the
        // last token, so the answer is 0.
        if (closing != last - enclosing)
            break;
    }
    return enclosing;
}

bool QueryStatement::isCutBySelectLimit() const
{
    // A statement that classify() paged or marked OwnLimit answers false. Any other statement
    // answers true unless a LIMIT, OFFSET or FETCH clause sits at the depth of its enclosing
    // parentheses. For example, "(SELECT * FROM t LIMIT 5)" has an outermost depth of 1 and its
    // LIMIT at depth 1, so it answers false.
    if (m_paging != Paging::None)
        return false;
    const qsizetype outermost = enclosingParentheses();
    qsizetype depth = 0;
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        if (isSymbol(i, u'('))
            ++depth;
        else if (isSymbol(i, u')'))
            depth = qMax<qsizetype>(0, depth - 1);
        else if (depth == outermost && isLimitClause(i))
            return false;
    }
    return true;
}

bool QueryStatement::isQuery() const
{
    qsizetype first = 0;
    // Leading parentheses are skipped, so "((SELECT 1))" counts as a query.
    while (isSymbol(first, u'('))
        ++first;
    if (!isWord(first, "SELECT"_L1) && !isWord(first, "WITH"_L1) && !isWord(first, "VALUES"_L1) &&
        !isWord(first, "TABLE"_L1))
        return false;
    // Any semicolon after the first word, a trailing one included, makes the text not a query:
    // "SELECT 1;" answers false.
    for (qsizetype i = first; i < m_tokens.size(); ++i) {
        if (isSymbol(i, u';'))
            return false;
    }
    return true;
}

bool QueryStatement::readsPreviousStatement(const QString &text, SqlQuoting reported)
{
    // Only double quotes read otherwise with and without ANSI_QUOTES.
    for (const bool names : {false, true}) {
        // The second pass, which reads double quotes as names, runs only when the text holds a
        // double quote; without one, both passes tokenize alike.
        if (names && !text.contains(u'"'))
            break;
        reported.doubleQuotedNames = names;
        // A match under either reading of double quotes is enough.
        if (QueryStatement(text, reported).readsDiagnostics())
            return true;
    }
    return false;
}

bool QueryStatement::readsDiagnostics() const
{
    static const QSet<QString> words = {u"FOUND_ROWS"_s, u"ROW_COUNT"_s, u"SESSION_STATUS"_s,
                                        u"GLOBAL_STATUS"_s};
    static const QSet<QString> variables = {u"WARNING_COUNT"_s, u"ERROR_COUNT"_s};
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        const SqlToken &token = m_tokens.at(i);
        const QString text = m_text.mid(token.start, token.length).toUpper();
        if (token.kind == SqlToken::Kind::Word && words.contains(text))
            return true;
        // @@warning_count, @@SESSION.warning_count
        if (token.kind == SqlToken::Kind::Variable && text.startsWith(u"@@"_s) &&
            variables.contains(text.mid(text.lastIndexOf(u'.') + 1).remove(u'@')))
            return true;
        // The check applies at any position, so a SHOW found anywhere in the text counts.
        if (isWord(i, "SHOW"_L1) && isShowOfDiagnostics(i + 1))
            return true;
        // GET [CURRENT | STACKED] DIAGNOSTICS
        if (isWord(i, "GET"_L1) && (isWord(i + 1, "DIAGNOSTICS"_L1) ||
                                    ((isWord(i + 1, "CURRENT"_L1) || isWord(i + 1, "STACKED"_L1)) &&
                                     isWord(i + 2, "DIAGNOSTICS"_L1))))
            return true;
    }
    return false;
}

// What follows SHOW: [GLOBAL | SESSION | LOCAL] STATUS, WARNINGS, ERRORS, COUNT(*) WARNINGS,
// COUNT(*) ERRORS, PROFILE or PROFILES.
bool QueryStatement::isShowOfDiagnostics(qsizetype index) const
{
    // A scope word counts only before STATUS, so "SHOW SESSION VARIABLES" does not match.
    if (isWord(index, "GLOBAL"_L1) || isWord(index, "SESSION"_L1) || isWord(index, "LOCAL"_L1))
        return isWord(index + 1, "STATUS"_L1);
    // COUNT(*) has to appear as four tokens: the word, then "(", "*" and ")".
    if (isWord(index, "COUNT"_L1) && isSymbol(index + 1, u'(') && isSymbol(index + 2, u'*') &&
        isSymbol(index + 3, u')'))
        return isWord(index + 4, "WARNINGS"_L1) || isWord(index + 4, "ERRORS"_L1);
    for (const QLatin1StringView what :
         {"STATUS"_L1, "WARNINGS"_L1, "ERRORS"_L1, "PROFILE"_L1, "PROFILES"_L1}) {
        if (isWord(index, what))
            return true;
    }
    return false;
}

qsizetype QueryStatement::tokenEnd(qsizetype index) const
{
    // There is no bounds check; classify() passes only indexes of existing tokens.
    const SqlToken &token = m_tokens.at(index);
    return token.start + token.length;
}

bool QueryStatement::callMayHaveSideEffects(qsizetype nameIndex) const
{
    const SqlToken &name = m_tokens.at(nameIndex);
    // For example, 'abc' ( or @v ( puts the parenthesis after a value, so nothing is called.
    if (name.kind == SqlToken::Kind::Number || name.kind == SqlToken::Kind::String ||
        name.kind == SqlToken::Kind::Variable)
        return false; // not a name: the parenthesis follows a value
    // A quoted name, or one after a dot such as s.f(, counts as a stored function even when it
    // spells a built-in.
    if (name.kind != SqlToken::Kind::Word || isSymbol(nameIndex - 1, u'.'))
        return true; // a quoted or qualified name: a stored function
    const QString word = m_text.mid(name.start, name.length).toUpper();
    // COUNT( and IN( keep the statement countable, while my_func( does not.
    return !wordsBeforeParenthesis().contains(word) &&
           !functionsWithoutSideEffects().contains(word);
}

void QueryStatement::classify()
{
    // Only a text whose first token is SELECT is classified; "(SELECT …)", WITH and any other text
    // keep the member defaults.
    if (!isWord(0, "SELECT"_L1))
        return;
    bool ownLimit = false;
    bool countable = true;
    qsizetype lockAt = -1;
    int depth = 0;
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        const SqlToken &token = m_tokens.at(i);
        if (token.kind == SqlToken::Kind::Symbol) {
            const char16_t c = m_text.at(token.start).unicode();
            // Any semicolon, even a trailing one, returns before m_paging is set.
            if (c == u';')
                return; // more than one statement
            if (c == u'(') {
                ++depth;
                // A "(" right after a non-symbol token is checked at any depth, so a call inside a
                // subquery also blocks the count.
                if (i > 0 && m_tokens[i - 1].kind != SqlToken::Kind::Symbol &&
                    callMayHaveSideEffects(i - 1))
                    countable = false;
            } else if (c == u')') {
                depth = qMax(0, depth - 1);
            } else if (c == u':' && isSymbol(i + 1, u'=') && tokenEnd(i) == m_tokens[i + 1].start) {
                countable = false; // an assignment to a variable
            }
            continue;
        }
        // This check comes before the depth test, so a NEXT VALUE inside parentheses also blocks
        // the count.
        if ((isWord(i, "NEXT"_L1) || isWord(i, "PREVIOUS"_L1)) && isWord(i + 1, "VALUE"_L1))
            countable = false; // a sequence read
        // The clauses below decide paging only at top level; an INTO or a LIMIT inside a subquery
        // is ignored.
        if (depth > 0)
            continue;
        // This return leaves m_paging unset, so the rows are not paged.
        if (isWord(i, "INTO"_L1))
            return; // SELECT ... INTO writes its rows somewhere instead of returning them
        if (isLimitClause(i))
            ownLimit = true;
        // FOR UPDATE, FOR SHARE and LOCK IN (SHARE MODE) are locking reads; only the first one
        // found is kept.
        const bool locks =
            (isWord(i, "FOR"_L1) && (isWord(i + 1, "UPDATE"_L1) || isWord(i + 1, "SHARE"_L1))) ||
            (isWord(i, "LOCK"_L1) && isWord(i + 1, "IN"_L1));
        if (locks && lockAt < 0)
            lockAt = i;
    }
    // A statement with its own LIMIT, OFFSET or FETCH is left as written; m_countable and
    // m_clauseAt are not set for it.
    if (ownLimit) {
        m_paging = Paging::OwnLimit;
        return;
    }
    m_paging = Paging::Pages;
    // A locking read is never counted, even when it calls nothing.
    m_countable = countable && lockAt < 0;
    // lockAt is at least 1 because token 0 is SELECT, so lockAt - 1 is a valid token. For "SELECT
    // * FROM t FOR UPDATE", the clause goes right after "t". Without a lock clause it goes after
    // the last token, which leaves a trailing comment after the inserted LIMIT.
    m_clauseAt = tokenEnd(lockAt >= 0 ? lockAt - 1 : m_tokens.size() - 1);
}

QString QueryStatement::pageText(qint64 offset, int pageSize) const
{
    if (!isPaged())
        return m_text;
    // rest holds whatever followed the insertion point: a lock clause, a trailing comment or
    // whitespace.
    const QStringView rest = QStringView(m_text).mid(m_clauseAt);
    QString text = m_text.left(m_clauseAt) + u" LIMIT "_s + QString::number(pageSize) +
                   u" OFFSET "_s + QString::number(offset);
    // A space is added only when rest starts with something other than a space. pageText(200, 100)
    // on "SELECT * FROM t" gives "SELECT * FROM t LIMIT 100 OFFSET 200".
    if (!rest.isEmpty() && !rest.front().isSpace())
        text += u' ';
    return text + rest;
}

QString QueryStatement::countText() const
{
    // A text without tokens yields an empty string instead of a count query.
    if (m_tokens.isEmpty())
        return QString();
    // Up to the last token: a comment at the end would hide the closing parenthesis.
    return u"SELECT COUNT(*) FROM ("_s + m_text.left(tokenEnd(m_tokens.size() - 1)) +
           u") AS _cnt_alias"_s;
}

QString QueryStatement::usedDatabase() const
{
    // Only exactly "USE name" is read: "USE db;" has three tokens and yields an empty string.
    if (m_tokens.size() != 2 || !isWord(0, "USE"_L1))
        return QString();
    const SqlToken &name = m_tokens.at(1);
    if (name.kind != SqlToken::Kind::Word && name.kind != SqlToken::Kind::QuotedName)
        return QString();
    const QStringView quoted = QStringView(m_text).mid(name.start, name.length);
    // A bare or backquoted name goes through unquoteName.
    if (!quoted.startsWith(u'"'))
        return unquoteName(quoted);
    // A name in double quotes, under ANSI_QUOTES.
    const bool closed = quoted.size() >= 2 && quoted.endsWith(u'"');
    QString unquoted = (closed ? quoted.sliced(1, quoted.size() - 2) : quoted.sliced(1)).toString();
    return unquoted.replace(u"\"\""_s, u"\""_s);
}
