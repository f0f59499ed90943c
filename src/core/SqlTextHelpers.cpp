#include "SqlTextHelpers.h"

#include <QDate>
#include <QDateTime>
#include <QTextStream>
#include <QTime>
#include <QVariant>

#include <charconv>

using namespace Qt::StringLiterals;

namespace {

template <typename Number> void appendNumber(QString &out, Number value)
{
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(QLatin1StringView(buffer, result.ptr - buffer));
}

void appendQuoted(QString &out, QStringView text)
{
    out.append(u'\'');
    appendEscapedSqlStringContents(out, text);
    out.append(u'\'');
}

// What stands for c inside a quoted literal, or nothing when c stands for itself.
QLatin1StringView stringEscape(char16_t c)
{
    switch (c) {
    case u'\\':
        return "\\\\"_L1;
    case u'\'':
        return "''"_L1;
    case u'\r':
        return "\\r"_L1;
    case u'\n':
        return "\\n"_L1;
    case u'\t':
        return "\\t"_L1;
    case u'\0':
        return "\\0"_L1;
    case u'\b':
        return "\\b"_L1;
    default: // a form feed stays as it is: the server reads \f as the letter f
        return {};
    }
}

// Writes X'hex' to a buffer of room enough for it, of characters or of bytes.
template <typename Char> void writeHexLiteral(Char *dst, QByteArrayView bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    *dst++ = Char(u'X');
    *dst++ = Char(u'\'');
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *dst++ = Char(char16_t(digits[b >> 4]));
        *dst++ = Char(char16_t(digits[b & 0xF]));
    }
    *dst = Char(u'\'');
}

bool isBlank(char16_t c)
{
    return c <= u' ' || (c >= 0x80 && QChar::isSpace(c));
}

bool isLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

// Index after the quote that closes the one at `open`, or the end when it never closes. A
// doubled quote stands for itself; a backslash escapes the next character in strings, not in
// backtick names.
qsizetype endOfQuoted(QStringView text, qsizetype open)
{
    const char16_t quote = text[open].unicode();
    const bool backslashEscapes = quote != u'`';
    qsizetype pos = open + 1;
    while (pos < text.size()) {
        const char16_t c = text[pos].unicode();
        if (c == quote) {
            if (pos + 1 >= text.size() || text[pos + 1] != quote)
                return pos + 1;
            pos += 2;
        } else if (c == u'\\' && backslashEscapes) {
            pos += 2;
        } else {
            ++pos;
        }
    }
    return text.size();
}

// Index after the "*/" that closes a block comment whose text starts at `from`.
qsizetype endOfBlockComment(QStringView text, qsizetype from)
{
    for (qsizetype pos = from; pos + 1 < text.size(); ++pos) {
        if (text[pos] == u'*' && text[pos + 1] == u'/')
            return pos + 2;
    }
    return text.size();
}

// "--" starts a comment only before a blank, a control character or the end.
bool startsDashComment(QStringView text, qsizetype pos)
{
    return text[pos] == u'-' && pos + 1 < text.size() && text[pos + 1] == u'-' &&
           (pos + 2 >= text.size() || text[pos + 2] <= u' ');
}

qsizetype endOfLine(QStringView text, qsizetype pos)
{
    while (pos < text.size() && !isLineEnd(text[pos].unicode()))
        ++pos;
    return pos;
}

// One pass over a script. Statement text is copied from the script in runs; a removed comment
// ends a run and leaves one blank in its place, so the tokens around it stay apart.
class StatementSplitter
{
public:
    explicit StatementSplitter(QStringView script)
        : m_text(script.utf16())
        , m_size(script.size())
    {}

    QList<QString> run()
    {
        while (m_pos < m_size)
            step();
        finishStatement(m_size);
        return std::move(m_statements);
    }

private:
    char16_t at(qsizetype pos) const { return pos < m_size ? m_text[pos] : u'\0'; }
    QStringView view() const { return QStringView(m_text, m_size); }

