#pragma once

#include "QueryResult.h"
#include "SqlQuoting.h"

#include <QString>
#include <QStringView>

// What the query tab says of a statement text that came back. A text may hold several
// statements: the grid shows only the first result, and the server stops at the first
// statement that fails, after those before it have done their work, unless the failure ended the
// transaction they ran in.

// What the results the server returned for a text say of its statements.
struct QueryTextOutcome
{
    // What a failure did to the transaction that was open in the session when it came.
    enum class Transaction {
        Untouched,    // none was open, or it still is, or the failing statement committed it
        RolledBack,   // the server rolled it back: a deadlock, a lock wait, the session ended
        EndedUnclear, // it ended inside a statement that runs statements of its own, or with a
                      // session that ended while the statement may have committed it
    };

    // The statements that ran to their end; with an error, the statement after them failed.
    qint64 ran = 0;
    Transaction transaction = Transaction::Untouched;
    // Where the transaction that the failure ended began: the first of the statements that ran
    // inside it (from 1; ran + 1 when none did), and whether it was open before the text.
    qint64 transactionFrom = 0;
    bool openBeforeText = false;

    // The statements that ran whose work the server kept, as far as it tells: not those of a
    // transaction that the failure ended.
    qint64 kept() const
    {
        return transaction == Transaction::Untouched ? ran : transactionFrom - 1;
    }
};

// Reads the results of `sentText`: one per statement, except that a statement that runs
// statements of its own (a CALL, an anonymous block, EXECUTE) may also return one per result set
// of those before its own, which is told by finding the statements of the text as the server
// does (queryTextStatements). A text that ran to its end ran all its statements. Strings and
// names end where the session's `quoting` ends them.
QueryTextOutcome readTextOutcome(const QString &sentText, const QueryResult &result,
                                 SqlQuoting quoting = {});

// The Message row of a result without error: "Fetched %1 rows" or "Affected rows: %1", noting
// the result sets of the text that the grid does not show.
QString queryResultMessage(const QueryResult &result);

// What follows the Message of a text that ran to its end although Stop was pressed for it: the
// stop came too late to end any of it. `ran`: its statements (readTextOutcome).
QString stopCameTooLate(qint64 ran);

// The error of a failed result of `sentText`: the server's text alone when the text's first
// statement failed in a transaction it left alone; otherwise which statement it was, that those
// before it ran and what became of their changes, then `separator`, then the server's text.
QString queryErrorMessage(const QString &sentText, const QueryResult &result, QStringView separator,
                          SqlQuoting quoting = {});

// `text` (a server's error, say) and then `sentence`, as two sentences: a full stop ends `text`
// unless it already ends with a full stop, a question mark or an exclamation mark.
QString joinSentences(const QString &text, const QString &sentence);

// Why Explain sends nothing for a text of several statements: "EXPLAIN " before it would
// explain the first and run the others.
QString explainRefusal(qsizetype statements);
