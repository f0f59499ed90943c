/*
 * Produces the SQL a table tab's first load runs and reads a table's column metadata and row count
 * through a BridgeSession. tableLoadStatements writes every statement, with database and table
 * names turned into literals or quoted identifiers. readTableMetadata runs them in order: the
 * schema-table column list, SHOW COLUMNS when that list names no column, the JSON check scan,
 * auto-increment extras, then the primary key. The public overloads build the statements with
 * default paging and ignore the page statement. The remaining functions map key names to grid
 * column positions and derive a header glyph and a base width from type text.
 */
#include "TableDataLoad.h"

#include "BridgeSession.h"
#include "SqlTextHelpers.h"

#include <algorithm>

namespace {

// Plain substring tests, so the order of the callers' lists decides the outcome: "mediumint" and
// "point" both hit "int".
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// MariaDB describes a JSON column as a LONGTEXT that its own CHECK holds to valid JSON, and
// only that check tells it from a text column: such a column's type becomes "json". A server
// whose schema tables list no checks per table (MySQL, which calls the type json itself) fails
// the statement, and the types stay as they are.
void markJsonColumns(BridgeSession &session, const TableLoadStatements &statements,
                     TableMetadata &metadata)
{
    const auto isLongText = [](const QString &type) {
        return type.compare(QLatin1String("longtext"), Qt::CaseInsensitive) == 0;
    };
    // The checks statement is not sent at all when no column is a LONGTEXT.
    if (std::none_of(metadata.columnTypes.cbegin(), metadata.columnTypes.cend(), isLongText))
        return;
    const QueryResult checks = session.query(statements.checks);
    for (qsizetype column = 0; column < metadata.columnTypes.size(); ++column) {
        if (!isLongText(metadata.columnTypes[column]))
            continue;
        // A column counts as JSON only when a CHECK_CLAUSE equals this text in full, ignoring
        // case, with the column name quoted by quoteName.
        const QString jsonCheck =
            QStringLiteral("json_valid(%1)").arg(quoteName(metadata.columnNames[column]));
        for (const QList<QVariant> &row : checks.rows) {
            if (row.value(0).toString().compare(jsonCheck, Qt::CaseInsensitive) == 0)
                metadata.columnTypes[column] = QStringLiteral("json");
        }
    }
}

TableMetadata readTableMetadata(BridgeSession &session, const TableLoadStatements &statements)
{
    TableMetadata metadata;
    // SHOW COLUMNS stands in when the schema tables name no column, and also when they could not
    // be read.
    const QString nullable = QStringLiteral("YES");
    // COLUMN_TYPE (third value, for example "int(11)") is preferred over DATA_TYPE ("int"); rows
    // with fewer than two values are skipped.
    for (const QList<QVariant> &row : session.query(statements.columns).rows) {
        if (row.size() < 2)
            continue;
        metadata.columnNames.append(row[0].toString());
        metadata.columnTypes.append(row.size() >= 3 ? row[2].toString() : row[1].toString());
        // value() yields an empty variant for a short row, so such a column counts as not
        // nullable.
        metadata.columnNullable.append(row.value(3).toString() == nullable);
    }
    // The error of the first column query is not recorded; only a failed SHOW COLUMNS ends the
    // read early.
    if (metadata.columnNames.isEmpty()) {
        const QueryResult shown = session.query(statements.showColumns);
        if (!shown.ok()) {
            metadata.error = shown.error;
            return metadata;
        }
        // SHOW COLUMNS gives the name, the type and the null flag as its first three values.
        for (const QList<QVariant> &row : shown.rows) {
            if (row.isEmpty())
                continue;
            metadata.columnNames.append(row[0].toString());
            metadata.columnTypes.append(row.size() >= 2 ? row[1].toString() : QString());
            metadata.columnNullable.append(row.value(2).toString() == nullable);
        }
    }
    markJsonColumns(session, statements, metadata);
    const QueryResult extras = session.query(statements.extras);
    for (const QList<QVariant> &row : extras.rows) {
        // EXTRA may hold more than the flag, so it is matched as a substring, ignoring case.
        if (row.size() >= 2 &&
            row[1].toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
            metadata.autoIncrementColumns.append(row[0].toString());
    }
    const QueryResult primaryKey = session.query(statements.primaryKey);
    for (const QList<QVariant> &row : primaryKey.rows) {
        if (!row.isEmpty())
            metadata.primaryKeyColumns.append(row[0].toString());
    }
    // A key that could not be read must not pass for a table without one.
    metadata.error = !extras.ok() ? extras.error : primaryKey.error;
    return metadata;
}

RowCountResult countTableRows(BridgeSession &session, const TableLoadStatements &statements)
{
    const ScalarResult count = session.scalar(statements.count);
    // If the value is not a number, toLongLong gives 0, so a failed count reads as 0 rows, with
    // the error set.
    return {{count.error}, count.value.toString().toLongLong()};
}

} // namespace

TableLoadStatements tableLoadStatements(const QString &database, const QString &table,
                                        const TablePaging &firstPage)
{
    // Complete literals: a name may hold quotes and backslashes, and they must read the same
    // whether or not the session's sql_mode lets a backslash escape.
    const QString schemaLiteral = toSqlLiteral(database);
    const QString tableLiteral = toSqlLiteral(table);
    // The table name as an identifier, for statements that read the table itself rather than the
    // schema tables.
    const QString quotedTable = quoteTable(database, table);
    TableLoadStatements statements;
    statements.columns =
        QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, IS_NULLABLE FROM "
                       "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = "
                       "%2 ORDER BY ORDINAL_POSITION")
            .arg(schemaLiteral, tableLiteral);
    statements.showColumns = QStringLiteral("SHOW COLUMNS FROM %1").arg(quotedTable);
    statements.checks =
        QStringLiteral("SELECT CHECK_CLAUSE FROM INFORMATION_SCHEMA.CHECK_CONSTRAINTS "
                       "WHERE CONSTRAINT_SCHEMA = %1 AND TABLE_NAME = %2")
            .arg(schemaLiteral, tableLiteral);
    statements.extras = QStringLiteral("SELECT COLUMN_NAME, EXTRA FROM INFORMATION_SCHEMA.COLUMNS "
                                       "WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = %2")
                            .arg(schemaLiteral, tableLiteral);
    statements.primaryKey =
        QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE "
                       "TABLE_SCHEMA = %1 AND TABLE_NAME = %2 AND CONSTRAINT_NAME = 'PRIMARY'")
            .arg(schemaLiteral, tableLiteral);
    statements.count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(quotedTable);
    statements.firstPage = tablePageStatement(database, table, firstPage);
    return statements;
}

