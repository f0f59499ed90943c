#include "QueryResultText.h"

#include "QueryTextStatements.h"

using namespace Qt::StringLiterals;

namespace {

using Transaction = QueryTextOutcome::Transaction;

// "statement 3" or "statements 1 to 3".
QString statementSpan(qint64 first, qint64 last)
{
    return first == last ? u"statement %1"_s.arg(first)
                         : u"statements %1 to %2"_s.arg(first).arg(last);
}

// Where the transaction that ended at the failure after `ends` began: after the last statement
// that left the session outside one, or at the last that committed the one before it (BEGIN,
// START TRANSACTION, DDL); before the text when it was open then and no statement ended it.
void findTransactionStart(const QList<QueryTextStatement> &statements, const QList<qsizetype> &ends,
                          const QueryResult &result, QueryTextOutcome &outcome)
{
    outcome.transactionFrom = 1;
    outcome.openBeforeText = result.inTransactionBefore;
    for (qsizetype i = ends.size() - 1; i >= 0; --i) {
        const bool began =
            statements.value(i).transaction == QueryTextStatement::Transaction::CommitsFirst;
        if (!result.results.at(ends.at(i)).inTransaction || began) {
            outcome.transactionFrom =
                began && result.results.at(ends.at(i)).inTransaction ? i + 1 : i + 2;
            outcome.openBeforeText = false;
            return;
        }
    }
}

// What the failure of the statement after `ends` did to the transaction open before it: it is
// gone when the session ended, or when the server, asked afterwards, reports none.
Transaction transactionAtFailure(const QueryTextStatement &failing, bool inTransactionBefore,
                                 const QueryResult &result)
{
    const bool ended = result.sessionEnded || !result.inTransactionAfter;
    if (!inTransactionBefore || !ended)
        return Transaction::Untouched;
    switch (failing.transaction) {
    case QueryTextStatement::Transaction::Stays:
        return Transaction::RolledBack;
    case QueryTextStatement::Transaction::CommitsFirst:
        // The server committed before the statement ran and failed; unless the session ended,
        // which it may have done before that commit.
        return result.sessionEnded ? Transaction::EndedUnclear : Transaction::Untouched;
    case QueryTextStatement::Transaction::MayEndInside:
        return Transaction::EndedUnclear;
    }
    return Transaction::Untouched;
}

// What became of the changes of the statements before the failing one, for a failure that ended
// their transaction: "the changes of statements 2 to 3 before it are undone, and so are those
// made in it before this text; those of statement 1 stay".
QString endedTransactionChanges(const QueryTextOutcome &outcome)
{
    const bool rolledBack = outcome.transaction == Transaction::RolledBack;
    const qint64 from = outcome.transactionFrom;
    QString said;
    if (from <= outcome.ran) {
        said = rolledBack ? u"the changes of %1 before it are undone"_s
                          : u"the server does not tell whether it committed or rolled back the "
                            "changes of %1 before it"_s;
        said = said.arg(statementSpan(from, outcome.ran));
        if (outcome.openBeforeText)
            said += rolledBack ? u", and so are those made in it before this text"_s
                               : u", and those made in it before this text"_s;
    } else if (outcome.openBeforeText) {
        said = rolledBack ? u"the changes made in it before this text are undone"_s
                          : u"the server does not tell whether it committed or rolled back the "
                            "changes made in it before this text"_s;
    }
    if (from > 1)
        said += u"; those of %1 stay"_s.arg(statementSpan(1, from - 1));
    return said;
}

} // namespace