    void step()
    {
        const char16_t c = m_text[m_pos];
        if (m_blank && (c == u'D' || c == u'd') && takeDelimiterCommand())
            return;
        if (c == m_delimiterStart && startsWithDelimiter()) {
            finishStatement(m_pos);
            m_pos += m_delimiter.size();
            m_runStart = m_pos;
            return;
        }
        switch (c) {
        case u'\'':
        case u'"':
        case u'`':
            m_pos = endOfQuoted(view(), m_pos);
            m_blank = false;
            return;
        case u'-':
            if (startsDashComment(view(), m_pos)) {
                skipLineComment();
                return;
            }
            break;
        case u'#':
            skipLineComment();
            return;
        case u'/':
            if (at(m_pos + 1) == u'*') {
                if (at(m_pos + 2) == u'!') {
                    // Versioned comments are statements the server runs: keep them whole.
                    m_pos = endOfBlockComment(view(), m_pos + 3);
                    m_blank = false;
                } else {
                    dropText(endOfBlockComment(view(), m_pos + 2), u" ");
                }
                return;
            }
            break;
        default:
            break;
        }
        if (m_blank && !isBlank(c))
            m_blank = false;
        ++m_pos;
    }

    void skipLineComment()
    {
        const qsizetype end = endOfLine(view(), m_pos);
        // The line end stays as the blank that separates the tokens around the comment.
        dropText(end, u"");
    }

    // Drops the text from the current position up to `end`, writing `replacement` instead.
    void dropText(qsizetype end, QStringView replacement)
    {
        keepRun(m_pos);
        m_buffer.append(replacement);
        m_pos = end;
        m_runStart = end;
    }

    void keepRun(qsizetype end)
    {
        if (end > m_runStart)
            m_buffer.append(QStringView(m_text + m_runStart, end - m_runStart));
        m_runStart = end;
    }

    void finishStatement(qsizetype end)
    {
        QStringView statement;
        if (m_buffer.isEmpty()) {
            statement = QStringView(m_text + m_runStart, end - m_runStart);
        } else {
            keepRun(end);
            statement = m_buffer;
        }
        statement = statement.trimmed();
        if (!statement.isEmpty())
            m_statements.append(statement.toString());
        m_buffer.clear();
        m_blank = true;
    }

    bool startsWithDelimiter() const
    {
        return QStringView(m_text + m_pos, m_size - m_pos).startsWith(m_delimiter);
    }

    // A line "DELIMITER <text>" at the start of a statement sets the text that ends statements
    // from then on. The whole line is dropped.
    bool takeDelimiterCommand()
    {
        static constexpr QStringView keyword = u"DELIMITER";
        const QStringView rest(m_text + m_pos, m_size - m_pos);
        if (!rest.startsWith(keyword, Qt::CaseInsensitive) || rest.size() == keyword.size())
            return false;
        const char16_t after = rest[keyword.size()].unicode();
        if (after != u' ' && after != u'\t')
            return false;
        qsizetype pos = m_pos + keyword.size();
        while (pos < m_size && (m_text[pos] == u' ' || m_text[pos] == u'\t'))
            ++pos;
        const qsizetype tokenStart = pos;
        while (pos < m_size && !isBlank(m_text[pos]))
            ++pos;
        if (pos > tokenStart) {
            m_delimiter = QStringView(m_text + tokenStart, pos - tokenStart).toString();
            m_delimiterStart = m_delimiter.front().unicode();
        }
        while (pos < m_size && !isLineEnd(m_text[pos]))
            ++pos;
        m_buffer.clear();
        m_pos = pos;
        m_runStart = pos;
        return true;
    }

    const char16_t *m_text;
    qsizetype m_size;
    qsizetype m_pos = 0;
    qsizetype m_runStart = 0; // start of the script text not yet copied into m_buffer
    QString m_buffer;         // the current statement, once a comment was cut out of it
    bool m_blank = true;      // the current statement holds nothing but blanks so far
    QString m_delimiter = u";"_s;
    char16_t m_delimiterStart = u';';
    QList<QString> m_statements;
};

