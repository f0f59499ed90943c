#pragma once

#include "QueryResult.h"

#include <QString>
#include <QStringView>

// What the query tab says of a statement text that came back. A text may hold several
// statements: the grid shows only the first result, and the server stops at the first
// statement that fails, after those before it have done their work.

// The Message row of a result without error: "Fetched %1 rows" or "Affected rows: %1", noting
// the result sets of the text that the grid does not show.
QString queryResultMessage(const QueryResult &result);

// The error of a failed result: the server's text alone when the text's first statement
// failed; when a later one did, which one it was and that those before it ran, then
// `separator`, then the server's text.
QString queryErrorMessage(const QueryResult &result, QStringView separator);
