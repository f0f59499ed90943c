#pragma once

#include "SqlQuoting.h"

#include <QByteArrayView>
#include <QString>

// What a script run needs to know of a statement before it sends it, read from its first words
// however far into it they stand (after blanks, comments and an executable comment's opening),
// its strings and quoted names read under the quoting of the session that will run it.
struct ScriptStatement
{
    enum class Skip {
        No,
        TuningSetting,  // a SET of max_allowed_packet, which a session cannot change
        DatabaseSwitch, // USE or CREATE DATABASE, which would leave the chosen database
        DatabaseDrop,   // DROP DATABASE, of another database or of the chosen one
    };

    Skip skip = Skip::No;
    // Sent on its own, never in a batch: its results cannot be told apart from those of the
    // statements after it (a CALL gives one per result set of its procedure; a text that holds
    // a ";", such as a chunk of several statements under another delimiter or a compound body,
    // gives one per statement the server reads in it), or the server may find nothing to run
    // in it (only executable comments, none of them surely for this server: one for a newer
    // server is an empty statement, which fails a batch).
    bool travelsAlone = false;
    // Commits the open transaction before it runs (DDL, LOCK TABLES, COMMIT, ...), so that a
    // rollback at the end no longer undoes what ran before it. When unsure, true.
    bool commitsImplicitly = true;
    // The text holds several statements (a chunk under another delimiter) or a compound body.
    bool severalStatements = false;
    // An INSERT or REPLACE that is a statement of its own: it writes rows, and nothing else.
    bool writesRows = false;
    // Holds a LOAD DATA or LOAD XML of a LOCAL file, wherever it stands (after other statements
    // of a chunk, inside an executable comment): the server asks the client for the file's
    // bytes. It travels alone.
    bool loadsLocalFile = false;
    // Nothing but executable comments, none of them surely for this server: the server may find
    // nothing to run in it. It travels alone, and nothing of the run's own goes with it.
    bool mayBeNothingToRun = false;
    // ROLLBACK of the whole transaction (not TO a savepoint): what the transaction did is undone.
    bool rollsBack = false;
    // START TRANSACTION or BEGIN: the server commits what was open before it.
    bool startsTransaction = false;
    // COMMIT, also AND CHAIN (or under completion_type CHAIN), which opens the next transaction
    // at once: what the transaction did is kept.
    bool commits = false;
    // Runs statements of its own that the run does not read: a CALL, an EXECUTE (IMMEDIATE),
    // SET STATEMENT ... FOR (which may run either), a compound block or a chunk of several
    // statements. A transaction may end inside it, committed or rolled back.
    bool runsHiddenStatements = false;
    // SAVEPOINT, ROLLBACK TO (which undoes what ran after that savepoint) and RELEASE SAVEPOINT
    // of `savepoint`, a statement of its own; the name upper-cased, as the server compares
    // savepoint names, and empty when it is quoted.
    enum class Savepoint { None, Set, RollBackTo, Release };
    Savepoint savepointAction = Savepoint::None;
    QString savepoint;
    // A SET: it may give user variables a value, and the session's sql_mode.
    bool isSet = false;
    // A SET of the session's sql_mode (SET GLOBAL and SET STATEMENT ... FOR leave it alone).
    bool setsSqlMode = false;
    // What the server reports of the sql_mode after it may not be the session's: the server puts
    // the session's mode back behind its report's flags after SET STATEMENT ... FOR and after
    // a stored procedure or a compound statement that set it (a CALL, EXECUTE, EXECUTE
    // IMMEDIATE, BEGIN NOT ATOMIC, a chunk of statements), and the text of a SET may not show
    // what it did to the mode (a form not read here, a comment this server may not run).
    bool mayMisreportMode = false;
    // Holds an executable comment that the server may not run (one for a newer server), so
    // that what its text says may not all happen.
    bool mayBeForNewerServers = false;

    static ScriptStatement classify(QByteArrayView statement, SqlQuoting quoting = {});
};
