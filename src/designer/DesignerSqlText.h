#pragma once

#include <QString>

// SQL text that every page of the designer writes.

// The string after COMMENT. COMMENT takes a plain quoted string only (no hex literal), so a
// backslash is written as an escape: a statement that holds one runs under the program's
// sql_mode (see ProgramSqlMode), never under NO_BACKSLASH_ESCAPES.
QString commentLiteral(const QString &text);
