#pragma once

#include "TableDataLoad.h"
#include "TablePaging.h"

#include "QueryResult.h"

#include <QList>
#include <QString>

#include <optional>

class BridgeSession;

// One page the grid asks for. A tab's first load is a page load whose columns are not known
// yet: it reads the table's columns and keys before the page, so that the page's FLOAT columns
// are read exactly already.
struct TablePageRequest
{
    QString database;
    QString table;
    TablePaging paging; // the page wanted, with its size and sort
    // Count the rows first and keep the page within the new count (after the table's rows
    // may have changed); otherwise the count of `paging` stands.
    bool recount = false;
    // The columns the grid shows; empty before the first load. When the page comes with other
    // columns the table changed shape, and its columns and keys are read again.
    QList<QString> knownColumns;
    // Those of them that are FLOAT columns, read with all their digits (floatColumnsOf). When
    // another client renamed one or changed a column's type since, the columns are read again
    // too, and the page is sent once more where it failed on them or lacks exact values.
    QList<QString> floatColumns;
};

struct [[nodiscard]] TablePageResult
{
    TablePaging paging;     // as loaded: the page may be clamped and the count renewed
    bool recounted = false; // paging.totalRows is a count read with this page
    QString statement;      // the page statement as sent
    QueryResult rows;       // error set when the page (or its recount) could not be read
    // Set when the page was read with columns other than the known ones (always for a first
    // load) or when its FLOAT columns changed: the table's columns as they came with the rows,
    // with the types and keys the server describes for them.
    std::optional<TableMetadata> metadata;
    // The column the page was to be sorted by when the table no longer has it (another client
    // dropped or renamed it): the page was read without that sort, which `paging` no longer
    // holds.
    QString droppedSortColumn;
};

// Reads one page as one unit on the connection, blocking; meant for a pool thread. A sort on a
// column the table no longer has is dropped (droppedSortColumn), so that the grid does not stay
// locked on a statement that can only fail.
TablePageResult loadTablePageSync(BridgeSession &session, const TablePageRequest &request);
