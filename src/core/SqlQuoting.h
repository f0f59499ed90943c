#pragma once

#include <QMetaType>
#include <QStringView>

// Where a session's quoted strings and names end, which two flags of its sql_mode change:
// NO_BACKSLASH_ESCAPES makes a backslash inside a string an ordinary character, and
// ANSI_QUOTES makes "..." a name, inside which a backslash never escapes. The same text can so
// hold one statement for one session and two for another.
struct SqlQuoting
{
    bool backslashEscapes = true;   // off under NO_BACKSLASH_ESCAPES
    bool doubleQuotedNames = false; // ANSI_QUOTES (also part of ANSI, ORACLE, ...)

    // From the value of @@sql_mode, which the server gives with combination modes spelt out.
    static SqlQuoting fromSqlMode(QStringView sqlMode);
    // Whether some sql_mode reads `text` otherwise than another: only a backslash or a double
    // quote can make a difference.
    static bool mayDiffer(QStringView text);

    friend bool operator==(const SqlQuoting &, const SqlQuoting &) = default;
};

Q_DECLARE_METATYPE(SqlQuoting)
