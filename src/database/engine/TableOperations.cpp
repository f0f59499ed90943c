/*
 * Builds and runs the SQL behind the table actions, quoting every identifier with quoteTable and
 * every value with toSqlLiteral. A duplicate first refuses views, then creates the copy with
 * CREATE TABLE ... LIKE, then optionally copies the rows of the columns that are not generated.
 * TableCopyResult keeps a failed structure (error) apart from failed rows (dataError). Drops run
 * either on a given bridge or on a new bridge opened from a profile with its own session settings.
 */
#include "TableOperations.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"
#include "StoredColumns.h"

using namespace Qt::StringLiterals;

QString createTableStatement(const QString &db, const QString &table)
{
    // The new table has a single column, an auto-increment primary key named id.
    return u"CREATE TABLE %1 (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY)"_s.arg(
        quoteTable(db, table));
}

QStringList duplicateNameCandidates(const QString &source)
{
    // For "t": t_copy, t_copy2, ..., t_copy99, which makes 99 names; the counter starts at 2
    // because the first name has no number.
    QStringList names{source + u"_copy"_s};
    for (int counter = 2; counter <= 99; ++counter)
        names.append(u"%1_copy%2"_s.arg(source).arg(counter));
    return names;
}

QString formatTableNamesForConfirm(const QStringList &names, int max)
{
    if (names.isEmpty())
        return QString();
    // mid clamps to the list, so with names a, b, c, d and max 3 the result is "a, b, c, ...".
    QString text = names.mid(0, max).join(u", "_s);
    if (names.size() > max)
        text += u", ..."_s;
    return text;
}

QString viewRefusal(BridgeSession &session, const QString &db, const QString &table)
{
    const QueryResult type = session.query(
        u"SELECT TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = %1 AND "
        "TABLE_NAME = %2"_s.arg(toSqlLiteral(db), toSqlLiteral(table)));
    // With no row or a failed query, value() yields an empty variant, so anything but "VIEW" reads
    // as a table.
    if (type.rows.value(0).value(0).toString() != "VIEW"_L1)
        return QString();
    return u"%1 is a view, not a table."_s.arg(table);
}

QList<TableFailure> truncateTables(BridgeSession &session, const QString &db,
                                   const QStringList &tables)
{
    QList<TableFailure> failures;
    for (const QString &table : tables) {
        // Each table is tried regardless of earlier failures.
        const StatusResult truncated = session.update(u"TRUNCATE TABLE "_s + quoteTable(db, table));
        if (!truncated.ok())
            failures.append({table, truncated.error});
    }
    return failures;
}

namespace {

// Copies the rows of every column that is not generated: a generated column takes no value.
QString copyRows(BridgeSession &session, const QString &db, const QString &source,
                 const QString &copyName)
{
    const QueryResult columnRows = session.query(storedColumnsQuery(db, source));
    // A failed column lookup becomes the copy's data error.
    if (!columnRows.error.isEmpty())
        return columnRows.error;
    const QString columns = storedColumnList(storedColumns(columnRows));
    // An empty list would produce invalid SQL, so it is reported instead.
    if (columns.isEmpty())
        return u"No columns found for %1."_s.arg(source);
    // The same column list is used on both sides, so each value lands in the column of the same
    // name; the result is the update's error, empty on success.
    return session
        .update(u"INSERT INTO %1 (%2) SELECT %2 FROM %3"_s.arg(quoteTable(db, copyName), columns,
                                                               quoteTable(db, source)))
        .error;
}

StatusResult createCopy(BridgeSession &session, const QString &db, const QString &source,
                        const QString &copyName)
{
    return session.update(
        u"CREATE TABLE %1 LIKE %2"_s.arg(quoteTable(db, copyName), quoteTable(db, source)));
}

} // namespace

TableCopyResult duplicateTable(BridgeSession &session, const QString &db, const QString &source,
                               const QString &copyName, bool withData)
{
    TableCopyResult result;
    result.error = viewRefusal(session, db, source);
    result.isView = !result.error.isEmpty();
    if (result.isView)
        return result;
    if (const StatusResult created = createCopy(session, db, source, copyName); !created.ok()) {
        result.error = created.error;
        return result;
    }
    // copyName is set only after the CREATE succeeds, so callers can treat a non-empty name as a
    // table that exists.
    result.copyName = copyName;
    if (withData)
        result.dataError = copyRows(session, db, source, copyName);
    return result;
}

TableCopyResult duplicateTableUnderFreeName(BridgeSession &session, const QString &db,
                                            const QString &source, bool withData)
{
    TableCopyResult result;
    result.error = viewRefusal(session, db, source);
    result.isView = !result.error.isEmpty();
    if (result.isView)
        return result;
    const QStringList candidates = duplicateNameCandidates(source);
    for (const QString &candidate : candidates) {
        // Any CREATE failure, a taken name or another error, moves on to the next candidate; with
        // t_copy taken, t_copy2 is made.
        const StatusResult created = createCopy(session, db, source, candidate);
        if (created.ok()) {
            result.copyName = candidate;
            // Drops the failures of earlier candidates once one succeeds.
            result.error.clear();
            if (withData)
                result.dataError = copyRows(session, db, source, candidate);
            return result;
        }
        result.error = created.error;
    }
    return result;
}

TableCleanupResult dropTables(DatabaseBridge &server, const QString &db,
                              const QList<QString> &tables)
{
    TableCleanupResult result;
    for (const QString &table : tables) {
        const StatusResult dropped =
            server.executeUpdateResultSync(u"DROP TABLE "_s + quoteTable(db, table), {});
        if (!dropped.ok()) {
            // Only the first failure's text is kept, while remaining lists every table left
            // behind, in order.
            if (result.remaining.isEmpty())
                result.error = dropped.error;
            result.remaining.append(table);
        }
    }
    return result;
}

TableCleanupResult dropTablesOnOwnConnection(const ConnectionInfo &profile, const QString &db,
                                             const QList<QString> &tables)
{
    // With no tables, no connection is opened and the result is ok.
    if (tables.isEmpty())
        return {};
    DatabaseBridge cleanup;
    cleanup.disableReconnect();
    const ConnectResult connected = cleanup.connectSync(profile);
    // When connecting or setting up fails, every table counts as remaining with that error.
    if (!connected.ok())
        return {tables, connected.error};
    const StatusResult settings = cleanup.executeUpdateResultSync(
        u"SET SESSION foreign_key_checks = 0, lock_wait_timeout = 30"_s, {});
    if (!settings.ok())
        return {tables, settings.error};
    return dropTables(cleanup, db, tables);
}
