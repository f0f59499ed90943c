#pragma once

#include "BridgeSession.h"
#include "ProgramSqlMode.h"

#include <type_traits>

// Runs `read` on a held connection (see DatabaseBridge::runExclusive) under the program's
// sql_mode, for what the designer reads as SQL text to show or to send again: defaults,
// generation expressions, checks, types, the CREATE statement. The server writes them for the
// mode they are read in (names in double quotes under ANSI_QUOTES, mariadb_schema.date under
// ORACLE, no table options under NO_TABLE_OPTIONS), while the designer's statements always run
// under the program's mode. `read` returns a result with an `error` field, which a failed switch
// of the mode fills instead. The session's own mode comes back as the scope ends; a read has
// nothing to say when that fails, which happens only with the connection gone.
template <typename Read>
auto readInProgramMode(BridgeSession &session, Read read)
    -> std::invoke_result_t<Read, BridgeSession &>
{
    ProgramSqlMode mode(session);
    if (const StatusResult entered = mode.enter(); !entered.ok()) {
        std::invoke_result_t<Read, BridgeSession &> failed;
        failed.error = entered.error;
        return failed;
    }
    return read(session);
}
