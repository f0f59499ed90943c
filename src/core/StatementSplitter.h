#pragma once

#include "SqlQuoting.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <type_traits>

// Splits SQL script text into its statements: at the delimiter (";" until a "DELIMITER <text>"
// line, at the start of a statement, sets another) outside quotes and comments. A USE statement
// also ends at the end of the line that names its database, as the standard client reads it, so
// a USE line without a delimiter stays alone. Plain comments are removed and leave a blank
// behind, so that the tokens around them stay apart; executable comments (/*! */, /*M! */) are
// kept whole, since the server runs them, and a "*/" inside one of their strings does not end
// them. Every statement is trimmed and given without its delimiter; empty ones are dropped.
// Strings and quoted names are read under a quoting (SqlQuoting), which the session that runs
// the statements decides: a script that changes it between two statements is split with the
// quoting of each.
//
// Works on characters (char16_t, for text in memory) or on the bytes of a script (char): a
// script read from a file is split as it comes, its bytes never decoded, so that text in any
// encoding, and raw binary inside string literals, reaches the server unchanged. The bytes are
// read in the quoting's client character set: in Shift-JIS, Big5 or GBK a character's second
// byte is part of it, whatever ASCII sign it reads as alone.
template <typename Char> class BasicStatementSplitter final
{
public:
    using String = std::conditional_t<sizeof(Char) == 1, QByteArray, QString>;
    using View = std::conditional_t<sizeof(Char) == 1, QByteArrayView, QStringView>;

    BasicStatementSplitter();

    // The statements of a whole script.
    static QList<String> splitAll(View script);

    // For a script that arrives in parts: appends to `statements` each statement that ends
    // within `text` and returns where the unfinished rest of `text` starts. Hand that rest
    // again, followed by the next part, to the next call. With `atEnd`, `text` ends the script:
    // its rest is the last statement, and all of it is consumed. A DELIMITER line holds for the
    // later calls. With `ends`, each statement appended also appends where it ends in `text`:
    // just past its delimiter, or the end of `text` for a last statement that has none. With a
    // `limit`, the split stops after that many statements, and what it returns is where the
    // text after the last of them starts.
    qsizetype split(View text, bool atEnd, QList<String> &statements,
                    QList<qsizetype> *ends = nullptr, qsizetype limit = -1);

    // How strings and quoted names are read from the next statement on: a backslash escapes
    // by default, and "..." is a string.
    SqlQuoting quoting() const { return m_quoting; }
    void setQuoting(SqlQuoting quoting) { m_quoting = quoting; }

private:
    String m_delimiter;
    SqlQuoting m_quoting;
};

using StatementSplitter = BasicStatementSplitter<char16_t>;
using ScriptBytesSplitter = BasicStatementSplitter<char>;

extern template class BasicStatementSplitter<char16_t>;
extern template class BasicStatementSplitter<char>;
