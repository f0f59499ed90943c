#pragma once

#include "SaveWarnings.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <utility>

class BridgeSession;
class DatabaseBridge;
class SaveStop;

// One statement of a save, with a `?` for every value. An invalid QVariant is sent as NULL;
// every other value, the empty string included, as itself.
struct BoundSqlStatement
{
    QString sql;
    QList<QVariant> values;
    // The grid row (0-based model row) the statement writes, for messages.
    int gridRow = -1;
    // An UPDATE or DELETE keyed by the primary key: matching no row means another session
    // changed or deleted the row since it was loaded, and the whole save fails.
    bool mustMatchRow = false;
    // The row's key once the statement has run, to name the row where the grid may show it
    // elsewhere after the save: key column and value, in key order (an UPDATE's edited key
    // values as sent). An invalid value stands for the number the server gives a new row (an
    // AUTO_INCREMENT column sent NULL). Empty for a new row whose key column is left to its
    // default.
    QList<std::pair<QString, QVariant>> rowKey{};
    // rowKey holds a value as the user gave it (an UPDATE's edited key column, a new row's key),
    // which a lax server may store as another.
    bool keySent = false;
};

// What a save sends, in order: all UPDATEs, then all INSERTs (or the DELETEs of a deletion).
struct TableSavePlan
{
    QList<BoundSqlStatement> statements;
    bool hasInserts = false;
    bool isDeletion = false; // DELETEs: what a stop says names the deletion
    QString database;        // the table the statements write
    QString table;
};

struct [[nodiscard]] SaveChangesResult
{
    bool success = false; // the whole transaction was committed
    bool hadInserts = false;
    bool stopped = false; // the user stopped it before it was committed: nothing was saved
    // Why nothing (or, after a failed COMMIT, maybe nothing) was saved; empty on success.
    QString error;
    // After a committed save, the updated rows as the server holds them, read again: model row
    // -> the row's values in the grid's column order (SavedRowsRead). A row not read is missing.
    QMap<int, QList<QVariant>> storedRows;
    // What the server warned of while the statements ran (a lax server stores a value that does
    // not fit as another, and says so only there): all of them counted, the first few read, each
    // with its grid row and that row's name by its key (SaveWarning::rowName).
    qint64 warningCount = 0;
    QList<SaveWarning> warnings;

    bool ok() const { return success; }
};

// Pending edits of loaded rows as model row -> (column -> new value), and inserted rows as
// model row -> (column -> value).
using RowValues = QMap<int, QMap<int, QVariant>>;

// UPDATE `db`.`table` SET `c` = ?, ... WHERE `key` = ? AND ... per edited row, keyed by the
// key values as loaded (`keyValuesByRow`: model row -> one value per key column), then INSERT
// INTO `db`.`table` (`c`, ...) VALUES (?, ...) per inserted row holding a value; an untouched
// auto-increment column is sent as NULL so that the server numbers the row. Rows without a
// SET item, or whose key values do not match the key, and inserted rows with no column give
// no statement.
TableSavePlan buildTableSavePlan(const QString &database, const QString &table,
                                 const QList<QString> &primaryKeyColumns,
                                 const QList<QString> &columnNames,
                                 const QList<QString> &autoIncrementColumns,
                                 const RowValues &updatesByRow,
                                 const QMap<int, QList<QVariant>> &keyValuesByRow,
                                 const RowValues &insertedRows, int columnCount);

// DELETE FROM `db`.`table` WHERE `key` = ? AND ... per row of `keyValuesByRow`, in the map's
// descending row order: a deletion (isDeletion).
TableSavePlan buildTableDeletePlan(const QString &database, const QString &table,
                                   const QList<QString> &primaryKeyColumns,
                                   const QMap<int, QList<QVariant>> &keyValuesByRow);

// Runs the plan as one transaction on the connection the session holds: no other statement
// can come between its statements. The first failing statement, or an UPDATE or DELETE that
// matches no row, ends it with a rollback; a lost connection is never retried inside it.
// A statement that leaves warnings is followed by SHOW WARNINGS while what has been read leaves
// room (readSaveWarnings), and by SELECT LAST_INSERT_ID() when a warning read is about a new row
// the server numbered; before the commit, the rows that such warnings are about and whose key
// was sent as the user gave it are read back (readStoredKeys), so that a warning names the key
// the server stored. A save without warnings sends nothing more.
// With `stop`, the user may stop it until its COMMIT is sent (SaveStop): the UPDATE, INSERT or
// DELETE that waits (for a row or table lock) is killed on the server, no other follows, and it
// is rolled back.
SaveChangesResult executeTableSavePlan(BridgeSession &session, const TableSavePlan &plan,
                                       SaveStop *stop = nullptr);
SaveChangesResult executeTableSavePlan(DatabaseBridge *bridge, const TableSavePlan &plan);
