#pragma once

#include <QStringView>

// The lexical rules of MySQL and MariaDB SQL text that the statement helpers share: where
// quoted strings and names end, and where comments start and end. Holds a view of the text.
class SqlLexer final
{
public:
    explicit SqlLexer(QStringView text)
        : m_text(text.utf16())
        , m_size(text.size())
    {}

    qsizetype size() const { return m_size; }
    const char16_t *data() const { return m_text; }
    // The character at `pos`; a NUL past the end.
    char16_t at(qsizetype pos) const { return pos < m_size ? m_text[pos] : u'\0'; }

    // Index after the closing quote of the string ('...' or "...") or name (`...`) whose
    // opening quote is at `open`; the end of the text when it never closes. In strings a
    // backslash escapes the next character; a doubled quote stands for itself.
    qsizetype endOfQuoted(qsizetype open) const;
    // Index after the "*/" that closes a block comment whose body starts at `from`; the end of
    // the text when none does.
    qsizetype endOfBlockComment(qsizetype from) const;
    // Index of the line end at or after `from`, or the end of the text.
    qsizetype endOfLine(qsizetype from) const;

    // "--" followed by a blank, a control character or the end, or "#": a comment to the end of
    // the line. ("--" glued to something else is two minus signs.)
    bool startsLineComment(qsizetype pos) const;
    // "/*" that is not an executable comment.
    bool startsPlainBlockComment(qsizetype pos) const;
    // The length of "/*!" or "/*M!" at `pos`, the executable comments that servers run (MySQL
    // and MariaDB, and MariaDB only); 0 when there is none.
    int executableCommentPrefix(qsizetype pos) const;

    static bool isBlank(char16_t c);
    static bool isLineEnd(char16_t c) { return c == u'\n' || c == u'\r'; }

private:
    const char16_t *m_text;
    qsizetype m_size;
};
