#include "TablePageLoad.h"

#include "BridgeSession.h"

#include <algorithm>
#include <utility>

namespace {

// The rows' own column names win over the described ones: the rows are matched to the columns
// that actually came with them, also when the table changed between the statements. A column
// keeps its type and nullability where the description names it.
void takeColumnNamesFromRows(const QList<QString> &rowColumns, TableMetadata &metadata)
{
    if (metadata.columnNames == rowColumns)
        return;
    QList<QString> types;
    QList<bool> nullable;
    if (!metadata.columnNames.isEmpty()) {
        for (const QString &name : rowColumns) {
            const qsizetype known = metadata.columnNames.indexOf(name);
            types.append(known >= 0 ? metadata.columnTypes.value(known) : QString());
            nullable.append(known >= 0 && metadata.columnNullable.value(known));
        }
    }
    metadata.columnNames = rowColumns;
    metadata.columnTypes = types;
    metadata.columnNullable = nullable;
}

// The page statement as sent, and its rows with the FLOAT columns' exact values in place.
void readPage(BridgeSession &session, const TablePageRequest &request,
              const QList<QString> &floatColumns, TablePageResult &result)
{
    result.statement =
        tablePageStatement(request.database, request.table, result.paging, floatColumns);
    result.rows = session.query(result.statement);
    if (result.rows.ok())
        takeExactFloats(result.rows, floatColumns);
}

// Whether the page was read with FLOAT columns other than the table's, after another client
// renamed a column or changed its type: the statement failed where it names FLOAT columns (it
// may have failed on one of them), or the values came with other types.
bool readWithOtherFloats(const QueryResult &page, const QList<QString> &floatColumns)
{
    if (!page.ok())
        return !floatColumns.isEmpty();
    return !pageFloatsMatch(page, floatColumns);
}

bool containsAll(const QList<QString> &list, const QList<QString> &items)
{
    return std::all_of(items.cbegin(), items.cend(),
                       [&list](const QString &item) { return list.contains(item); });
}

// For a page read with FLOAT columns other than the table's: sends the page once more with its
// FLOAT columns as `renewed` (the table's columns read again) has them, when the page failed on
// the ones it named or lacks the exact values of one. A page that fails again fails the load.
void followChangedFloats(BridgeSession &session, const TablePageRequest &request,
                         const TableMetadata &renewed, const QList<QString> &floatColumns,
                         TablePageResult &result)
{
    const QList<QString> renewedFloats = floatColumnsOf(renewed.columnNames, renewed.columnTypes);
    const bool sendAgain = result.rows.ok() ? !containsAll(floatColumns, renewedFloats)
                                            : renewedFloats != floatColumns;
    if (sendAgain)
        readPage(session, request, renewedFloats, result);
}

// Drops the page's sort when the table, as `metadata` describes it, no longer has its column;
// true when it did.
bool dropLostSort(const TableMetadata &metadata, TablePageResult &result)
{
    TablePaging &paging = result.paging;
    if (!paging.sortEnabled || paging.sortColumn.isEmpty() ||
        metadata.columnNames.contains(paging.sortColumn))
        return false;
    result.droppedSortColumn = std::exchange(paging.sortColumn, QString());
    paging.sortEnabled = false;
    return true;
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
        dropLostSort(*described, result);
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
    readPage(session, request, floatColumns, result);
    // The table's columns read again after the page, at most once: a failed sorted page and
    // changed FLOAT columns both want them.
    std::optional<TableMetadata> reread;
    const auto readAgain = [&]() -> const TableMetadata & {
        if (!reread)
            reread = readTableMetadata(session, request.database, request.table);
        return *reread;
    };
    // A sorted page that failed may have failed on a sort column another client removed.
    if (!described && !result.rows.ok() && result.paging.sortEnabled && readAgain().ok() &&
        dropLostSort(*reread, result)) {
        floatColumns = floatColumnsOf(reread->columnNames, reread->columnTypes);
        readPage(session, request, floatColumns, result);
        described = reread;
    }
    const bool floatsChanged = readWithOtherFloats(result.rows, floatColumns);
    if (floatsChanged) {
        described = readAgain();
        if (!described->ok()) {
            if (result.rows.ok()) // a failed page keeps its own error
                result.rows.error = described->error;
            return result;
        }
        followChangedFloats(session, request, *described, floatColumns, result);
    }
    if (!result.rows.error.isEmpty())
        return result;
    if (!result.rows.columns.isEmpty() &&
        (floatsChanged || result.rows.columns != request.knownColumns)) {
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