// The tokens of one text for the classifiers; the rules for quotes and comments are the
// splitter's.
class Tokenizer
{
public:
    explicit Tokenizer(QStringView text)
        : m_text(text)
    {}

    QList<SqlToken> run()
    {
        while (m_pos < m_text.size())
            step();
        return std::move(m_tokens);
    }

private:
    char16_t at(qsizetype pos) const { return pos < m_text.size() ? m_text[pos].unicode() : u'\0'; }

    static bool isWordChar(char16_t c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'$' || c >= 0x80;
    }
    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    void step()
    {
        const char16_t c = m_text[m_pos].unicode();
        if (isBlank(c)) {
            ++m_pos;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            add(c == u'`' ? SqlToken::Kind::QuotedName : SqlToken::Kind::String,
                endOfQuoted(m_text, m_pos));
        } else if (c == u'#' || startsDashComment(m_text, m_pos)) {
            m_pos = endOfLine(m_text, m_pos);
        } else if (c == u'/' && at(m_pos + 1) == u'*') {
            if (at(m_pos + 2) == u'!') {
                // The server runs a versioned comment's text: only its markers are dropped.
                m_pos += 3;
                while (isDigit(at(m_pos)))
                    ++m_pos;
                ++m_versionedDepth;
            } else {
                m_pos = endOfBlockComment(m_text, m_pos + 2);
            }
        } else if (c == u'*' && at(m_pos + 1) == u'/' && m_versionedDepth > 0) {
            m_pos += 2;
            --m_versionedDepth;
        } else if (c == u'@') {
            qsizetype end = m_pos + 1;
            while (isWordChar(at(end)) || at(end) == u'@' || at(end) == u'.')
                ++end;
            add(SqlToken::Kind::Variable, end);
        } else if (isDigit(c)) {
            takeNumberOrWord();
        } else if (isWordChar(c)) {
            qsizetype end = m_pos + 1;
            while (isWordChar(at(end)))
                ++end;
            add(SqlToken::Kind::Word, end);
        } else {
            add(SqlToken::Kind::Symbol, m_pos + 1);
        }
    }

    // A number, unless letters follow its digits: names may start with digits.
    void takeNumberOrWord()
    {
        qsizetype end = m_pos;
        while (isDigit(at(end)))
            ++end;
        if (at(end) == u'.') {
            ++end;
            while (isDigit(at(end)))
                ++end;
        }
        if ((at(end) == u'e' || at(end) == u'E') &&
            (isDigit(at(end + 1)) ||
             ((at(end + 1) == u'+' || at(end + 1) == u'-') && isDigit(at(end + 2))))) {
            end += 2;
            while (isDigit(at(end)))
                ++end;
        }
        if (!isWordChar(at(end))) {
            add(SqlToken::Kind::Number, end);
            return;
        }
        while (isWordChar(at(end)))
            ++end;
        add(SqlToken::Kind::Word, end);
    }

    void add(SqlToken::Kind kind, qsizetype end)
    {
        m_tokens.append(SqlToken{kind, m_pos, end - m_pos});
        m_pos = end;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    int m_versionedDepth = 0;
    QList<SqlToken> m_tokens;
};

// The statement with an optional leading "/*!" or "/*!nnnnn" (and the blanks after it) removed.
QStringView withoutVersionPrefix(QStringView statement, bool keepVersionNumber)
{
    statement = statement.trimmed();
    if (!statement.startsWith(u"/*!"))
        return statement;
    statement = statement.mid(3);
    if (!keepVersionNumber) {
        while (!statement.isEmpty() && statement.front().isDigit())
            statement = statement.mid(1);
    }
    return statement.trimmed();
}

} // namespace

QString sqlEscapeIdentifier(const QString &name)
{
    if (!name.contains(u'`'))
        return name;
    QString escaped = name;
    escaped.replace(u'`', u"``"_s);
    return escaped;
}

QString escapeSqlStringContents(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 16);
    appendEscapedSqlStringContents(escaped, text);
    return escaped;
}

