#pragma once

#include "BridgeResults.h"

#include <QList>
#include <QString>

class BridgeSession;
class DatabaseBridge;

// A system variable of a session as SET takes it: its name, in lower case, and a literal that
// gives it the session's value, with its type (a number or a text) and NULL kept, read the same
// in every sql_mode.
struct SessionSetting
{
    QString name;
    QString literal;
};

struct [[nodiscard]] SessionSettingsResult : ResultError
{
    QList<SessionSetting> settings;
};

// Where the system variables of a session are listed: MariaDB's
// information_schema.SYSTEM_VARIABLES, which gives each variable's type, scope and whether it can
// be set; or SHOW SESSION VARIABLES beside SHOW GLOBAL VARIABLES, which every server has, and
// where a value that reads as a number is taken for one.
enum class SessionSettingsListing { SystemVariables, ShowVariables };

// The settings that `session` holds apart from the server's global values, sorted by name: the
// variables that have both a session and a global value and can be set, whose values in the
// session differ from the global ones. Left out are sql_mode and time_zone, which the caller
// takes itself, and what belongs to the session's own connection rather than to how a query
// reads (see the source). Fails with the server's error when the listing cannot be read, and
// when a value cannot be written as a literal.
SessionSettingsResult readChangedSessionSettings(BridgeSession &session,
                                                 SessionSettingsListing listing);

// The values of `session` that change a query's result but that readChangedSessionSettings
// leaves out, because they have no global value to differ from or go only with some statements:
// - timestamp, while the session's clock is set (NOW() and its kin give that time);
// - last_insert_id (LAST_INSERT_ID()) and insert_id, when they are set;
// - sql_select_limit, when `rowLimit`: the statement goes as written, and the limit cuts it;
//   otherwise no limit at all, since the export may read the statement inside a query of its
//   own, which a limit of the server's (or of the export's connection) would cut.
// Not the random seeds: read now, they are where the session's last RAND() left them, not where
// the tab's statement started from (RandomSeeds). Fails with the server's error.
SessionSettingsResult readResultSettings(BridgeSession &session, bool rowLimit);

// Sets `setting` in the session of `server`. Fails, naming the setting, when the server
// refuses it.
StatusResult applySessionSetting(DatabaseBridge &server, const SessionSetting &setting);
