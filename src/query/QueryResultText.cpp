#include "QueryResultText.h"

using namespace Qt::StringLiterals;

QString queryResultMessage(const QueryResult &result)
{
    if (!result.columns.isEmpty()) {
        const QString fetched = u"Fetched %1 rows"_s.arg(result.rows.size());
        if (result.resultSets <= 1)
            return fetched;
        return fetched + u" (the text returned %1 result sets; only the first is shown)"_s.arg(
                             result.resultSets);
    }
    const QString affected = u"Affected rows: %1"_s.arg(result.affectedRows);
    if (result.resultSets <= 0)
        return affected;
    if (result.resultSets == 1)
        return affected + u" (the text also returned a result set, which is not shown)"_s;
    return affected + u" (the text also returned %1 result sets, which are not shown)"_s.arg(
                          result.resultSets);
}

QString queryErrorMessage(const QueryResult &result, QStringView separator)
{
    if (result.statementsRun <= 0)
        return result.error;
    const QString ran = result.statementsRun == 1
                            ? u"statement 1 before it ran, and its changes stay."_s
                            : u"statements 1 to %1 before it ran, and their changes stay."_s.arg(
                                  result.statementsRun);
    return u"Statement %1 of the text failed; "_s.arg(result.statementsRun + 1) + ran + separator +
           result.error;
}
