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
    // A CALL or an anonymous block: the server returns the result sets of the statements it
    // runs inside before the statement's own result.
    bool returnsInnerResults = false;
};

QList<QueryTextStatement> queryTextStatements(QStringView text, SqlQuoting quoting = {});
