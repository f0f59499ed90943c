#pragma once

#include "BridgeResults.h"
#include "SessionSettings.h"

#include <QList>
#include <QString>

class BridgeSession;
class DatabaseBridge;

// What of a query tab's session decides the rows its text gives, carried to the connection of
// the export so that the text reads there as it did in the tab: the sql_mode (how quotes, "||"
// and '' read, among others), the time zone (how TIMESTAMPs show), the other settings the
// session holds apart from the server's (the names of days and months, the digits of a
// division, the length of a GROUP_CONCAT, ...) and the user variables the text names, with
// their values and types.
struct QuerySessionState
{
    // A user variable as SET takes it: the variable as the text spells it (@d, @'a b', @`x`),
    // read in the session's sql_mode, and a literal that gives it the same value and type in
    // any sql_mode.
    struct Variable
    {
        QString spelling;
        QString literal;
    };

    QString sqlMode;
    QString timeZone;
    QList<SessionSetting> settings; // in the order they are set
    QList<Variable> variables;
};

struct [[nodiscard]] QuerySessionStateResult : ResultError
{
    QuerySessionState state;
};

// Reads what `query` depends on in the session that holds the tab's connection, in `database` as
// the tab runs its text (where the session is when empty). Fails, with a text ready to be shown,
// when the text names a temporary table of the session, wherever it names it: another
// connection cannot see it, and would read a table of the same name instead, where there is
// one. Fails too when the session's settings cannot be read, or one of their values cannot be
// written as SQL.
QuerySessionStateResult readQuerySessionState(BridgeSession &session, const QString &database,
                                              const QString &query);

// Gives the session of `server` that state: its sql_mode and time zone first, so that what
// follows reads as it did in the tab, then the other settings, then the variables. Fails,
// naming it, at the first setting the server refuses.
StatusResult applyQuerySessionState(DatabaseBridge &server, const QuerySessionState &state);
