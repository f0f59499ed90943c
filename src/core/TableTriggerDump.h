#pragma once

#include "BridgeResults.h"

#include <QString>

class DatabaseBridge;
class QTextStream;

// A trigger's CREATE statement as the server keeps it, which names the databases its author
// wrote, without the database of the trigger's name and of its table's: run, it makes the
// trigger in the current database.
QString triggerStatementInCurrentDatabase(const QString &statement);

// Writes the triggers of `table` for a dump, each as the server's own CREATE TRIGGER statement
// between DELIMITER lines (a trigger's body holds semicolons of its own), made under the
// sql_mode the trigger keeps, and in the database the dump is replayed in, in the order they
// fire: by event, timing and their order among their siblings. Meant for after the table's
// rows, so that a restore does not fire them on the rows it inserts. `lineEnd` ends the
// DELIMITER lines and each statement. Runs its queries blocking on the caller's thread.
StatusResult writeTableTriggers(DatabaseBridge &server, const QString &database,
                                const QString &table, QTextStream &out,
                                const QString &lineEnd = QStringLiteral("\r\n"));
