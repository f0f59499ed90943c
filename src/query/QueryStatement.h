#pragma once

#include "SqlTextHelpers.h"

#include <QList>
#include <QString>

// How the query tab runs one statement of the user's: a page at a time, as written, and whether
// it may be run once more to count its rows. Read from the statement's tokens, so names,
// strings and comments never count as keywords; strings and names end where the session's
// quoting ends them.
class QueryStatement final
{
public:
    enum class Paging {
        None,     // not a single SELECT that returns rows: sent as written, never again
        Pages,    // a SELECT without a row limit of its own: sent a page at a time
        OwnLimit, // a SELECT with its own LIMIT, OFFSET or FETCH: sent as written
    };

    explicit QueryStatement(const QString &text = QString(), SqlQuoting quoting = {});

    const QString &text() const { return m_text; }
    SqlQuoting quoting() const { return m_quoting; }
    bool isEmpty() const { return m_tokens.isEmpty(); }
    Paging paging() const { return m_paging; }
    bool isPaged() const { return m_paging == Paging::Pages; }
    // Paged, and running it a second time inside the count cannot repeat a side effect: it
    // calls no function that may have one (stored functions included), assigns no variable,
    // takes no locks and reads no sequence.
    bool isCountable() const { return m_countable; }
    // A query alone in the text (SELECT, WITH, VALUES or TABLE, also in parentheses): a text
    // whose rows the export can read again.
    bool isQuery() const;
    // Whether `text` reads what the statement before it left in the session, which any statement
    // sent before it would change: FOUND_ROWS(), ROW_COUNT(), @@warning_count, @@error_count,
    // the status (SHOW STATUS, SESSION_STATUS, GLOBAL_STATUS: Last_query_cost and the counters),
    // SHOW WARNINGS, SHOW ERRORS, SHOW PROFILE(S) or GET DIAGNOSTICS. Judged without asking the
    // session for its sql_mode, since that read is such a statement: the text reads the previous
    // statement when it does so in any reading the session may have. `reported` is how the
    // server last reported the session's quoting; its backslash flag is reported by every
    // server, ANSI_QUOTES not, so double quotes are taken both as strings and as names.
    static bool readsPreviousStatement(const QString &text, SqlQuoting reported = {});
    // Whether the session's sql_select_limit cuts the rows of the statement as the tab sends it:
    // sent as written, and its outermost query has no LIMIT, OFFSET or FETCH of its own, which
    // `WITH … LIMIT 5` and `((SELECT … LIMIT 5))` have, and `(SELECT … LIMIT 5) UNION (…)` has
    // not. A page has its own.
    bool isCutBySelectLimit() const;

    // The text to send for one page: the paged statement with its LIMIT and OFFSET, any other
    // statement unchanged.
    QString pageText(qint64 offset, int pageSize) const;
    // The statement that counts the rows of a paged statement.
    QString countText() const;
    // The database a "USE name" statement switches to; empty for every other statement.
    QString usedDatabase() const;

private:
    void classify();
    bool readsDiagnostics() const;
    bool isShowOfDiagnostics(qsizetype index) const;
    bool isWord(qsizetype index, QLatin1StringView word) const;
    bool isSymbol(qsizetype index, char16_t symbol) const;
    bool isValue(qsizetype index) const;
    bool isLimitClause(qsizetype index) const;
    qsizetype enclosingParentheses() const;
    bool callMayHaveSideEffects(qsizetype nameIndex) const;
    qsizetype tokenEnd(qsizetype index) const;

    QString m_text;
    SqlQuoting m_quoting;
    QList<SqlToken> m_tokens;
    Paging m_paging = Paging::None;
    bool m_countable = false;
    qsizetype m_clauseAt = 0; // where the LIMIT clause goes: after the last token before a lock
};
