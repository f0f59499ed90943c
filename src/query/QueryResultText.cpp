#include "QueryResultText.h"

#include "QueryTextStatements.h"

using namespace Qt::StringLiterals;

qint64 statementsRun(const QString &sentText, const QueryResult &result, SqlQuoting quoting)
{
    const QList<QueryTextStatement> statements = queryTextStatements(sentText, quoting);
    const QList<bool> &results = result.results;
    const bool failed = !result.error.isEmpty();
    qint64 run = 0;
    qsizetype next = 0;
    for (const QueryTextStatement &statement : statements) {
        if (next >= results.size())
            break;
        if (statement.returnsInnerResults) {
            // The result sets of what it ran inside, then its own result.
            while (next < results.size() && results.at(next))
                ++next;
            if (next >= results.size()) {
                // One that fails midway ends the text without its own result; in a text that
                // ran to its end, its last result set was its own (an EXECUTE of a query).
                run += failed ? 0 : 1;
                break;
            }
        }
        ++next;
        ++run;
    }
    // Results the statements found in the text do not account for are statements too.
    run += results.size() - next;
    // A text that ran to its end ran every statement.
    return failed ? run : qMax<qint64>(run, statements.size());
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
    const qint64 ran = statementsRun(sentText, result, quoting);
    if (ran <= 0)
        return result.error;
    const QString before =
        ran == 1 ? u"statement 1 before it ran, and its changes stay."_s
                 : u"statements 1 to %1 before it ran, and their changes stay."_s.arg(ran);
    return u"Statement %1 of the text failed; "_s.arg(ran + 1) + before + separator + result.error;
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
