#include "TableSavePlan.h"

#include "CellValueText.h"
#include "StoredKeys.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "SaveStop.h"
#include "SqlTextHelpers.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

const QString kRolledBack = QStringLiteral("No change was made: the transaction was rolled back.");
const QString kNothingStarted = QStringLiteral("No change was made.");
const QString kSaveStopped = QStringLiteral("The save was stopped before it was done.");
const QString kDeletionStopped = QStringLiteral("The deletion was stopped before it was done.");
const QString kCommitFailed =
    QStringLiteral("The commit failed, so the changes may not have reached the table: refresh it "
                   "to see what it holds.");

QString quotedTable(const QString &database, const QString &table)
{
    return quoteName(database) + QLatin1Char('.') + quoteName(table);
}

// "`a` = ? AND `b` = ?" over the key columns.
QString keyCondition(const QList<QString> &primaryKeyColumns)
{
    QStringList items;
    for (const QString &column : primaryKeyColumns)
        items.append(quoteName(column) + QStringLiteral(" = ?"));
    return items.join(QStringLiteral(" AND "));
}

QString rowPrefix(const BoundSqlStatement &statement)
{
    return statement.gridRow >= 0 ? QStringLiteral("Row %1: ").arg(statement.gridRow + 1)
                                  : QString();
}

QString withNote(const QString &error, const QString &note)
{
    return error + QStringLiteral("\n\n") + note;
}

// A key value as a message shows it: as the grid writes it, in quotes unless it is a number
// or bytes (0x...), and shortened when long.
QString keyValueText(const QVariant &value)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    constexpr qsizetype kShown = 40;
    QString text = cellEditText(value);
    if (text.size() > kShown)
        text = text.left(kShown) + QStringLiteral("...");
    if (isBinaryCellValue(value) || number.match(text).hasMatch())
        return text;
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The key's columns and values as a message shows them: "id = 4", "a = 1 and b = 'x'".
QString keyItems(const RowKey &key)
{
    QStringList items;
    for (const auto &[column, value] : key)
        items.append(column + QStringLiteral(" = ") + keyValueText(value));
    return items.join(QStringLiteral(" and "));
}

// The key of the row a statement wrote, with the number the server gave a new row; empty when
// that number cannot be read.
RowKey numberedKey(BridgeSession &session, RowKey key)
{
    for (auto &[column, value] : key) {
        if (value.isValid())
            continue;
        const ScalarResult numbered = session.scalar(QStringLiteral("SELECT LAST_INSERT_ID()"));
        if (!numbered.ok())
            return {};
        value = numbered.value;
    }
    return key;
}

// "row with id = 4", "row with a = 1 and b = 'x'": the row by its key, which the grid shows
// wherever the page read after the save places it. A new row whose key the server gave from a
// column's default cannot be named so. A key sent as the user gave it goes to `sentKeys`, to be
// named by the key the server stored (nameByStoredKeys); until then it is named as sent.
QString rowNamed(BridgeSession &session, const BoundSqlStatement &statement,
                 QMap<int, RowKey> &sentKeys)
{
    const RowKey key = numberedKey(session, statement.rowKey);
    if (key.isEmpty())
        return QStringLiteral("a new row");
    if (!statement.keySent)
        return QStringLiteral("row with ") + keyItems(key);
    sentKeys.insert(statement.gridRow, key);
    return QStringLiteral("row sent as ") + keyItems(key);
}

// Counts the warnings a statement left and reads the first few, which only the session's next
// statement would clear; should the list not come, they are still counted. Those read are named
// by the statement's row, its key too.
void noteWarnings(BridgeSession &session, const BoundSqlStatement &statement, qint64 count,
                  SaveChangesResult &result, QMap<int, RowKey> &sentKeys)
{
    result.warningCount += count;
    readSaveWarnings(session, statement.gridRow, 1, result.warnings);
    QString name;
    for (SaveWarning &warning : result.warnings) {
        if (warning.row != statement.gridRow || !warning.rowName.isEmpty())
            continue;
        if (name.isEmpty())
            name = rowNamed(session, statement, sentKeys);
        warning.rowName = name;
    }
}

