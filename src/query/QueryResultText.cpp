#include "QueryResultText.h"

#include "SqlTextHelpers.h"

using namespace Qt::StringLiterals;

namespace {

// For each statement of the text in order, whether it is a CALL: a statement starts with the
// text's first token and after every ";". A ";" inside a compound statement's body starts no
// statement of the server's, which is why this is read only when the text holds a CALL at all.
QList<bool> callStatements(QStringView text)
{
    QList<bool> calls;
    bool atStart = true;
    for (const SqlToken &token : tokenizeSql(text)) {
        const QStringView word = text.mid(token.start, token.length);
        if (token.kind == SqlToken::Kind::Symbol && word == u";") {
            atStart = true;
            continue;
        }
        if (atStart)
            calls.append(token.kind == SqlToken::Kind::Word &&
                         word.compare(u"CALL", Qt::CaseInsensitive) == 0);
        atStart = false;
    }
    return calls;
}

} // namespace

qint64 statementsRun(const QString &sentText, const QueryResult &result)
{
    const QList<bool> &results = result.results;
    const QList<bool> calls = callStatements(sentText);
    if (!calls.contains(true))
        return results.size();
    qint64 run = 0;
    qsizetype next = 0;
    for (const bool isCall : calls) {
        if (next >= results.size())
            break;
        if (isCall) {
            // The procedure's result sets, then the CALL's own result; a procedure that fails
            // midway ends the text without it.
            while (next < results.size() && results.at(next))
                ++next;
            if (next >= results.size())
                break;
        }
        ++next;
        ++run;
    }
    // Results the statements found in the text do not account for are statements too.
    return run + (results.size() - next);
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

QString queryErrorMessage(const QString &sentText, const QueryResult &result, QStringView separator)
{
    const qint64 ran = statementsRun(sentText, result);
    if (ran <= 0)
        return result.error;
    const QString before =
        ran == 1 ? u"statement 1 before it ran, and its changes stay."_s
                 : u"statements 1 to %1 before it ran, and their changes stay."_s.arg(ran);
    return u"Statement %1 of the text failed; "_s.arg(ran + 1) + before + separator + result.error;
}
