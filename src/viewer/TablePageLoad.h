#pragma once

#include "TableDataLoad.h"
#include "TablePaging.h"

#include "QueryResult.h"

#include <QList>
#include <QString>

#include <optional>

class BridgeSession;

// One page the grid asks for.
struct TablePageRequest
{
    QString database;
    QString table;
    TablePaging paging; // the page wanted, with its size and sort
    // Count the rows first and keep the page within the new count (after the table's rows
    // may have changed); otherwise the count of `paging` stands.
    bool recount = false;
    // The columns the grid shows. When the page comes with other columns the table changed
    // shape, and its columns and keys are read again.
    QList<QString> knownColumns;
    // Those of them that are FLOAT columns, read with all their digits (floatColumnsOf).
    QList<QString> floatColumns;
};

struct TablePageResult
{
    TablePaging paging;     // as loaded: the page may be clamped and the count renewed
    bool recounted = false; // paging.totalRows is a count read with this page
    QString statement;      // the page statement as sent
    QueryResult rows;       // error set when the page (or its recount) could not be read
    std::optional<TableMetadata> metadata; // set when the table's columns changed
};

// Reads one page as one unit on the connection, blocking; meant for a pool thread.
TablePageResult loadTablePageSync(BridgeSession &session, const TablePageRequest &request);