QueryTextOutcome readTextOutcome(const QString &sentText, const QueryResult &result,
                                 SqlQuoting quoting)
{
    const QList<QueryTextStatement> statements = queryTextStatements(sentText, quoting);
    const QList<QueryResult::Returned> &results = result.results;
    const bool failed = !result.ok();
    // Of each statement that ran to its end: the place of its own result among the results.
    QList<qsizetype> ends;
    qsizetype next = 0;
    for (const QueryTextStatement &statement : statements) {
        if (next >= results.size())
            break;
        if (statement.returnsInnerResults) {
            // The result sets of what it ran inside, then its own result.
            while (next < results.size() && results.at(next).resultSet)
                ++next;
            if (next >= results.size()) {
                // One that fails midway ends the text without its own result; in a text that
                // ran to its end, its last result set was its own (an EXECUTE of a query).
                if (!failed)
                    ends.append(next - 1);
                break;
            }
        }
        ends.append(next++);
    }
    // Results the statements found in the text do not account for are statements too.
    for (; next < results.size(); ++next)
        ends.append(next);
    QueryTextOutcome outcome;
    outcome.ran = ends.size();
    if (!failed) {
        outcome.ran = qMax<qint64>(outcome.ran, statements.size());
        return outcome;
    }
    if (outcome.ran >= statements.size())
        return outcome; // the server read the text otherwise: its failing statement is unknown
    const bool inTransactionBefore =
        ends.isEmpty() ? result.inTransactionBefore : results.at(ends.last()).inTransaction;
    outcome.transaction =
        transactionAtFailure(statements.at(outcome.ran), inTransactionBefore, result);
    if (outcome.transaction != Transaction::Untouched)
        findTransactionStart(statements, ends, result, outcome);
    return outcome;
}

QString queryResultMessage(const QueryResult &result)
{
    if (!result.columns.isEmpty()) {
        const QString fetched = u"Fetched %1 rows"_s.arg(result.rows.size());
        if (result.resultSets() <= 1)
            return fetched;
        return fetched + u" (the text returned %1 result sets; only the first is shown)"_s.arg(
                             result.resultSets());
    }
    const QString affected = u"Affected rows: %1"_s.arg(result.affectedRows);
    const qint64 resultSets = result.resultSets();
    if (resultSets <= 0)
        return affected;
    if (resultSets == 1)
        return affected + u" (the text also returned a result set, which is not shown)"_s;
    return affected +
           u" (the text also returned %1 result sets, which are not shown)"_s.arg(resultSets);
}

QString stopCameTooLate(qint64 ran)
{
    if (ran <= 1)
        return u"Stop came too late: the statement ran in full."_s;
    return u"Stop came too late: all %1 statements of the text ran in full."_s.arg(ran);
}

QString queryErrorMessage(const QString &sentText, const QueryResult &result, QStringView separator,
                          SqlQuoting quoting)
{
    const QueryTextOutcome outcome = readTextOutcome(sentText, result, quoting);
    const qint64 ran = outcome.ran;
    QString said;
    switch (outcome.transaction) {
    case Transaction::Untouched:
        if (ran <= 0)
            return result.error;
        said = ran == 1 ? u"Statement 2 of the text failed; statement 1 before it ran, and its "
                          "changes stay."_s
                        : u"Statement %1 of the text failed; statements 1 to %2 before it ran, "
                          "and their changes stay."_s.arg(ran + 1)
                              .arg(ran);
        break;
    case Transaction::RolledBack:
        said = (ran <= 0 ? u"The server rolled back the transaction the text ran in: "_s
                         : u"Statement %1 of the text failed, and the server rolled back the "
                           "transaction it ran in: "_s.arg(ran + 1)) +
               endedTransactionChanges(outcome) + u'.';
        break;
    case Transaction::EndedUnclear:
        said = (ran <= 0 ? u"The transaction the text ran in ended with its first statement, "
                           "which failed: "_s
                         : u"Statement %1 of the text failed, and the transaction it ran in "
                           "ended with it: "_s.arg(ran + 1)) +
               endedTransactionChanges(outcome) + u'.';
        break;
    }
    return said + separator + result.error;
}

QString joinSentences(const QString &text, const QString &sentence)
{
    const QString first = text.trimmed();
    if (first.isEmpty())
        return sentence;
    const bool ended = first.endsWith(u'.') || first.endsWith(u'?') || first.endsWith(u'!');
    return first + (ended ? u" "_s : u". "_s) + sentence;
}

QString explainRefusal(qsizetype statements)
{
    return u"Explain takes one statement; the text holds %1. Select the one to explain."_s.arg(
        statements);
}
