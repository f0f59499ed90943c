#pragma once

#include "BridgeResults.h"

#include <QString>
#include <QStringView>

#include <optional>

class BridgeSession;
class DatabaseBridge;

// The sql_mode the program's own statements run under. A server's mode may change how a text is
// read (ANSI_QUOTES makes "..." a name, NO_BACKSLASH_ESCAPES a backslash an ordinary character,
// PIPES_AS_CONCAT, IGNORE_SPACE, EMPTY_STRING_IS_NULL makes '' a NULL, ORACLE's DATE is a
// DATETIME, ...) and what SHOW CREATE writes back (NO_TABLE_OPTIONS and its kin leave options
// out). The statements the program builds, and the definitions it reads from the server to write
// into a file or send again, mean exactly what the program means only without those flags. The
// rest of the mode stays, the server's strictness above all: a value that does not fit still
// fails a statement instead of being cut.
//
// The user's own text (a query tab, a script file, a value typed in the grid) keeps the
// session's mode, as the mariadb client does.
class ProgramSqlMode final
{
public:
    // `sessionMode` (the value of @@sql_mode, combination modes spelt out) without those flags.
    static QString from(QStringView sessionMode);

    // Whether rows the work inserts keep a 0 in an AUTO_INCREMENT column (NO_AUTO_VALUE_ON_ZERO),
    // as a copy of rows must, or get the next value there, as the server's mode has it.
    enum class ZeroAutoValues { AsServer, Kept };

    // For a connection the program opened for its own work, a job's: switches it to the
    // program's mode for good (the mode dies with the connection), with SHOW CREATE quoting
    // every name.
    [[nodiscard]] static StatusResult use(DatabaseBridge &jobConnection,
                                          ZeroAutoValues zeroAutoValues = ZeroAutoValues::AsServer);

    // For a unit of work on a connection the user shares (inside runExclusive): enter() switches
    // the session to the program's mode, leave() puts the session's own mode back. A scope left
    // without leave(), by an early return, puts it back as it goes.
    //
    //     ProgramSqlMode mode(session);
    //     if (const StatusResult entered = mode.enter(); !entered.ok())
    //         return entered;
    //     ... the program's statements ...
    //     const StatusResult left = mode.leave(); // also after a failed statement
    explicit ProgramSqlMode(BridgeSession &session);
    ProgramSqlMode(const ProgramSqlMode &) = delete;
    ProgramSqlMode &operator=(const ProgramSqlMode &) = delete;
    ~ProgramSqlMode();

    [[nodiscard]] StatusResult enter();
    // The error says in words that the connection kept the program's mode.
    [[nodiscard]] StatusResult leave();

private:
    BridgeSession &m_session;
    std::optional<QString> m_sessionMode; // set while the session is switched
};
