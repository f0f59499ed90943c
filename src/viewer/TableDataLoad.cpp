#include "TableDataLoad.h"

#include "TablePaging.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

namespace {

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// The page's own column names win over the metadata's: the rows are matched to the columns
// that actually came with them, also when the table changed between the statements.
void takeColumnNamesFromRows(const QList<QString> &pageColumns, TableInitialLoadBundle &bundle)
{
    if (pageColumns.isEmpty() || pageColumns == bundle.columnNames)
        return;
    QList<QString> types;
    if (!bundle.columnNames.isEmpty()) {
        for (const QString &name : pageColumns) {
            const qsizetype known = bundle.columnNames.indexOf(name);
            types.append(known >= 0 ? bundle.columnTypes.value(known) : QString());
        }
    }
    bundle.columnNames = pageColumns;
    bundle.columnTypes = types;
}

TablePaging firstPagePaging(const TableLoadOptions &options)
{
    TablePaging firstPage;
    firstPage.pageSize = options.pageSize;
    firstPage.sortColumn = options.sortColumn;
    firstPage.sortOrder = options.sortOrder;
    firstPage.sortEnabled = options.sortEnabled;
    return firstPage;
}

TableMetadata readTableMetadata(BridgeSession &session, const TableLoadStatements &statements)
{
    TableMetadata metadata;
    for (const QList<QVariant> &row : session.query(statements.columns).rows) {
        if (row.size() < 2)
            continue;
        metadata.columnNames.append(row[0].toString());
        metadata.columnTypes.append(row.size() >= 3 ? row[2].toString() : row[1].toString());
    }
    if (metadata.columnNames.isEmpty()) {
        for (const QList<QVariant> &row : session.query(statements.showColumns).rows) {
            if (row.isEmpty())
                continue;
            metadata.columnNames.append(row[0].toString());
            metadata.columnTypes.append(row.size() >= 2 ? row[1].toString() : QString());
        }
    }
    for (const QList<QVariant> &row : session.query(statements.extras).rows) {
        if (row.size() >= 2 &&
            row[1].toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
            metadata.autoIncrementColumns.append(row[0].toString());
    }
    for (const QList<QVariant> &row : session.query(statements.primaryKey).rows) {
        if (!row.isEmpty())
            metadata.primaryKeyColumns.append(row[0].toString());
    }
    return metadata;
}

qint64 countTableRows(BridgeSession &session, const TableLoadStatements &statements)
{
    bool ok = false;
    const qint64 rows = session.scalar(statements.count).toString().toLongLong(&ok);
    return ok ? rows : 0;
}

TableLoadOptions optionsForTable(const QString &database, const QString &table)
{
    TableLoadOptions options;
    options.database = database;
    options.table = table;
    return options;
}

} // namespace

TableLoadStatements tableLoadStatements(const TableLoadOptions &options)
{
    // Complete literals: a name may hold quotes and backslashes, and they must read the same
    // whether or not the session's sql_mode lets a backslash escape.
    const QString schemaLiteral = toSqlLiteral(options.database);
    const QString tableLiteral = toSqlLiteral(options.table);
    const QString table = quoteTable(options.database, options.table);
    TableLoadStatements statements;
    statements.columns =
        QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE FROM "
                       "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = "
                       "%2 ORDER BY ORDINAL_POSITION")
            .arg(schemaLiteral, tableLiteral);
    statements.showColumns = QStringLiteral("SHOW COLUMNS FROM %1").arg(table);
    statements.extras = QStringLiteral("SELECT COLUMN_NAME, EXTRA FROM INFORMATION_SCHEMA.COLUMNS "
                                       "WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = %2")
                            .arg(schemaLiteral, tableLiteral);
    statements.primaryKey =
        QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE "
                       "TABLE_SCHEMA = %1 AND TABLE_NAME = %2 AND CONSTRAINT_NAME = 'PRIMARY'")
            .arg(schemaLiteral, tableLiteral);
    statements.count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(table);
    statements.firstPage =
        tablePageStatement(options.database, options.table, firstPagePaging(options));
    return statements;
}

TableMetadata readTableMetadata(BridgeSession &session, const QString &database,
                                const QString &table)
{
    return readTableMetadata(session, tableLoadStatements(optionsForTable(database, table)));
}

qint64 countTableRows(BridgeSession &session, const QString &database, const QString &table)
{
    return countTableRows(session, tableLoadStatements(optionsForTable(database, table)));
}

namespace {

TableInitialLoadBundle readFirstLoad(BridgeSession &session, const TableLoadOptions &options,
                                     bool countRows)
{
    const TableLoadStatements statements = tableLoadStatements(options);
    TableMetadata metadata = readTableMetadata(session, statements);
    TableInitialLoadBundle bundle;
    bundle.columnNames = std::move(metadata.columnNames);
    bundle.columnTypes = std::move(metadata.columnTypes);
    bundle.primaryKeyColumns = std::move(metadata.primaryKeyColumns);
    bundle.autoIncrementColumns = std::move(metadata.autoIncrementColumns);
    if (countRows)
        bundle.totalRowCount = countTableRows(session, statements);
    const QList<QString> floats = floatColumnsOf(bundle.columnNames, bundle.columnTypes);
    QueryResult page =
        session.query(floats.isEmpty() ? statements.firstPage
                                       : tablePageStatement(options.database, options.table,
                                                            firstPagePaging(options), floats));
    if (page.error.isEmpty())
        takeExactFloats(page, floats);
    bundle.error = page.error;
    if (page.error.isEmpty())
        takeColumnNamesFromRows(page.columns, bundle);
    bundle.rows = std::move(page.rows);
    return bundle;
}

} // namespace

TableInitialLoadBundle loadTableFirstPageSync(BridgeSession &session,
                                              const TableLoadOptions &options)
{
    return readFirstLoad(session, options, false);
}

TableInitialLoadBundle loadTableInitialSync(BridgeSession &session, const TableLoadOptions &options)
{
    return readFirstLoad(session, options, true);
}

TableInitialLoadBundle loadTableInitialSync(DatabaseBridge *bridge, const TableLoadOptions &options)
{
    if (!bridge)
        return {};
    return bridge->runExclusiveSync(
        [&options](BridgeSession &session) { return loadTableInitialSync(session, options); });
}

QString columnTypeIconForSqlType(const QString &sqlType)
{
    const QString type = sqlType.toLower();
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
    if (containsAny(type, {"int", "dec", "float", "doub", "bit", "bool"}))
        return 80;
    if (containsAny(type, {"char", "text", "blob", "json", "enum", "set"}))
        return 160;
    return 120;
}
