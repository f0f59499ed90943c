#pragma once

#include "ResultError.h"
#include "UserTransaction.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>

// What a statement returned: the first result set and the affected-row count, or the error
// (empty on success). SQL NULL is an invalid (default-constructed) QVariant.
struct [[nodiscard]] QueryResult : ResultError
{
    // One result of a text of several statements, as the server returned it.
    struct Returned
    {
        bool resultSet = false; // rows and columns, not a statement's plain answer
        // The session was inside a transaction after it (SERVER_STATUS_IN_TRANS): one whose
        // work is not committed yet, not merely autocommit off.
        bool inTransaction = false;
    };

    QList<QString> columns;
    // The type of each of `columns` as the server described its field, in the words of
    // information_schema.COLUMNS.DATA_TYPE, a YEAR with its width ("int", "year(2)", "year(4)").
    QList<QString> columnTypes;
    QList<QList<QVariant>> rows;
    qint64 affectedRows = 0;
    // What a text of several statements returned, one entry per result in server order (only
    // the first result set is in `columns` and `rows`). The server gives one result per
    // statement it ran, and a CALL one more per result set of its procedure. A failing
    // statement adds no entry and ends the text, so an error with no entries means the first
    // statement failed (or nothing was sent).
    QList<Returned> results;
    // The session's transaction, as for Returned::inTransaction: right before the text went, and
    // once it has ended. A failure reports nothing of the session, so after one the server was
    // asked; a session that the failure ended holds none.
    bool inTransactionBefore = false;
    bool inTransactionAfter = false;
    // The failure ended the session: it was killed, or the connection was lost.
    bool sessionEnded = false;
    // The connection was found lost on the way and opened again, and the session that ended held
    // a transaction of the user's: the server rolled it back.
    EndedUserTransaction endedTransaction;

    qint64 resultSets() const
    {
        return std::count_if(results.cbegin(), results.cend(),
                             [](const Returned &returned) { return returned.resultSet; });
    }
};
