#include "TableDataLoad.h"

#include "TablePaging.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

namespace {

// The body of a string literal for an INFORMATION_SCHEMA comparison. Backslash-aware: a name
// may hold quotes and backslashes, and with the server's default sql_mode a backslash escapes.
QString sqlEscapeSchemaLiteral(const QString &text)
{
    return escapeSqlStringContents(text);
}

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

void readColumnsFromInformationSchema(BridgeSession &session, const QString &schemaLiteral,
                                      const QString &tableLiteral, TableMetadata &metadata)
{
    const QueryResult result = session.query(
        QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE FROM "
                       "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = "
                       "'%2' ORDER BY ORDINAL_POSITION")
            .arg(schemaLiteral, tableLiteral));
    for (const QList<QVariant> &row : result.rows) {
        if (row.size() < 2)
            continue;
        metadata.columnNames.append(row[0].toString());
        metadata.columnTypes.append(row.size() >= 3 ? row[2].toString() : row[1].toString());
    }
}

void readColumnsFromShowColumns(BridgeSession &session, const QString &database,
                                const QString &table, TableMetadata &metadata)
{
    const QueryResult result =
        session.query(QStringLiteral("SHOW COLUMNS FROM `%1`.`%2`")
                          .arg(sqlEscapeIdentifier(database), sqlEscapeIdentifier(table)));
    for (const QList<QVariant> &row : result.rows) {
        if (row.isEmpty())
            continue;
        metadata.columnNames.append(row[0].toString());
        metadata.columnTypes.append(row.size() >= 2 ? row[1].toString() : QString());
    }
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

} // namespace

TableMetadata readTableMetadata(BridgeSession &session, const QString &database,
                                const QString &table)
{
    const QString schemaLiteral = sqlEscapeSchemaLiteral(database);
    const QString tableLiteral = sqlEscapeSchemaLiteral(table);
    TableMetadata metadata;
    readColumnsFromInformationSchema(session, schemaLiteral, tableLiteral, metadata);
    if (metadata.columnNames.isEmpty())
        readColumnsFromShowColumns(session, database, table, metadata);

    const QueryResult extras =
        session.query(QStringLiteral("SELECT COLUMN_NAME, EXTRA FROM INFORMATION_SCHEMA.COLUMNS "
                                     "WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2'")
                          .arg(schemaLiteral, tableLiteral));
    for (const QList<QVariant> &row : extras.rows) {
        if (row.size() >= 2 &&
            row[1].toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
            metadata.autoIncrementColumns.append(row[0].toString());
    }

    const QueryResult keys = session.query(
        QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE "
                       "TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2' AND CONSTRAINT_NAME = 'PRIMARY'")
            .arg(schemaLiteral, tableLiteral));
    for (const QList<QVariant> &row : keys.rows) {
        if (!row.isEmpty())
            metadata.primaryKeyColumns.append(row[0].toString());
    }
    return metadata;
}

qint64 countTableRows(BridgeSession &session, const QString &database, const QString &table)
{
    const QVariant count =
        session.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`.`%2`")
                           .arg(sqlEscapeIdentifier(database), sqlEscapeIdentifier(table)));
    bool ok = false;
    const qint64 rows = count.toString().toLongLong(&ok);
    return ok ? rows : 0;
}

TableInitialLoadBundle loadTableInitialSync(BridgeSession &session, const TableLoadOptions &options)
{
    TableMetadata metadata = readTableMetadata(session, options.database, options.table);
    TableInitialLoadBundle bundle;
    bundle.columnNames = std::move(metadata.columnNames);
    bundle.columnTypes = std::move(metadata.columnTypes);
    bundle.primaryKeyColumns = std::move(metadata.primaryKeyColumns);
    bundle.autoIncrementColumns = std::move(metadata.autoIncrementColumns);
    bundle.totalRowCount = countTableRows(session, options.database, options.table);

    TablePaging firstPage;
    firstPage.pageSize = options.pageSize;
    firstPage.sortColumn = options.sortColumn;
    firstPage.sortOrder = options.sortOrder;
    firstPage.sortEnabled = options.sortEnabled;
    QueryResult page =
        session.query(tablePageStatement(options.database, options.table, firstPage));
    bundle.error = page.error;
    if (page.error.isEmpty())
        takeColumnNamesFromRows(page.columns, bundle);
    bundle.rows = std::move(page.rows);
    return bundle;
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
