#include "TablePageLoad.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"

#include <algorithm>

namespace {

// The rows' own column names win over the described ones: the rows are matched to the columns
// that actually came with them, also when the table changed between the statements. A column
// keeps its type where the description names it.
void takeColumnNamesFromRows(const QList<QString> &rowColumns, TableMetadata &metadata)
{
    if (metadata.columnNames == rowColumns)
        return;
    QList<QString> types;
    if (!metadata.columnNames.isEmpty()) {
        for (const QString &name : rowColumns) {
            const qsizetype known = metadata.columnNames.indexOf(name);
            types.append(known >= 0 ? metadata.columnTypes.value(known) : QString());
        }
    }
    metadata.columnNames = rowColumns;
    metadata.columnTypes = types;
}

} // namespace

TablePageResult loadTablePageSync(BridgeSession &session, const TablePageRequest &request)
{
    TablePageResult result;
    result.paging = request.paging;
    std::optional<TableMetadata> described;
    QList<QString> floatColumns = request.floatColumns;
    if (request.knownColumns.isEmpty()) {
        described = readTableMetadata(session, request.database, request.table);
        if (!described->ok()) {
            result.rows.error = described->error;
            return result;
        }
        floatColumns = floatColumnsOf(described->columnNames, described->columnTypes);
    }
    if (request.recount) {
        result.recounted = true;
        const RowCountResult count = countTableRows(session, request.database, request.table);
        if (!count.ok()) {
            result.rows.error = count.error; // the page is not read: it may lie past the end
            return result;
        }
        result.paging.totalRows = count.rows;
        result.paging.currentPage =
            std::clamp<qint64>(result.paging.currentPage, 1, result.paging.pageCount());
    }
    result.statement =
        tablePageStatement(request.database, request.table, result.paging, floatColumns);
    result.rows = session.query(result.statement);
    if (!result.rows.error.isEmpty())
        return result;
    takeExactFloats(result.rows, floatColumns);
    if (!result.rows.columns.isEmpty() && result.rows.columns != request.knownColumns) {
        if (!described) {
            described = readTableMetadata(session, request.database, request.table);
            if (!described->ok()) {
                result.rows.error = described->error;
                return result;
            }
        }
        takeColumnNamesFromRows(result.rows.columns, *described);
        result.metadata = std::move(described);
    }
    return result;
}

TablePageRequest initialLoadRequest(const TableLoadOptions &options)
{
    TablePageRequest request;
    request.database = options.database;
    request.table = options.table;
    request.paging = firstPageOf(options);
    request.recount = true;
    return request;
}

TableInitialLoadBundle loadTableInitialSync(DatabaseBridge *bridge, const TableLoadOptions &options)
{
    if (!bridge)
        return {};
    const TablePageRequest request = initialLoadRequest(options);
    return bridge->runExclusiveSync(
        [&request](BridgeSession &session) { return loadTablePageSync(session, request); });
}
