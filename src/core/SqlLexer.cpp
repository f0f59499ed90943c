#include "SqlLexer.h"

#include <QChar>

template <typename Char>
template <bool DoubleBytes>
qsizetype BasicSqlLexer<Char>::endOfQuotedReading(qsizetype open) const
{
    const Char quote = m_text[open];
    // A backslash never escapes inside a backtick name or a double-quoted name under ANSI_QUOTES,
    // so `a\` closes at its second backtick.
    const bool backslashEscapes = m_quoting.backslashEscapes && quote != Char('`') &&
                                  !(quote == Char('"') && m_quoting.doubleQuotedNames);
    qsizetype pos = open + 1;
    while (pos < m_size) {
        const Char c = m_text[pos];
        if (c == quote) {
            // A doubled quote stands for itself and keeps the string open.
            if (at(pos + 1) != quote)
                return pos + 1;
            pos += 2;
        } else if (c == Char('\\') && backslashEscapes) {
            // Skipping two keeps an escaped quote inside: 'a\'b' stays open past the middle quote.
            // A backslash as the last character moves pos past m_size, and the loop ends with
            // m_size.
            pos += 2;
        } else if constexpr (DoubleBytes) {
            // A double-byte character whose second byte is a quote or backslash is stepped over
            // whole, so that byte neither closes nor escapes.
            pos = characterEnd(pos);
        } else {
            ++pos;
        }
    }
    return m_size;
}

template <typename Char> qsizetype BasicSqlLexer<Char>::endOfQuoted(qsizetype open) const
{
    // Text without double-byte characters is read byte by byte, as fast as can be.
    return readsDoubleBytes() ? endOfQuotedReading<true>(open) : endOfQuotedReading<false>(open);
}

template <typename Char> qsizetype BasicSqlLexer<Char>::endOfBlockComment(qsizetype from) const
{
    // The pos + 1 < m_size bound keeps both reads in range; an unclosed comment runs to the end of
    // the text.
    for (qsizetype pos = from; pos + 1 < m_size; ++pos) {
        if (m_text[pos] == Char('*') && m_text[pos + 1] == Char('/'))
            return pos + 2;
    }
    return m_size;
}

template <typename Char> qsizetype BasicSqlLexer<Char>::endOfExecutableComment(qsizetype from) const
{
    qsizetype pos = from;
    while (pos + 1 < m_size) {
        const Char c = m_text[pos];
        if (c == Char('*') && m_text[pos + 1] == Char('/'))
            return pos + 2;
        if (c == Char('\'') || c == Char('"') || c == Char('`'))
            pos = endOfQuoted(pos);
        else if ((c == Char('-') || c == Char('#')) && startsLineComment(pos))
            pos = endOfLine(pos);
        else
            pos = characterEnd(pos);
    }
    return m_size;
}

template <typename Char> qsizetype BasicSqlLexer<Char>::endOfLine(qsizetype from) const
{
    qsizetype pos = from;
    while (pos < m_size && !isLineEnd(m_text[pos]))
        ++pos;
    return pos;
}

template <typename Char> bool BasicSqlLexer<Char>::startsLineComment(qsizetype pos) const
{
    const Char c = at(pos);
    return c == Char('#') ||
           (c == Char('-') && at(pos + 1) == Char('-') && code(at(pos + 2)) <= ' ');
}

template <typename Char> bool BasicSqlLexer<Char>::startsPlainBlockComment(qsizetype pos) const
{
    return at(pos) == Char('/') && at(pos + 1) == Char('*') && executableCommentPrefix(pos) == 0;
}

template <typename Char> int BasicSqlLexer<Char>::executableCommentPrefix(qsizetype pos) const
{
    if (at(pos) != Char('/') || at(pos + 1) != Char('*'))
        return 0;
    if (at(pos + 2) == Char('!'))
        return 3;
    if (at(pos + 2) == Char('M') && at(pos + 3) == Char('!'))
        return 4;
    return 0;
}

template <typename Char> bool BasicSqlLexer<Char>::isBlank(Char c)
{
    // For bytes, everything at or below space counts. For char16_t, characters from 0x80 are asked
    // of QChar::isSpace, so Unicode spaces are blanks too.
    if constexpr (sizeof(Char) == 1)
        return code(c) <= ' ';
    else
        return c <= u' ' || (c >= 0x80 && QChar::isSpace(c));
}

template class BasicSqlLexer<char16_t>;
template class BasicSqlLexer<char>;
