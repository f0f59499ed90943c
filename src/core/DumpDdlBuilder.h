#pragma once

#include <QString>

class DatabaseBridge;

// The statement that recreates one table in a dump.
struct [[nodiscard]] CreateTableDdl
{
    QString statement; // CREATE TABLE ... without a terminating semicolon; empty on failure
    QString error;     // why there is no statement; empty on success
    // Set when the statement was rebuilt from information_schema: names the table and what
    // the rebuilt statement leaves out, for the dump's log.
    QString warning;
    // Set when the name is a view's: there is no CREATE TABLE statement then, only the error.
    // Dumps write views as views, through their own statement.
    bool isView = false;

    bool isValid() const { return error.isEmpty(); }
};

// The server's own SHOW CREATE TABLE text. Only when the server gives no text is the statement
// rebuilt with buildCreateTableFromSchema, and the result then carries a warning. A view gives
// no statement: an error, and isView. Runs its queries blocking on the caller's thread.
CreateTableDdl resolveCreateTableDdl(DatabaseBridge *bridge, const QString &database,
                                     const QString &table);

// A CREATE TABLE statement for `table` (without its database) built from information_schema:
// columns with their types, character sets, defaults, generation expressions and comments,
// the indexes, and the engine, auto-increment, charset and row format options. Foreign keys,
// CHECK constraints, the table comment and partitioning are left out, as the warning says.
CreateTableDdl buildCreateTableFromSchema(DatabaseBridge *bridge, const QString &database,
                                          const QString &table);
