#pragma once

#include "SqlQuoting.h"

#include <QByteArrayView>
#include <QStringView>

#include <type_traits>

// The lexical rules of MySQL and MariaDB SQL text that the statement helpers share: where
// quoted strings and names end, and where comments start and end. Holds a view of the text,
// either characters (char16_t) or the bytes of a script read from a file (char); the quote,
// comment and delimiter characters are ASCII, so the rules are the same for UTF-8 bytes. Bytes
// in a client character set whose double-byte characters may end with an ASCII byte (Shift-JIS,
// Big5, GBK) are read character by character, as the server reads them: such a byte is part of
// its character, never a quote, a backslash or a delimiter.
template <typename Char> class BasicSqlLexer final
{
    static_assert(std::is_same_v<Char, char16_t> || std::is_same_v<Char, char>);

public:
    explicit BasicSqlLexer(QStringView text,
                           SqlQuoting quoting = {}) requires std::is_same_v<Char, char16_t>
        : m_text(text.utf16()), m_size(text.size()), m_quoting(quoting)
    {}
    explicit BasicSqlLexer(QByteArrayView text,
                           SqlQuoting quoting = {}) requires std::is_same_v<Char, char>
        : m_text(text.data()), m_size(text.size()), m_quoting(quoting)
    {}

    qsizetype size() const { return m_size; }
    const Char *data() const { return m_text; }
    // The character at `pos`; a NUL past the end.
    Char at(qsizetype pos) const { return pos < m_size ? m_text[pos] : Char(0); }

    // Index after the closing quote of the string ('...' or "...") or name (`...`) whose
    // opening quote is at `open`; the end of the text when it never closes. In strings a
    // backslash escapes the next character, unless the quoting says otherwise; a doubled quote
    // stands for itself.
    qsizetype endOfQuoted(qsizetype open) const;
    // Whether "..." is a name rather than a string.
    bool doubleQuotesName() const { return m_quoting.doubleQuotedNames; }
    // Index after the "*/" that closes a block comment whose body starts at `from`; the end of
    // the text when none does.
    qsizetype endOfBlockComment(qsizetype from) const;
    // The same for an executable comment, whose text the server reads as SQL: a "*/" inside one
    // of its strings, quoted names or line comments does not close it.
    qsizetype endOfExecutableComment(qsizetype from) const;
    // Index of the line end at or after `from`, or the end of the text.
    qsizetype endOfLine(qsizetype from) const;
    // Index after the character at `pos`: past both bytes of a double-byte character of the
    // quoting's client character set, else pos + 1.
    qsizetype characterEnd(qsizetype pos) const
    {
        if constexpr (sizeof(Char) == 1) {
            // An ASCII byte, most of any text, is a character of its own: asked first.
            if (code(m_text[pos]) > 0x80 && m_quoting.charset != SqlQuoting::Charset::AsciiSafe &&
                pos + 1 < m_size &&
                SqlQuoting::isDoubleByte(m_quoting.charset, code(m_text[pos]),
                                         code(m_text[pos + 1])))
                return pos + 2;
        }
        return pos + 1;
    }
    // Whether characterEnd may step over two bytes: the text's client character set has
    // double-byte characters that may end with an ASCII byte.
    bool readsDoubleBytes() const
    {
        return sizeof(Char) == 1 && m_quoting.charset != SqlQuoting::Charset::AsciiSafe;
    }

    // "--" followed by a blank, a control character or the end, or "#": a comment to the end of
    // the line. ("--" glued to something else is two minus signs.)
    bool startsLineComment(qsizetype pos) const;
    // "/*" that is not an executable comment.
    bool startsPlainBlockComment(qsizetype pos) const;
    // The length of "/*!" or "/*M!" at `pos`, the executable comments that servers run (MySQL
    // and MariaDB, and MariaDB only); 0 when there is none.
    int executableCommentPrefix(qsizetype pos) const;

    // The character's code: bytes count from 0 to 255, whatever the signedness of char.
    static unsigned code(Char c) { return static_cast<std::make_unsigned_t<Char>>(c); }
    // Control characters and blanks; for characters also the other Unicode spaces (bytes of a
    // multi-byte UTF-8 sequence are never blanks).
    static bool isBlank(Char c);
    static bool isLineEnd(Char c) { return c == Char('\n') || c == Char('\r'); }

private:
    template <bool DoubleBytes> Q_ALWAYS_INLINE qsizetype endOfQuotedReading(qsizetype open) const;

    const Char *m_text;
    qsizetype m_size;
    SqlQuoting m_quoting;
};

using SqlLexer = BasicSqlLexer<char16_t>;

extern template class BasicSqlLexer<char16_t>;
extern template class BasicSqlLexer<char>;
