#pragma once

#include "QueryResult.h"
#include "SqlQuoting.h"

#include <QString>
#include <QStringView>

// What the query tab says of a statement text that came back. A text may hold several
// statements: the grid shows only the first result, and the server stops at the first
// statement that fails, after those before it have done their work.

// How many statements of `sentText` ran to their end, read from the results the server
// returned for it: one per statement, except that a statement that runs statements of its own (a
// CALL, an anonymous block, EXECUTE) may also return one per result set of those before its own,
// which is told by finding the statements of the text as the server does (queryTextStatements).
// A text that ran to its end ran all its statements; with an error, the statement after these
// failed.
// Strings and names end where the session's `quoting` ends them.
qint64 statementsRun(const QString &sentText, const QueryResult &result, SqlQuoting quoting = {});

// The Message row of a result without error: "Fetched %1 rows" or "Affected rows: %1", noting
// the result sets of the text that the grid does not show.
QString queryResultMessage(const QueryResult &result);

// What follows the Message of a text that ran to its end although Stop was pressed for it: the
// stop came too late to end any of it. `ran`: its statements (statementsRun).
QString stopCameTooLate(qint64 ran);

// The error of a failed result of `sentText`: the server's text alone when the text's first
// statement failed; when a later one did, which one it was and that those before it ran, then
// `separator`, then the server's text.
QString queryErrorMessage(const QString &sentText, const QueryResult &result, QStringView separator,
                          SqlQuoting quoting = {});

// `text` (a server's error, say) and then `sentence`, as two sentences: a full stop ends `text`
// unless it already ends with a full stop, a question mark or an exclamation mark.
QString joinSentences(const QString &text, const QString &sentence);

// Why Explain sends nothing for a text of several statements: "EXPLAIN " before it would
// explain the first and run the others.
QString explainRefusal(qsizetype statements);
