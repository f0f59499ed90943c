#pragma once

#include "QueryExecution.h"
#include "QueryResult.h"
#include "SqlQuoting.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

// What to tell of a statement text `sql` of the closed tab titled `tab` that came back with
// `result`: that it ran in full, or which of its statements ran before one failed or was stopped,
// read as the open tab reads it. Nothing when none of it ran: the stop ended it in time, it
// failed at once, or it was never sent.
std::optional<QString> closedTabNotice(const QString &tab, const QString &sql,
                                       const QueryResult &result, SqlQuoting quoting = {});

// Takes over the statements of query tabs that have closed before the server answered them. A
// closed tab's stop goes on until the server has answered, and the statement may still have run
// meanwhile, in full or in part: the stop came too late, or could not reach the server in time.
// Nobody is left in the tab to say so, so once the answer comes, what ran of it is told here,
// naming the tab (statementRan). Lives as long as the window whose tabs it serves.
class ClosedTabStatements final : public QObject
{
    Q_OBJECT

public:
    explicit ClosedTabStatements(QObject *parent = nullptr);

    // The answer of a statement of the closed tab titled `tab`, still on its way.
    void adopt(const QString &tab, const QFuture<QueryExecution::Sent> &answer);
    // Such an answer, come back.
    void answered(const QString &tab, const QueryExecution::Sent &sent);

signals:
    // A statement of a closed tab ran (closedTabNotice).
    void statementRan(const QString &notice);
};