void appendEscapedSqlStringContents(QString &out, QStringView text)
{
    const char16_t *run = text.utf16();
    const char16_t *end = run + text.size();
    for (const char16_t *p = run; p < end; ++p) {
        const char16_t c = *p;
        if (c > u'\\')
            continue;
        const QLatin1StringView replacement = stringEscape(c);
        if (replacement.isEmpty())
            continue;
        out.append(QStringView(run, p - run));
        out.append(replacement);
        run = p + 1;
    }
    out.append(QStringView(run, end - run));
}

void appendEscapedSqlStringContents(QByteArray &out, QByteArrayView utf8)
{
    const char *run = utf8.data();
    const char *end = run + utf8.size();
    for (const char *p = run; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c > '\\')
            continue; // also every byte of a multi-byte sequence
        const QLatin1StringView replacement = stringEscape(c);
        if (replacement.isEmpty())
            continue;
        out.append(run, p - run);
        out.append(replacement.data(), replacement.size());
        run = p + 1;
    }
    out.append(run, end - run);
}

QString toSqlLiteral(const QVariant &value)
{
    QString literal;
    if (value.typeId() == QMetaType::QString)
        literal.reserve(static_cast<const QString *>(value.constData())->size() + 18);
    appendSqlLiteral(literal, value);
    return literal;
}

