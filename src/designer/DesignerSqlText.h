#pragma once

#include <QString>

// SQL text that every page of the designer writes.

// The string after COMMENT. COMMENT takes a plain quoted string only (no hex literal), so a
// backslash is written as an escape, which the server reads as meant unless the session runs
// NO_BACKSLASH_ESCAPES.
QString commentLiteral(const QString &text);