// Names the rows of `sentKeys` that warnings kept are about by the keys the server stored, read
// back: a row not read back keeps the name of the key as sent.
void nameByStoredKeys(BridgeSession &session, const TableSavePlan &plan,
                      const QMap<int, RowKey> &sentKeys, QList<SaveWarning> &warnings)
{
    QMap<int, RowKey> named;
    for (const SaveWarning &warning : std::as_const(warnings)) {
        if (const auto sent = sentKeys.constFind(int(warning.row)); sent != sentKeys.constEnd())
            named.insert(sent.key(), sent.value());
    }
    const QMap<int, QList<QVariant>> stored =
        readStoredKeys(session, plan.database, plan.table, named);
    for (SaveWarning &warning : warnings) {
        const auto found = stored.constFind(int(warning.row));
        if (found == stored.constEnd())
            continue;
        RowKey key = sentKeys.value(found.key());
        for (qsizetype i = 0; i < key.size(); ++i)
            key[i].second = found->value(i);
        warning.rowName = QStringLiteral("row with ") + keyItems(key);
    }
}

// The key of the row an UPDATE writes once it has run: the loaded key, with the key columns
// edited in the row as sent.
QList<std::pair<QString, QVariant>> updatedKey(const QList<QString> &primaryKeyColumns,
                                               const QList<QString> &columnNames,
                                               const QMap<int, QVariant> &edits,
                                               const QList<QVariant> &loadedKey)
{
    QList<std::pair<QString, QVariant>> key;
    for (qsizetype i = 0; i < primaryKeyColumns.size(); ++i) {
        const auto edited = edits.constFind(int(columnNames.indexOf(primaryKeyColumns[i])));
        key.append({primaryKeyColumns[i],
                    edited != edits.constEnd() ? edited.value() : loadedKey.value(i)});
    }
    return key;
}

// The key of the row an INSERT adds: the values sent, an invalid one for a column the server
// numbers; empty when a key column takes its default.
QList<std::pair<QString, QVariant>> insertedKey(const QList<QString> &primaryKeyColumns,
                                                const QList<QString> &columnNames,
                                                const QList<QString> &autoIncrementColumns,
                                                const QMap<int, QVariant> &values)
{
    QList<std::pair<QString, QVariant>> key;
    for (const QString &column : primaryKeyColumns) {
        const auto value = values.constFind(int(columnNames.indexOf(column)));
        if (value != values.constEnd() && value->isValid())
            key.append({column, value.value()});
        else if (autoIncrementColumns.contains(column))
            key.append({column, QVariant()});
        else
            return {};
    }
    return key;
}

// Whether a row's values (column -> value) give a key column a value of the user's.
bool givesKeyValue(const QList<QString> &primaryKeyColumns, const QList<QString> &columnNames,
                   const QMap<int, QVariant> &values)
{
    return std::any_of(primaryKeyColumns.cbegin(), primaryKeyColumns.cend(),
                       [&](const QString &column) {
                           const auto value = values.constFind(int(columnNames.indexOf(column)));
                           return value != values.constEnd() && value->isValid();
                       });
}

} // namespace

