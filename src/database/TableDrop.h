#pragma once

#include "BridgeLookup.h"
#include "DropTableDialog.h"

#include <QList>
#include <QString>

#include <functional>

class BridgeSession;
class DatabaseBridge;
class QWidget;

// Dropping tables of one database after the user confirmed it in a DropTableDialog.
//
// The foreign-key choice and the drops run as one unit on the connection's bridge
// (DatabaseBridge::runExclusive), so no other tab's statement comes between "SET
// FOREIGN_KEY_CHECKS = 0", the drops and "SET FOREIGN_KEY_CHECKS = 1", and every DROP names
// its table with its database, both escaped. The dialogs return at once after the user confirmed
// and the drops run on; the several-table form shows a progress dialog with Abort once they take
// a while. The connection's bridge is looked up once the user has confirmed, and the outcome is
// shown while the window lives.
namespace TableDrop {

// The statement before the first DROP and the one after the last; empty for none.
QString foreignKeyStatementBefore(DropTableDialog::ForeignKeyChecks mode);
QString foreignKeyStatementAfter(DropTableDialog::ForeignKeyChecks mode);

// What a run of drops did.
struct [[nodiscard]] Result
{
    int attempted = 0;
    QList<QString> dropped;
    QList<QString> failed;
    QString error; // of the last table that failed

    bool ok() const { return failed.isEmpty(); }
};

// Runs once the user has confirmed, before anything is sent: false calls the drop off, with
// nothing run and `Done` not called.
using MayDrop = std::function<bool()>;
// Runs once the drops are over, with the tables that were dropped.
using Done = std::function<void(const QList<QString> &dropped)>;

// The unit itself, inside runExclusive: the foreign-key statement, "DROP TABLE `db`.`t`" for
// each table in order while `beforeTable(index)` returns true (Abort makes it false), and the
// restoring statement, also after failures and Abort.
Result dropTables(BridgeSession &session, const QString &database, const QList<QString> &tables,
                  DropTableDialog::ForeignKeyChecks mode,
                  const std::function<bool(int index)> &beforeTable = {});

// The list form: nothing for an empty list, the single form for one table, else the dialog for
// several tables, the drops with progress and Abort, a warning naming the last error when a
// table could not be dropped, and then `done` (also after Abort and failures) when the dialog
// was accepted and `mayDrop` (when given) agreed.
void showDropTableDialog(QWidget *window, const QString &database, const QList<QString> &tables,
                         const BridgeLookup &bridge, const MayDrop &mayDrop, const Done &done);

// The single form: the dialog for one table; after the DROP, "Failed to drop table: " with the
// server's text, or `done` when it succeeded.
void showDropTableDialog(QWidget *window, const QString &database, const QString &table,
                         const BridgeLookup &bridge, const MayDrop &mayDrop, const Done &done);

} // namespace TableDrop
