#pragma once

#include "QueryStatement.h"

#include <QString>

// Which page of a statement's rows the query tab shows, and how many there are once known.
class QueryPaging final
{
public:
    // Where the count of the rows stands while the total is unknown.
    enum class Count { None, Running, Stopped };

    int currentPage = 1;
    int pageSize = 100;
    qint64 totalRows = -1; // unknown until the first page or the count tells it
    Count count = Count::None;

    qint64 offset() const { return qint64(currentPage - 1) * pageSize; }
    // At least 1; -1 while the total is unknown.
    qint64 pageCount() const;

    // Takes what the first page of a run tells of the total: a page that came back with fewer
    // rows than the `pageSize` it was asked for holds every row, so these are the total. Says
    // whether the total is known now; a full page leaves it unknown.
    bool takeFirstPage(qint64 rows, int pageSize);

    // Each moves to another page and says whether it did.
    bool goFirst();
    bool goPrevious();
    bool goNext();
    bool goLast();
};

// The state of the paging bar for a statement. Only a paged statement can be paged through;
// the page size can be chosen before any statement has run.
struct QueryPagingControls
{
    bool first = false;
    bool previous = false;
    bool next = false;
    bool last = false;
    bool pageSize = false;
    QString label;
};

QueryPagingControls queryPagingControls(const QueryPaging &paging, const QueryStatement &statement);
