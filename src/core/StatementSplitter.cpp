#include "StatementSplitter.h"

#include "SqlLexer.h"

namespace {

// One pass over a text. Statement text is copied from the text in runs; a removed comment
// ends a run and leaves one blank in its place, so the tokens around it stay apart. With
// `DoubleBytes`, the text's client character set has double-byte characters whose second byte
// may be an ASCII sign (Shift-JIS, Big5, GBK): each such character is read whole, as the server
// reads it; without, every byte is read alone.
template <typename Char, bool DoubleBytes> class Scan
{
public:
    using Splitter = BasicStatementSplitter<Char>;
    using String = typename Splitter::String;
    using View = typename Splitter::View;

    Scan(View text, bool atEnd, String &delimiter, SqlQuoting quoting, QList<String> &statements,
         QList<qsizetype> *ends, qsizetype limit)
        : m_lexer(text, quoting)
        , m_text(m_lexer.data())
        , m_size(text.size())
        , m_atEnd(atEnd)
        , m_delimiter(delimiter)
        , m_statements(statements)
        , m_ends(ends)
        , m_limit(limit)
    {}

    // Where the unfinished rest starts: the end once the text ends the script, unless the
    // limit stopped the scan first.
    qsizetype run()
    {
        while (m_pos < m_size && !m_stopped)
            step();
        if (m_atEnd && !m_full) {
            finishStatement(m_size, m_size);
            return m_size;
        }
        return m_consumed;
    }

private:
    using Lexer = BasicSqlLexer<Char>;

    static String copyOf(View text)
    {
        if constexpr (sizeof(Char) == 1)
            return text.toByteArray();
        else
            return text.toString();
    }
    static View blank()
    {
        if constexpr (sizeof(Char) == 1)
            return " ";
        else
            return u" ";
    }

    void step()
    {
        if constexpr (DoubleBytes) {
            if (const qsizetype end = m_lexer.characterEnd(m_pos); end > m_pos + 1) {
                // Text, whatever its second byte reads as alone.
                m_blank = false;
                if (m_use == Use::AwaitingName)
                    m_use = Use::NameGiven;
                m_pos = end;
                return;
            }
        }
        const Char c = m_text[m_pos];
        if (m_blank && (c == Char('D') || c == Char('d')) && takeDelimiterCommand())
            return;
        if (m_blank && (c == Char('U') || c == Char('u')) && takeUseWord())
            return;
        if (m_use == Use::NameGiven && Lexer::isLineEnd(c)) {
            // The line end stays, as a blank before the next statement.
            finishStatement(m_pos, m_pos);
            m_runStart = m_pos;
            m_consumed = m_pos;
            return;
        }
        if (c == m_delimiter.front() && startsWithDelimiter()) {
            finishStatement(m_pos, m_pos + m_delimiter.size());
            m_pos += m_delimiter.size();
            m_runStart = m_pos;
            m_consumed = m_pos;
            return;
        }
        switch (c) {
        case Char('\''):
        case Char('"'):
        case Char('`'):
            m_pos = m_lexer.endOfQuoted(m_pos);
            m_blank = false;
            noteUseName();
            return;
        case Char('-'):
        case Char('#'):
            if (m_lexer.startsLineComment(m_pos)) {
                // The line end stays as the blank that separates the tokens around the comment.
                dropText(m_lexer.endOfLine(m_pos), View());
                return;
            }
            break;
        case Char('/'):
            if (const int prefix = m_lexer.executableCommentPrefix(m_pos); prefix > 0) {
                // Executable comments are statements the server runs: keep them whole.
                m_pos = m_lexer.endOfExecutableComment(m_pos + prefix);
                m_blank = false;
                noteUseName();
                return;
            }
            if (m_lexer.startsPlainBlockComment(m_pos)) {
                dropText(m_lexer.endOfBlockComment(m_pos + 2), blank());
                return;
            }
            break;
        default:
            break;
        }
        if (m_blank && !Lexer::isBlank(c))
            m_blank = false;
        if (m_use == Use::AwaitingName && !Lexer::isBlank(c))
            m_use = Use::NameGiven;
        ++m_pos;
    }

    void noteUseName()
    {
        if (m_use == Use::AwaitingName)
            m_use = Use::NameGiven;
    }

    // Drops the text from the current position up to `end`, writing `replacement` instead.
    void dropText(qsizetype end, View replacement)
    {
        keepRun(m_pos);
        m_buffer.append(replacement);
        m_pos = end;
        m_runStart = end;
    }

    void keepRun(qsizetype end)
    {
        if (end > m_runStart)
            m_buffer.append(View(m_text + m_runStart, end - m_runStart));
        m_runStart = end;
    }

    // The statement's text ends at `end`, its delimiter at `after`.
    void finishStatement(qsizetype end, qsizetype after)
    {
        View statement;
        if (m_buffer.isEmpty()) {
            statement = View(m_text + m_runStart, end - m_runStart);
        } else {
            keepRun(end);
            statement = m_buffer;
        }
        statement = statement.trimmed();
        if (!statement.isEmpty()) {
            m_statements.append(copyOf(statement));
            if (m_ends)
                m_ends->append(after);
            if (++m_found == m_limit) {
                m_full = true;
                m_stopped = true;
            }
        }
        m_buffer.clear();
        m_blank = true;
        m_use = Use::No;
    }

    bool startsWithDelimiter() const
    {
        return View(m_text + m_pos, m_size - m_pos).startsWith(m_delimiter);
    }

    // A line "DELIMITER <text>" at the start of a statement sets the text that ends statements
    // from then on. The whole line is dropped. A line not ended yet in a text that does not end
    // the script stops the scan: the rest of the line may still change the delimiter.
    bool takeDelimiterCommand()
    {
        static constexpr char keyword[] = "DELIMITER";
        static constexpr qsizetype keywordSize = sizeof(keyword) - 1;
        if (m_size - m_pos <= keywordSize)
            return false;
        for (qsizetype i = 0; i < keywordSize; ++i) {
            const unsigned c = Lexer::code(m_text[m_pos + i]);
            if ((c | 0x20u) != unsigned(keyword[i] | 0x20))
                return false;
        }
        const Char after = m_text[m_pos + keywordSize];
        if (after != Char(' ') && after != Char('\t'))
            return false;
        qsizetype pos = m_pos + keywordSize;
        while (pos < m_size && (m_text[pos] == Char(' ') || m_text[pos] == Char('\t')))
            ++pos;
        const qsizetype tokenStart = pos;
        while (pos < m_size && !Lexer::isBlank(m_text[pos]))
            ++pos;
        const qsizetype tokenEnd = pos;
        pos = m_lexer.endOfLine(pos);
        if (pos == m_size && !m_atEnd) {
            m_stopped = true;
            return true;
        }
        if (tokenEnd > tokenStart)
            m_delimiter = copyOf(View(m_text + tokenStart, tokenEnd - tokenStart));
        m_buffer.clear();
        m_pos = pos;
        m_runStart = pos;
        m_consumed = pos;
        return true;
    }

    // A statement that starts with the word USE, followed by a blank or a quote: the client
    // reads it as a line of its own, which needs no delimiter, so it ends at the end of the line
    // that holds the database's name (at its delimiter when that comes first). A USE without
    // its delimiter thus never takes the statement on the next line with it.
    bool takeUseWord()
    {
        if (m_size - m_pos <= 3)
            return false;
        for (qsizetype i = 0; i < 3; ++i) {
            if ((Lexer::code(m_text[m_pos + i]) | 0x20u) != unsigned("use"[i]))
                return false;
        }
        const Char after = m_text[m_pos + 3];
        if (!Lexer::isBlank(after) && after != Char('`') && after != Char('\'') &&
            after != Char('"'))
            return false;
        m_use = Use::AwaitingName;
        m_blank = false;
        m_pos += 3;
        return true;
    }

    Lexer m_lexer;
    const Char *m_text;
    qsizetype m_size;
    bool m_atEnd;
    String &m_delimiter;
    QList<String> &m_statements;
    QList<qsizetype> *m_ends;
    qsizetype m_limit;
    qsizetype m_found = 0;
    qsizetype m_pos = 0;
    qsizetype m_runStart = 0; // start of the text not yet copied into m_buffer
    qsizetype m_consumed = 0; // end of the last statement or DELIMITER line taken
    String m_buffer;          // the current statement, once a comment was cut out of it
    bool m_blank = true;      // the current statement holds nothing but blanks so far
    bool m_stopped = false;
    bool m_full = false; // the limit of statements is reached
    enum class Use { No, AwaitingName, NameGiven };
    Use m_use = Use::No; // how far into a USE statement the scan is
};

} // namespace

template <typename Char>
QList<typename BasicStatementSplitter<Char>::String>
BasicStatementSplitter<Char>::splitAll(View script)
{
    QList<String> statements;
    BasicStatementSplitter<Char>().split(script, true, statements);
    return statements;
}

template <typename Char>
qsizetype BasicStatementSplitter<Char>::split(View text, bool atEnd, QList<String> &statements,
                                              QList<qsizetype> *ends, qsizetype limit)
{
    if constexpr (sizeof(Char) == 1) {
        if (m_quoting.charset != SqlQuoting::Charset::AsciiSafe)
            return Scan<Char, true>(text, atEnd, m_delimiter, m_quoting, statements, ends, limit)
                .run();
    }
    return Scan<Char, false>(text, atEnd, m_delimiter, m_quoting, statements, ends, limit).run();
}

template <typename Char> BasicStatementSplitter<Char>::BasicStatementSplitter()
{
    if constexpr (sizeof(Char) == 1)
        m_delimiter = QByteArrayLiteral(";");
    else
        m_delimiter = QStringLiteral(";");
}

template class BasicStatementSplitter<char16_t>;
template class BasicStatementSplitter<char>;
