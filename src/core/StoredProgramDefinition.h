#pragma once

#include "SqlTextHelpers.h"

#include <QByteArrayView>
#include <QList>
#include <QStringView>

// Whether the statement whose tokens (tokenizeSql of `text`) start at `start` defines a stored
// program: CREATE [OR REPLACE] [DEFINER = user] [AGGREGATE] PROCEDURE | FUNCTION | TRIGGER |
// EVENT, or ALTER [DEFINER = user] EVENT. The server reads such a statement with its body as
// one, and keeps the session's sql_mode with the program, to run its body under it.
bool definesStoredProgram(QStringView text, const QList<SqlToken> &tokens, qsizetype start = 0);
// The same for a statement of a script, as its bytes, wherever its first words stand (after
// blanks, comments and an executable comment's opening, as dumps write it).
bool definesStoredProgram(QByteArrayView statement);
