#pragma once

#include "ConnectionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

class BridgeSession;
class DatabaseBridge;

// The statements behind the table actions. The server work takes the connection held as one
// unit (DatabaseBridge::runExclusive); every name is escaped, whatever it holds.

QString createTableStatement(const QString &db, const QString &table);

// The names a copy of `source` may get, in the order they are tried: source_copy, then
// source_copy2 up to source_copy99.
QStringList duplicateNameCandidates(const QString &source);

// The first `max` names joined by ", ", with ", ..." when there are more; "" for none.
QString formatTableNamesForConfirm(const QStringList &names, int max);

// One table an action could not act on, and why.
struct TableFailure
{
    QString table;
    QString error;
};

// The reason `table` cannot be copied as a table when it is a view; "" for a table. A failed
// look-up reads as a table: the statements that follow then report the server's error.
QString viewRefusal(BridgeSession &session, const QString &db, const QString &table);

// Truncates each table in turn; the ones that failed, with the server's error.
QList<TableFailure> truncateTables(BridgeSession &session, const QString &db,
                                   const QStringList &tables);

// Copying one table within its database: the structure (CREATE TABLE ... LIKE), then with
// `withData` its rows, through an explicit list of the columns that are not generated.
struct [[nodiscard]] TableCopyResult
{
    QString copyName;    // the name the copy got; "" when no copy was made
    QString error;       // why no copy was made
    QString dataError;   // the copy stands, but its rows could not be copied
    bool isView = false; // the source is a view: error says so, nothing was tried
};

// The copy as `copyName`.
TableCopyResult duplicateTable(BridgeSession &session, const QString &db, const QString &source,
                               const QString &copyName, bool withData);
// The copy under the first of duplicateNameCandidates(source) that can be created; when none
// can, error holds the last failure.
TableCopyResult duplicateTableUnderFreeName(BridgeSession &session, const QString &db,
                                            const QString &source, bool withData);

// The tables a cleanup left behind, and why the first of them could not be dropped.
struct [[nodiscard]] TableCleanupResult
{
    QList<QString> remaining;
    QString error;

    bool ok() const { return remaining.isEmpty(); }
};

// Drops tables a job made before it failed or was cancelled, so that nothing half done looks
// complete: each in turn on `server`.
TableCleanupResult dropTables(DatabaseBridge &server, const QString &db,
                              const QList<QString> &tables);
// The same over a connection of its own: a cancelled job's connection refuses statements and a
// lost one stays lost. Foreign-key checks are off, and the wait for a table another session
// holds is bounded, so that the cleanup never hangs.
TableCleanupResult dropTablesOnOwnConnection(const ConnectionInfo &profile, const QString &db,
                                             const QList<QString> &tables);
