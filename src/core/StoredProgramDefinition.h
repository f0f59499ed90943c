#pragma once

#include "SqlTextHelpers.h"

#include <QList>
#include <QStringView>

// Whether the statement whose tokens (tokenizeSql of `text`) start at `start` defines a stored
// program: CREATE [OR REPLACE] [DEFINER = user] [AGGREGATE] PROCEDURE | FUNCTION | TRIGGER |
// EVENT, or ALTER [DEFINER = user] EVENT. The server reads such a statement with its body as
// one, and keeps the session's sql_mode with the program, to run its body under it.
bool definesStoredProgram(QStringView text, const QList<SqlToken> &tokens, qsizetype start = 0);
