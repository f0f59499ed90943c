#pragma once

#include "SqlQuoting.h"

#include <QByteArrayView>

#include <optional>

struct ScriptStatement;

// Whether the statements of a script after one of them are read under the same quoting as
// those before it, as far as its text tells, so that they may travel in one batch with it. The
// session's quoting (its sql_mode's NO_BACKSLASH_ESCAPES and ANSI_QUOTES, and its client
// character set) is what the server reported last; only a SET that gives the sql_mode a text of
// flags, or the client character set a name, shows in its text what the quoting becomes.
// Anything else that may change it leaves the quoting to what the server reports after it: a
// user variable (whatever the file saved in it, a trigger or a stored function may have given
// it another value since), an expression, a CALL, a chunk of statements, a comment the server
// may not run.
class QuotingForecast final
{
public:
    explicit QuotingForecast(SqlQuoting reported);

    SqlQuoting quoting() const { return m_quoting; }
    // Whether the statements after `statement` (read under quoting()) are read as those before
    // it: false when they may be read otherwise, so that they must wait until the server has run
    // it and reported().
    bool keepsQuoting(QByteArrayView statement, const ScriptStatement &traits) const;
    // What the server reported after the statements sent so far.
    void reported(SqlQuoting quoting) { m_quoting = quoting; }

    // The quoting a session has after its sql_mode was set to a text of flags (combination
    // modes such as ANSI stand for the flags they set); none when the text is not one. The
    // character set is left at its default.
    static std::optional<SqlQuoting> quotingOfModeText(QByteArrayView modes);

private:
    bool keepsQuotingOfSet(QByteArrayView statement, const ScriptStatement &traits) const;

    SqlQuoting m_quoting;
};
