#pragma once

#include "BridgeResults.h"
#include "RandomSeeds.h"
#include "SessionSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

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
    // Where RAND() went on from when the tab sent the query; every statement that calls RAND()
    // moves them on, so they are set right before the rows are read (applyRandomSeeds).
    RandomSeeds randomSeeds;
};

struct [[nodiscard]] QuerySessionStateResult : ResultError
{
    QuerySessionState state;
};

// The query tab whose result is exported, as it ran the query.
struct QueryTabRun
{
    // The session of the tab's runs on its connection (BridgeSession::sessionNumber), on which
    // its result relied; 0 when the tab holds none there.
    quint64 session = 0;
    // The tab sent the statement as written, so the session's sql_select_limit cut its rows; a
    // page of the tab, or a LIMIT of the statement's own, goes beyond it.
    bool sessionRowLimit = false;
    // The seeds of RAND() right before the tab sent the statement, read in the same unit; the
    // session's own are of no use later, since every RAND() since (the tab's count, another
    // tab's statement) has moved them on. Unknown: none go along.
    RandomSeeds seeds = {};
};

// Begins a read of the tab's session in a unit of work on the tab's connection. Fails, with a
// text ready to be shown, unless the connection holds the session of the tab's runs now; then
// keeps the rest of the unit to that session (BridgeSession::keepToSession), so that nothing is
// read from another that the connection opens meanwhile.
StatusResult enterTabSession(BridgeSession &session, const QueryTabRun &tab);
// Whether the tab's session ended in a unit begun so: a statement found it lost, and the
// connection was opened again as another session.
bool tabSessionHasEnded(BridgeSession &session, const QueryTabRun &tab);
// What an export says when the tab's session has ended.
QString tabSessionEndedText();

// Reads what `query` depends on in the tab's session, which holds the tab's connection, in
// `database` as the tab runs its text (where the session is when empty). Fails, with a text ready
// to be shown, when the connection holds another session than the tab's (enterTabSession), and
// when the text names a temporary table of the session, wherever it names it: another connection
// cannot see it, and would read a table of the same name instead, where there is one. Fails too
// when the session's settings cannot be read, or one of their values cannot be written as SQL.
QuerySessionStateResult readQuerySessionState(BridgeSession &session, const QString &database,
                                              const QString &query, const QueryTabRun &tab);

// Gives the session of `server` that state: its sql_mode and time zone first, so that what
// follows reads as it did in the tab, then the other settings, then the variables. Fails,
// naming it, at the first setting the server refuses. The random seeds are not among them.
StatusResult applyQuerySessionState(DatabaseBridge &server, const QuerySessionState &state);
// The warnings of an export of `query` read with `state`, one log line each: a query that reads
// what the statement before it left (the tab read nothing before it) gets the export's own
// connection's values of it; a query that calls RAND() without the seeds the tab's statement
// started from draws its values again. None when the file holds what the grid shows.
QStringList tabSessionWarnings(const QuerySessionState &state, const QString &query);
// Sets the state's random seeds in the session of `server`, when they are known: the statement
// sent next starts from them. Fails, naming the setting, when the server refuses it.
StatusResult applyRandomSeeds(DatabaseBridge &server, const QuerySessionState &state);
