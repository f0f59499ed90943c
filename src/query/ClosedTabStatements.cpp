/*
 * Turns the late answers to closed tabs' statements into notices for the user. adopt waits on the
 * future through whenFinished. When the answer arrives, answered passes the text and result to
 * closedTabNotice and emits statementRan only when that returns a notice.
 */
#include "ClosedTabStatements.h"

#include "QueryResultText.h"

#include "WhenFinished.h"

using namespace Qt::StringLiterals;

namespace {

// The text as a notice shows it: on one line, and cut when it is long.
QString shortText(const QString &sql)
{
    constexpr qsizetype kShown = 160;
    const QString line = sql.simplified();
    // A 200-character text keeps its first 160 characters plus an ellipsis; simplified() first
    // folds line breaks and runs of blanks into single spaces.
    return line.size() <= kShown ? line : line.left(kShown) + u'\u2026';
}

} // namespace

std::optional<QString> closedTabNotice(const QString &tab, const QString &sql,
                                       const QueryResult &result, SqlQuoting quoting)
{
    const bool failed = !result.error.isEmpty();
    const qint64 run = readTextOutcome(sql, result, quoting).ran;
    if (sql.isEmpty() || (failed && run <= 0))
        return std::nullopt;
    const QString lead = failed ? u"The tab '%1' was closed, but part of its text ran:"_s
                                : u"The tab '%1' was closed, but its text ran:"_s;
    const QString ran = failed ? queryErrorMessage(sql, result, u" ", quoting)
                               : stopCameTooLate(qMax<qint64>(1, run));
    return lead.arg(tab) + u"\n\n"_s + shortText(sql) + u"\n\n"_s + ran;
}

ClosedTabStatements::ClosedTabStatements(QObject *parent)
    : QObject(parent)
{}

void ClosedTabStatements::adopt(const QString &tab, const QFuture<QueryExecution::Sent> &answer)
{
    whenFinished(this, answer,
                 [this, tab](const QueryExecution::Sent &sent) { answered(tab, sent); });
}

void ClosedTabStatements::answered(const QString &tab, const QueryExecution::Sent &sent)
{
    if (const std::optional<QString> notice =
            closedTabNotice(tab, sent.sql, sent.result, sent.quoting))
        emit statementRan(*notice);
}
