#include "SqlLexer.h"

#include <QChar>

qsizetype SqlLexer::endOfQuoted(qsizetype open) const
{
    const char16_t quote = m_text[open];
    const bool backslashEscapes = quote != u'`';
    qsizetype pos = open + 1;
    while (pos < m_size) {
        const char16_t c = m_text[pos];
        if (c == quote) {
            // A doubled quote stands for itself and keeps the string open.
            if (at(pos + 1) != quote)
                return pos + 1;
            pos += 2;
        } else if (c == u'\\' && backslashEscapes) {
            pos += 2;
        } else {
            ++pos;
        }
    }
    return m_size;
}

qsizetype SqlLexer::endOfBlockComment(qsizetype from) const
{
    for (qsizetype pos = from; pos + 1 < m_size; ++pos) {
        if (m_text[pos] == u'*' && m_text[pos + 1] == u'/')
            return pos + 2;
    }
    return m_size;
}

qsizetype SqlLexer::endOfLine(qsizetype from) const
{
    qsizetype pos = from;
    while (pos < m_size && !isLineEnd(m_text[pos]))
        ++pos;
    return pos;
}

bool SqlLexer::startsLineComment(qsizetype pos) const
{
    const char16_t c = at(pos);
    return c == u'#' || (c == u'-' && at(pos + 1) == u'-' && at(pos + 2) <= u' ');
}

bool SqlLexer::startsPlainBlockComment(qsizetype pos) const
{
    return at(pos) == u'/' && at(pos + 1) == u'*' && executableCommentPrefix(pos) == 0;
}

int SqlLexer::executableCommentPrefix(qsizetype pos) const
{
    if (at(pos) != u'/' || at(pos + 1) != u'*')
        return 0;
    if (at(pos + 2) == u'!')
        return 3;
    if (at(pos + 2) == u'M' && at(pos + 3) == u'!')
        return 4;
    return 0;
}

bool SqlLexer::isBlank(char16_t c)
{
    return c <= u' ' || (c >= 0x80 && QChar::isSpace(c));
}