void appendSqlLiteral(QString &out, const QVariant &value)
{
    if (value.isNull()) {
        out.append("NULL"_L1);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        appendQuoted(out, *static_cast<const QString *>(value.constData()));
        return;
    case QMetaType::QByteArray:
        // An empty value stays empty: X'' is not NULL.
        appendSqlHexLiteral(out, *static_cast<const QByteArray *>(value.constData()));
        return;
    case QMetaType::Bool:
        out.append(value.toBool() ? u'1' : u'0');
        return;
    case QMetaType::QDateTime:
        appendQuoted(out, value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
        return;
    case QMetaType::QDate:
        appendQuoted(out, value.toDate().toString(Qt::ISODate));
        return;
    case QMetaType::QTime:
        appendQuoted(out, value.toTime().toString(Qt::ISODate));
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char: // a number here, never the character, so it cannot turn into SQL
    case QMetaType::LongLong:
        appendNumber(out, value.toLongLong());
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        appendNumber(out, value.toULongLong());
        return;
    case QMetaType::Double:
        appendNumber(out, value.toDouble());
        return;
    case QMetaType::Float:
        appendNumber(out, value.toFloat());
        return;
    default:
        appendQuoted(out, value.toString());
        return;
    }
}

void appendSqlHexLiteral(QString &out, QByteArrayView bytes)
{
    const qsizetype start = out.size();
    out.resize(start + 2 * bytes.size() + 3);
    writeHexLiteral(out.data() + start, bytes);
}

void appendSqlHexLiteral(QByteArray &out, QByteArrayView bytes)
{
    const qsizetype start = out.size();
    out.resize(start + 2 * bytes.size() + 3);
    writeHexLiteral(out.data() + start, bytes);
}

QList<QString> splitSqlStatements(const QString &script)
{
    return StatementSplitter(script).run();
}

QList<SqlToken> tokenizeSql(QStringView text)
{
    return Tokenizer(text).run();
}

bool isExecutableSqlStatement(const QString &statement)
{
    const QStringView text = QStringView(statement).trimmed();
    if (text.isEmpty())
        return false;
    return !(text.startsWith(u"/*") && !text.startsWith(u"/*!"));
}

bool isSkippableDumpTuningStatement(const QString &statement)
{
    const QStringView text = withoutVersionPrefix(statement, false);
    if (!text.startsWith(u"SET", Qt::CaseInsensitive))
        return false;
    if (text.size() > 3 && (text[3].isLetterOrNumber() || text[3] == u'_'))
        return false;
    return text.contains(u"max_allowed_packet", Qt::CaseInsensitive);
}

bool isSkippableDumpDatabaseSwitchStatement(const QString &statement)
{
    QStringView text = withoutVersionPrefix(statement, true);
    if (text.endsWith(u';'))
        text = text.chopped(1).trimmed();
    return text.compare(u"USE", Qt::CaseInsensitive) == 0 ||
           text.startsWith(u"USE ", Qt::CaseInsensitive) ||
           text.startsWith(u"USE`", Qt::CaseInsensitive) ||
           text.startsWith(u"CREATE DATABASE", Qt::CaseInsensitive);
}

void writeDumpPreamble(QTextStream &out, const QString &charset)
{
    out << "SET NAMES " << (charset.isEmpty() ? u"utf8mb4"_s : charset) << ";\n"
        << "SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\n"
        << "SET FOREIGN_KEY_CHECKS = 0;\n"
        << "\n";
}

void writeDumpEpilogue(QTextStream &out)
{
    out << "\n"
        << "SET FOREIGN_KEY_CHECKS = 1;\n"
        << "SET SESSION sql_mode = @@GLOBAL.sql_mode;\n";
}

void writeDumpSessionCharset(QTextStream &out, const QString &charset, const QString &collation)
{
    out << "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n"
        << "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;\n"
        << "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;\n";
    if (collation.isEmpty())
        out << "SET NAMES " << charset << ";\n";
    else
        out << "/*!40101 SET NAMES " << charset << " COLLATE " << collation << " */;\n";
}

void writeDumpSessionCharsetRestore(QTextStream &out)
{
    out << "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;\n"
        << "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;\n"
        << "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;\n";
}

void writeDumpSourceDatabaseComment(QTextStream &out, const QString &database,
                                    const QString &charset, const QString &collation)
{
    out << "-- ----------------------------\n"
        << "-- Source database: `" << sqlEscapeIdentifier(database) << "`\n";
    if (!charset.isEmpty()) {
        out << "-- Default charset: " << charset;
        if (!collation.isEmpty())
            out << " COLLATE " << collation;
        out << "\n";
    }
    out << "-- Run this file in the target database of your choice (no CREATE DATABASE / USE).\n"
        << "-- ----------------------------\n"
        << "\n";
}

void writeDumpTableDataCharsetBegin(QTextStream &out, const QString &charset)
{
    if (charset.isEmpty())
        return;
    out << "/*!40101 SET @saved_cs_client     = @@character_set_client */;\n"
        << "/*!40101 SET character_set_client = " << charset << " */;\n";
}

void writeDumpTableDataCharsetEnd(QTextStream &out, const QString &charset)
{
    if (charset.isEmpty())
        return;
    out << "/*!40101 SET character_set_client = @saved_cs_client */;\n";
}

QString formatInsertColumnList(const QList<QString> &columns)
{
    QString list;
    for (const QString &column : columns) {
        if (!list.isEmpty())
            list.append(", "_L1);
        list.append(u'`');
        list.append(sqlEscapeIdentifier(column));
        list.append(u'`');
    }
    return list;
}

void appendInsertValuesTuple(QString &out, const QList<QVariant> &values)
{
    out.append(u'(');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.append(", "_L1);
        appendSqlLiteral(out, values[i]);
    }
    out.append(u')');
}

QString formatInsertValuesTuple(const QList<QVariant> &values)
{
    QString tuple;
    tuple.reserve(2 + 8 * values.size());
    appendInsertValuesTuple(tuple, values);
    return tuple;
}

void writeDumpInsertBatch(QTextStream &out, const QString &table, const QList<QString> &tuples)
{
    if (tuples.isEmpty())
        return;
    out << "INSERT INTO " << table << " VALUES ";
    for (qsizetype i = 0; i < tuples.size(); ++i) {
        if (i > 0)
            out << ", ";
        out << tuples[i];
    }
    out << ";\n";
}

void writeDumpInsertRow(QTextStream &out, const QString &table, const QList<QVariant> &values)
{
    writeDumpInsertBatch(out, table, {formatInsertValuesTuple(values)});
}