TableMetadata readTableMetadata(BridgeSession &session, const QString &database,
                                const QString &table)
{
    // The default paging only fills firstPage, which metadata reading never runs.
    return readTableMetadata(session, tableLoadStatements(database, table, TablePaging()));
}

RowCountResult countTableRows(BridgeSession &session, const QString &database, const QString &table)
{
    return countTableRows(session, tableLoadStatements(database, table, TablePaging()));
}

// Worked example: key (a, b) on grid columns [b, x, a] gives pkColumnIndices [2, 0]; had "a" been
// missing, only [0] would remain.
TableKeys tableKeysOnGrid(const TableMetadata &metadata, const QList<QString> &gridColumns)
{
    TableKeys keys;
    keys.primaryKeyColumns = metadata.primaryKeyColumns;
    keys.autoIncrementColumns = metadata.autoIncrementColumns;
    for (const QString &key : metadata.primaryKeyColumns) {
        const qsizetype column = gridColumns.indexOf(key);
        if (column >= 0)
            keys.pkColumnIndices.append(static_cast<int>(column));
    }
    return keys;
}

QString columnTypeIconForSqlType(const QString &sqlType)
{
    const QString type = sqlType.toLower();
    // "int" is tested first, so "tinyint" gets "#"; "varchar(20)" gets "ABC", "datetime" gets
    // "dt", and "json" falls through to the default glyph.
    if (type.contains(QLatin1String("int")))
        return QStringLiteral("#");
    if (containsAny(type, {"char", "text"}))
        return QStringLiteral("ABC");
    if (containsAny(type, {"enum", "set"}))
        return QStringLiteral("ooo");
    if (containsAny(type, {"time", "date"}))
        return QStringLiteral("dt");
    return QString(QChar(0x2022));
}

int defaultColumnWidthForSqlType(const QString &sqlType)
{
    const QString type = sqlType.toLower();
    // Worked examples: "decimal(10,2)" matches "dec" and gets 80, "longtext" gets 160, and
    // "datetime" matches neither list and gets 120.
    if (containsAny(type, {"int", "dec", "float", "doub", "bit", "bool"}))
        return 80;
    if (containsAny(type, {"char", "text", "blob", "json", "enum", "set"}))
        return 160;
    return 120;
}
