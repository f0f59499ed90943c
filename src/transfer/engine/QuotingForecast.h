#pragma once

#include "SqlQuoting.h"

#include <QByteArrayView>
#include <QStringView>

#include <optional>

struct ScriptStatement;

// How a script's statements are read: the session's quoting (its sql_mode's NO_BACKSLASH_ESCAPES
// and ANSI_QUOTES, and its client character set) as the server reports it with each result, and
// whether the statements after one of them are read under the same quoting as those before it,
// as far as its text tells, so that they may travel in one batch with it. Only a SET that gives
// the sql_mode a text of flags, or the client character set a name, shows in its text what the
// quoting becomes. Anything else that may change it leaves the quoting to what the server
// reports after it: a user variable (whatever the file saved in it, a trigger or a stored
// function may have given it another value since), an expression, a CALL, a chunk of statements,
// a comment the server may not run.
//
// The server's report of the sql_mode is its status flags, which only a SET of the mode keeps
// right: where the server puts the session's mode back behind them (after SET STATEMENT ... FOR,
// a stored procedure or a compound statement that set it), or a trigger or a stored function
// changed them for the statement that ran it, they stay wrong until the next SET of the mode.
// After such a statement, and after one whose flags change without a SET, the mode is read from
// the session itself; while the flags are known to be wrong, the mode read is kept, and only a
// SET of the mode (whose flags are right) or another such statement changes it.
class QuotingForecast final
{
public:
    explicit QuotingForecast(SqlQuoting reported);

    SqlQuoting quoting() const { return m_quoting; }
    // Whether the statements after `statement` (read under quoting()) are read as those before
    // it: false when they may be read otherwise, so that they must wait until the server has run
    // it and reported().
    bool keepsQuoting(QByteArrayView statement, const ScriptStatement &traits) const;
    // What the server reported with the result of a statement of the file (`traits`) or, with
    // none, with that of a SET of the sql_mode of the run's own.
    void reported(const ScriptStatement *traits, SqlQuoting quoting);
    // A statement of the file failed: what it did before it failed is unknown.
    void failed(const ScriptStatement &traits);

    // Whether the session's sql_mode must be read (sessionModeQuery()) and handed to
    // sessionMode() before the next statement is read: what the server reported of it may not be
    // the session's.
    bool needsSessionMode() const { return m_needsSessionMode; }
    void sessionMode(QStringView sqlMode);
    static QString sessionModeQuery();

    // The quoting a session has after its sql_mode was set to a text of flags (combination
    // modes such as ANSI stand for the flags they set); none when the text is not one. The
    // character set is left at its default.
    static std::optional<SqlQuoting> quotingOfModeText(QByteArrayView modes);

private:
    bool keepsQuotingOfSet(QByteArrayView statement, const ScriptStatement &traits) const;

    SqlQuoting m_quoting;
    SqlQuoting m_reported;      // the flags of the server's last report
    bool m_flagsTrusted = true; // the server's flags are the session's sql_mode
    bool m_needsSessionMode = false;
};