TableSavePlan buildTableSavePlan(const QString &database, const QString &table,
                                 const QList<QString> &primaryKeyColumns,
                                 const QList<QString> &columnNames,
                                 const QList<QString> &autoIncrementColumns,
                                 const RowValues &updatesByRow,
                                 const QMap<int, QList<QVariant>> &keyValuesByRow,
                                 const RowValues &insertedRows, int columnCount)
{
    TableSavePlan plan;
    plan.database = database;
    plan.table = table;
    const QString target = quotedTable(database, table);
    const QString where = keyCondition(primaryKeyColumns);
    for (auto row = updatesByRow.constBegin(); row != updatesByRow.constEnd(); ++row) {
        BoundSqlStatement statement;
        QStringList setItems;
        for (auto cell = row->constBegin(); cell != row->constEnd(); ++cell) {
            if (cell.key() < 0 || cell.key() >= columnNames.size())
                continue;
            setItems.append(quoteName(columnNames[cell.key()]) + QStringLiteral(" = ?"));
            statement.values.append(cell.value());
        }
        const QList<QVariant> keys = keyValuesByRow.value(row.key());
        if (setItems.isEmpty() || primaryKeyColumns.isEmpty() ||
            keys.size() != primaryKeyColumns.size())
            continue;
        statement.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(target, setItems.join(QStringLiteral(", ")), where);
        statement.values.append(keys);
        statement.gridRow = row.key();
        statement.mustMatchRow = true;
        statement.rowKey = updatedKey(primaryKeyColumns, columnNames, row.value(), keys);
        statement.keySent = givesKeyValue(primaryKeyColumns, columnNames, row.value());
        plan.statements.append(statement);
    }
    for (auto row = insertedRows.constBegin(); row != insertedRows.constEnd(); ++row) {
        BoundSqlStatement statement;
        QStringList columns;
        QStringList marks;
        for (int column = 0; column < columnCount && column < columnNames.size(); ++column) {
            const QString &name = columnNames[column];
            const auto value = row->constFind(column);
            if (value != row->constEnd())
                statement.values.append(*value);
            else if (autoIncrementColumns.contains(name))
                statement.values.append(QVariant()); // the server numbers the row
            else
                continue; // the column's default applies
            columns.append(quoteName(name));
            marks.append(QStringLiteral("?"));
        }
        if (columns.isEmpty())
            continue;
        statement.sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(target, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        statement.gridRow = row.key();
        statement.rowKey =
            insertedKey(primaryKeyColumns, columnNames, autoIncrementColumns, row.value());
        statement.keySent = givesKeyValue(primaryKeyColumns, columnNames, row.value());
        plan.statements.append(statement);
        plan.hasInserts = true;
    }
    return plan;
}

TableSavePlan buildTableDeletePlan(const QString &database, const QString &table,
                                   const QList<QString> &primaryKeyColumns,
                                   const QMap<int, QList<QVariant>> &keyValuesByRow)
{
    TableSavePlan plan;
    plan.isDeletion = true;
    if (primaryKeyColumns.isEmpty())
        return plan;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2")
                            .arg(quotedTable(database, table), keyCondition(primaryKeyColumns));
    for (auto row = keyValuesByRow.constEnd(); row != keyValuesByRow.constBegin();) {
        --row;
        if (row->size() != primaryKeyColumns.size())
            continue;
        QList<std::pair<QString, QVariant>> key;
        for (qsizetype i = 0; i < primaryKeyColumns.size(); ++i)
            key.append({primaryKeyColumns[i], row->at(i)});
        plan.statements.append({sql, *row, row.key(), true, key});
    }
    return plan;
}

SaveChangesResult executeTableSavePlan(BridgeSession &session, const TableSavePlan &plan,
                                       SaveStop *stop)
{
    SaveChangesResult result;
    result.hadInserts = plan.hasInserts;
    if (plan.statements.isEmpty()) {
        result.success = true;
        return result;
    }
    // A read that may reconnect a connection the server dropped while it was idle, before the
    // transaction starts; inside it, nothing is ever sent twice.
    (void)session.query(QStringLiteral("SELECT 1"));
    if (const StatusResult started = session.startTransaction(); !started.ok()) {
        result.error = withNote(started.error, kNothingStarted);
        return result;
    }
    const QString &stopped = plan.isDeletion ? kDeletionStopped : kSaveStopped;
    QMap<int, RowKey> sentKeys; // of the rows that warnings are about
    for (const BoundSqlStatement &statement : plan.statements) {
        const StatusResult done =
            runUnlessStopped(stop, [&] { return session.update(statement.sql, statement.values); });
        QString error;
        if (stop && stop->stoppedTheWork())
            error = stopped;
        else if (!done.ok())
            error = rowPrefix(statement) + done.error;
        else if (statement.mustMatchRow && done.affectedRows == 0)
            error = rowPrefix(statement) +
                    QStringLiteral("no row of the table has this row's key any more: another "
                                   "session changed or deleted it since it was loaded.");
        if (!error.isEmpty()) {
            // On a lost connection the server has already dropped the transaction.
            (void)session.rollback();
            result.stopped = stop && stop->stoppedTheWork();
            result.error = withNote(error, kRolledBack);
            return result;
        }
        if (done.warnings > 0)
            noteWarnings(session, statement, done.warnings, result, sentKeys);
    }
    nameByStoredKeys(session, plan, sentKeys, result.warnings);
    // A stop that came after the last statement still keeps all of it from the table.
    if (stop && stop->isStopped()) {
        (void)session.rollback();
        result.stopped = true;
        result.error = withNote(stopped, kRolledBack);
        return result;
    }
    if (const StatusResult committed = session.commit(); !committed.ok()) {
        result.error = withNote(committed.error, kCommitFailed);
        return result;
    }
    result.success = true;
    return result;
}

SaveChangesResult executeTableSavePlan(DatabaseBridge *bridge, const TableSavePlan &plan)
{
    if (!bridge) {
        SaveChangesResult result;
        result.hadInserts = plan.hasInserts;
        result.error = withNote(QStringLiteral("Not connected"), kNothingStarted);
        return result;
    }
    return bridge->runExclusiveSync(
        [&plan](BridgeSession &session) { return executeTableSavePlan(session, plan); });
}
