#pragma once

#include "SqlQuoting.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <optional>

struct ScriptStatement;

// Whether the statements of a script after one of them are read under the same quoting as
// those before it, as far as its text tells, so that they may travel in one batch with it. The
// session's quoting (its sql_mode's NO_BACKSLASH_ESCAPES and ANSI_QUOTES) is what the server
// reported last; a SET that gives the sql_mode a text of flags, or a user variable that holds
// the mode of a known quoting (as dump files save and put back the mode around each stored
// program), keeps it or changes it in a way the text shows. Anything else that may change it (an
// expression, a CALL, a chunk of statements, a comment the server may not run) leaves the
// quoting to what the server reports after it.
class QuotingForecast final
{
public:
    explicit QuotingForecast(SqlQuoting reported);

    SqlQuoting quoting() const { return m_quoting; }
    // Notes `statement` (read under quoting()), about to be sent after the statements noted
    // before: false when the statements after it may be read otherwise, so that they must wait
    // until the server has run it and reported().
    bool keepsQuoting(QByteArrayView statement, const ScriptStatement &traits);
    // What the server reported after the statements sent so far.
    void reported(SqlQuoting quoting);
    // A statement noted failed, or may not have run: what it would have given its variables
    // is unknown.
    void statementsFailed() { m_savedModes.clear(); }

    // The quoting a session has after its sql_mode was set to a text of flags (combination
    // modes such as ANSI stand for the flags they set); none when the text is not one.
    static std::optional<SqlQuoting> quotingOfModeText(QByteArrayView modes);

private:
    bool keepsQuotingOfSet(QByteArrayView statement, const ScriptStatement &traits);
    // Forgets the variables `statement` names: it may give them another value.
    void forgetNamed(QByteArrayView statement);

    SqlQuoting m_quoting;
    // User variables that hold the sql_mode of a session of a known quoting, by their names in
    // lower case.
    QHash<QByteArray, SqlQuoting> m_savedModes;
};
