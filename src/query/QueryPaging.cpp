/*
 * Tracks which page of a statement's rows the query tab shows and builds the paging bar from it.
 * pageCount() derives the number of pages from totalRows and pageSize, and gives -1 while the
 * total is unknown. The go* moves use that count as their upper bound, and move forward without
 * limit while it is -1. queryPagingControls combines the count with the statement's paging kind to
 * decide the label and which buttons are enabled.
 */
#include "QueryPaging.h"

using namespace Qt::StringLiterals;

qint64 QueryPaging::pageCount() const
{
    if (totalRows < 0)
        return -1;
    // Ceiling division: 250 rows at 100 per page gives (250 + 99) / 100 = 3. Zero rows gives 0,
    // raised to 1 so an empty result still shows one page.
    return qMax<qint64>(1, (totalRows + pageSize - 1) / pageSize);
}

bool QueryPaging::takeFirstPage(qint64 rows, int pageSize)
{
    // A full page may have more rows behind it, so the total stays at whatever it was.
    if (rows >= pageSize)
        return false;
    totalRows = rows;
    return true;
}

bool QueryPaging::goFirst()
{
    if (currentPage <= 1)
        return false;
    currentPage = 1;
    return true;
}

bool QueryPaging::goPrevious()
{
    if (currentPage <= 1)
        return false;
    --currentPage;
    return true;
}

bool QueryPaging::goNext()
{
    const qint64 pages = pageCount();
    // With the total unknown there is no last page, so next always moves.
    if (pages >= 0 && currentPage >= pages)
        return false;
    ++currentPage;
    return true;
}

bool QueryPaging::goLast()
{
    const qint64 pages = pageCount();
    if (pages < 0 || pages == currentPage)
        return false;
    // pages is a qint64 and currentPage an int, so the page number is clamped to INT_MAX before
    // narrowing.
    currentPage = int(qMin<qint64>(pages, std::numeric_limits<int>::max()));
    return true;
}

namespace {

// The page, and what is known of the total while the count has not given it.
QString unknownTotalLabel(const QueryPaging &paging)
{
    switch (paging.count) {
    case QueryPaging::Count::Running:
        return u"Page %1 (Total: counting...)"_s.arg(paging.currentPage);
    case QueryPaging::Count::Stopped:
        return u"Page %1 (Total: unknown, count stopped)"_s.arg(paging.currentPage);
    case QueryPaging::Count::None:
        break;
    }
    return u"Page %1"_s.arg(paging.currentPage);
}

} // namespace

QueryPagingControls queryPagingControls(const QueryPaging &paging, const QueryStatement &statement)
{
    QueryPagingControls controls;
    const qint64 pages = paging.pageCount();
    controls.label = pages < 0 ? unknownTotalLabel(paging)
                               : u"Page %1 / %2 (Total: %3 rows)"_s.arg(paging.currentPage)
                                     .arg(pages)
                                     .arg(paging.totalRows);
    switch (statement.paging()) {
    case QueryStatement::Paging::Pages:
        controls.first = controls.previous = paging.currentPage > 1;
        // Next stays enabled while the total is unknown, while last needs a known count.
        controls.next = pages < 0 || paging.currentPage < pages;
        controls.last = pages >= 0 && paging.currentPage < pages;
        controls.pageSize = true;
        break;
    case QueryStatement::Paging::OwnLimit:
        // The statement carries its own LIMIT, so the page label is replaced and every button
        // stays off.
        controls.label = u"Custom Limit"_s;
        break;
    case QueryStatement::Paging::None:
        // A statement that cannot be paged allows choosing the page size only while the tab has no
        // statement.
        controls.pageSize = statement.isEmpty();
        break;
    }
    return controls;
}
