#include "TablePageLoad.h"

#include "BridgeSession.h"

#include <algorithm>

TablePageResult loadTablePageSync(BridgeSession &session, const TablePageRequest &request)
{
    TablePageResult result;
    result.paging = request.paging;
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
        tablePageStatement(request.database, request.table, result.paging, request.floatColumns);
    result.rows = session.query(result.statement);
    if (result.rows.error.isEmpty())
        takeExactFloats(result.rows, request.floatColumns);
    if (result.rows.error.isEmpty() && !result.rows.columns.isEmpty() &&
        result.rows.columns != request.knownColumns) {
        TableMetadata metadata = readTableMetadata(session, request.database, request.table);
        if (metadata.columnNames != result.rows.columns) {
            // Changed again between the two statements: keep the rows' own names, no types.
            metadata.columnNames = result.rows.columns;
            metadata.columnTypes.clear();
        }
        result.metadata = std::move(metadata);
    }
    return result;
}
