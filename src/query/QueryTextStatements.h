#pragma once

#include "SqlQuoting.h"

#include <QList>
#include <QStringView>

// The statements of a text that the query tab sends to the server whole, found as the server
// finds them: a ";" outside quotes and comments ends a statement, except inside the body of a
// compound statement (BEGIN ... END of CREATE PROCEDURE, FUNCTION, TRIGGER or EVENT, and an
// anonymous BEGIN NOT ATOMIC block), which the server reads as one statement with its body.
// What holds no token (blanks, comments, an empty statement between two ";") is no statement.
// Strings and names end where the session's `quoting` ends them.
struct QueryTextStatement
{
    // What becomes of a transaction open in the session when the statement runs.
    enum class Transaction {
        Stays,        // it runs inside it: reads, row changes, a SET that leaves autocommit alone
        CommitsFirst, // the server commits it before the statement runs (DDL, COMMIT, BEGIN, ...)
        MayEndInside, // it runs statements of its own, which may commit it or roll it back
    };

    // It may return the result sets of the statements it runs before its own result, which is
    // then no result set: a CALL, an anonymous block, and EXECUTE IMMEDIATE or SET STATEMENT ...
    // FOR of one. So is taken an EXECUTE of a prepared statement, unless the text prepared it
    // from a string that shows it is none, and EXECUTE IMMEDIATE of anything but a string: the
    // server's results do not tell a CALL's result sets from a query's.
    bool returnsInnerResults = false;
    Transaction transaction = Transaction::Stays;
};

QList<QueryTextStatement> queryTextStatements(QStringView text, SqlQuoting quoting = {});
