/*
 * Builds SQL text and reads the start of SQL text. The literal writers turn values into quoted
 * strings, X'hex' literals or numbers, choosing hex with a _utf8mb4 introducer whenever text holds
 * a backslash or a control character. The dump writers put these into INSERT statements and
 * surround them with SET statements. Most of those come in pairs whose second writer sets back
 * what the first changed, so the output must run in one session, in order. A small tokenizer on
 * BasicSqlLexer feeds the classifiers, which judge from a statement's tokens or leading words
 * whether it only reads, acts on a whole database or stays in a transaction.
 */
#include "SqlTextHelpers.h"

#include "SqlLexer.h"
#include "StatementSplitter.h"

#include <QDate>
#include <QDateTime>
#include <QTextStream>
#include <QTime>
#include <QVariant>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

template <typename Number> void appendNumber(QString &out, Number value)
{
    // Forty characters hold any 64-bit integer, and the shortest round-trip form that to_chars
    // writes for a double or float when given no format.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(QLatin1StringView(buffer, result.ptr - buffer));
}

// Characters that a plain quoted literal would need backslash escapes for, or that would put a
// raw line break into the statement.
template <typename Char> bool needsHexText(const Char *begin, const Char *end)
{
    // Tab and newline count as control characters too, so such text goes out as hex rather than
    // with escapes.
    return std::any_of(begin, end, [](Char c) {
        const auto u = static_cast<std::make_unsigned_t<Char>>(c);
        return u == u'\\' || u < 0x20;
    });
}

// Whether any of the eight bytes in `word` is a backslash or below 0x20: the dump's text
// cells are read eight bytes at a time.
bool wordNeedsHexText(quint64 word)
{
    constexpr quint64 ones = 0x0101010101010101;
    constexpr quint64 highBits = 0x8080808080808080;
    // The XOR turns every backslash byte into zero. (x - ones) & ~x & highBits then leaves a high
    // bit set when some byte is zero. The same form with 0x20 flags some byte below 0x20, and
    // ~word keeps bytes from 0x80 out. Borrows may mark the wrong byte, but whether any byte
    // matches is exact, and only that is used.
    const quint64 backslashes = word ^ (ones * '\\');
    const quint64 zeroByte = (backslashes - ones) & ~backslashes & highBits;
    const quint64 controlByte = (word - ones * 0x20) & ~word & highBits;
    return (zeroByte | controlByte) != 0;
}

template <> bool needsHexText(const char *begin, const char *end)
{
    // Whole eight-byte words are read first, through memcpy so that no alignment is needed. The at
    // most seven bytes left over are then checked one by one.
    for (; end - begin >= 8; begin += 8) {
        quint64 word;
        std::memcpy(&word, begin, sizeof word);
        if (wordNeedsHexText(word))
            return true;
    }
    return std::any_of(begin, end, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\\' || u < 0x20;
    });
}

// What stands for c inside a quoted literal, or nothing when c stands for itself.
QLatin1StringView stringEscape(char16_t c)
{
    // Every character with an escape is at or below backslash, which lets callers skip anything
    // above it without calling here. A quote is doubled rather than escaped with a backslash.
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

const char *findQuote(const char *begin, const char *end)
{
    // An empty range gives null at once, the same result as a range with no quote.
    return begin == end ? nullptr
                        : static_cast<const char *>(std::memchr(begin, '\'', end - begin));
}

// The two hex digits of every byte value, upper case.
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> pairs{};
    // b >> 4 picks the high digit and b & 0xF the low one: 171 gives 'A' then 'B'.
    for (int b = 0; b < 256; ++b)
        pairs[b] = {digits[b >> 4], digits[b & 0xF]};
    return pairs;
}();

// Writes X'hex' to a buffer of room enough for it, of characters or of bytes.
template <typename Char> void writeHexLiteral(Char *dst, QByteArrayView bytes)
{
    *dst++ = Char(u'X');
    *dst++ = Char(u'\'');
    // The output takes 2 * n + 3 characters: X, the two quotes, and two digits per byte. Callers
    // size the buffer to exactly that.
    for (const char byte : bytes) {
        const std::array<char, 2> &pair = kHexPairs[static_cast<unsigned char>(byte)];
        if constexpr (sizeof(Char) == 1) {
            std::memcpy(dst, pair.data(), 2); // one store per byte: dumps hex megabytes
            dst += 2;
        } else {
            *dst++ = Char(char16_t(pair[0]));
            *dst++ = Char(char16_t(pair[1]));
        }
    }
    *dst = Char(u'\'');
}

// The tokens of one text for the classifiers, of characters or of UTF-8 bytes; the rules for
// quotes and comments are the splitter's.
template <typename Char> class BasicTokenizer
{
    using Lexer = BasicSqlLexer<Char>;
    using View = std::conditional_t<std::is_same_v<Char, char>, QByteArrayView, QStringView>;

public:
    // The quoting decides whether "..." is a name and whether a backslash escapes inside strings.
    explicit BasicTokenizer(View text, SqlQuoting quoting = {})
        : m_lexer(text, quoting)
    {}

    // The tokens up to the end of the text, or the first `limit` of them.
    QList<SqlToken> run(qsizetype limit = -1)
    {
        // A negative limit reads to the end. Blanks and comments add no token, so with a limit the
        // loop stops as soon as that many tokens exist, however long the rest of the text is.
        while (m_pos < m_lexer.size() && (limit < 0 || m_tokens.size() < limit))
            step();
        // The list is moved out: a later call returns only tokens found after this one.
        return std::move(m_tokens);
    }

private:
    unsigned at(qsizetype pos) const { return Lexer::code(m_lexer.at(pos)); }

    static bool isWordChar(unsigned c)
    {
        // Every code from 0x80 counts as a letter, so names in any script, and every byte of a
        // UTF-8 sequence, stay inside one word.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '$' || c >= 0x80;
    }
    static bool isDigit(unsigned c) { return c >= '0' && c <= '9'; }

    void step()
    {
        const unsigned c = at(m_pos);
        if (Lexer::isBlank(m_lexer.at(m_pos))) {
            ++m_pos;
        } else if (c == '\'' || c == '"' || c == '`') {
            // Text in backticks, or in double quotes under ANSI_QUOTES, is a QuotedName; an
            // unclosed one runs to the end of the text.
            const bool name = c == '`' || (c == '"' && m_lexer.doubleQuotesName());
            add(name ? SqlToken::Kind::QuotedName : SqlToken::Kind::String,
                m_lexer.endOfQuoted(m_pos));
        } else if (m_lexer.startsLineComment(m_pos)) {
            m_pos = m_lexer.endOfLine(m_pos);
        } else if (const int prefix = m_lexer.executableCommentPrefix(m_pos); prefix > 0) {
            // The server runs an executable comment's text: only its markers are dropped.
            m_pos += prefix;
            while (isDigit(at(m_pos)))
                ++m_pos;
            ++m_executableDepth;
        } else if (m_lexer.startsPlainBlockComment(m_pos)) {
            m_pos = m_lexer.endOfBlockComment(m_pos + 2);
        } else if (c == '*' && at(m_pos + 1) == '/' && m_executableDepth > 0) {
            m_pos += 2;
            --m_executableDepth;
        } else if (c == '@') {
            qsizetype end = m_pos + 1;
            // '@' with letters, digits, '@' and '.' after it: "@@session.time_zone" is one
            // Variable token, and a lone "@" is a one-character token.
            while (isWordChar(at(end)) || at(end) == '@' || at(end) == '.')
                end = m_lexer.characterEnd(end);
            add(SqlToken::Kind::Variable, end);
        } else if (isDigit(c)) {
            takeNumberOrWord();
        } else if (isWordChar(c)) {
            add(SqlToken::Kind::Word, endOfWord(m_pos));
        } else {
            // Anything else, such as ';', '(' or '?', is a one-character Symbol; in byte text that
            // is one byte.
            add(SqlToken::Kind::Symbol, m_pos + 1);
        }
    }

    // A number, unless letters follow its digits: names may start with digits.
    void takeNumberOrWord()
    {
        // Traces: "12.5e-3" is a Number of 7; "1e5" is a Number. In "12abc" letters follow the
        // digits, so the whole "12abc" is one Word from m_pos. In "1e" the 'e' has no digit after
        // it, so "1e" is a Word.
        qsizetype end = m_pos;
        while (isDigit(at(end)))
            ++end;
        if (at(end) == '.') {
            ++end;
            while (isDigit(at(end)))
                ++end;
        }
        if ((at(end) == 'e' || at(end) == 'E') &&
            (isDigit(at(end + 1)) ||
             ((at(end + 1) == '+' || at(end + 1) == '-') && isDigit(at(end + 2))))) {
            end += 2;
            while (isDigit(at(end)))
                ++end;
        }
        if (!isWordChar(at(end))) {
            add(SqlToken::Kind::Number, end);
            return;
        }
        add(SqlToken::Kind::Word, endOfWord(end));
    }

    // Where the word that goes on at `pos` ends: a double-byte character is a letter of it
    // whatever its second byte.
    qsizetype endOfWord(qsizetype pos) const
    {
        // In byte text, characterEnd steps over both bytes of a double-byte character, even when
        // its second byte is not a word character.
        while (isWordChar(at(pos)))
            pos = m_lexer.characterEnd(pos);
        return pos;
    }

    void add(SqlToken::Kind kind, qsizetype end)
    {
        // A token holds its start and length within the text, not a copy of it.
        m_tokens.append(SqlToken{kind, m_pos, end - m_pos});
        m_pos = end;
    }

    Lexer m_lexer;
    qsizetype m_pos = 0;
    int m_executableDepth = 0;
    QList<SqlToken> m_tokens;
};

using Tokenizer = BasicTokenizer<char16_t>;

bool containsWords(const QList<QString> &words, std::initializer_list<QStringView> sequence)
{
    const auto first = sequence.begin();
    // The sequence must appear as a contiguous run: {FOR, UPDATE} matches "FOR UPDATE" but not
    // "FOR x UPDATE". A sequence longer than the list never matches.
    for (qsizetype i = 0; i + qsizetype(sequence.size()) <= words.size(); ++i) {
        if (std::equal(first, sequence.end(), words.begin() + i))
            return true;
    }
    return false;
}

QString wordText(QStringView word)
{
    return word.toString();
}

QString wordText(QByteArrayView utf8)
{
    return QString::fromUtf8(utf8);
}

// The words a statement (characters, or UTF-8 bytes) starts with, upper-cased: at most `count`,
// and none after the first token that is not a word. Only the tokens needed are read, however
// long the statement.
template <typename Char, typename View> QList<QString> leadingWords(View statement, qsizetype count)
{
    QList<QString> words;
    for (const SqlToken &token : BasicTokenizer<Char>(statement).run(count)) {
        if (token.kind != SqlToken::Kind::Word)
            break;
        // Words are upper-cased so comparisons ignore case. "select `a` from t" gives just
        // [SELECT], because the quoted name stops the list.
        words.append(wordText(statement.sliced(token.start, token.length)).toUpper());
    }
    return words;
}

QList<QString> leadingWords(QStringView statement, qsizetype count)
{
    return leadingWords<char16_t>(statement, count);
}

// The first words of the statements that only read.
const QList<QString> &readingVerbs()
{
    // The verbs are upper case, to match the upper-cased words they are compared with.
    static const QList<QString> verbs = {u"SELECT"_s, u"SHOW"_s, u"DESCRIBE"_s, u"DESC"_s,
                                         u"EXPLAIN"_s};
    return verbs;
}

// The number of leading words that tell a statement acting on a whole database.
constexpr qsizetype kDatabaseWords = 4;

bool namesDatabase(const QString &word)
{
    return word == "DATABASE"_L1 || word == "SCHEMA"_L1;
}

// The statement with an optional leading executable comment opening ("/*!", "/*M!"), its
// version number and the blanks after it removed.
QStringView withoutVersionPrefix(QStringView statement)
{
    statement = statement.trimmed();
    const int prefix = SqlLexer(statement).executableCommentPrefix(0);
    if (prefix == 0)
        return statement;
    statement = statement.mid(prefix);
    while (!statement.isEmpty() && statement.front().isDigit())
        statement = statement.mid(1);
    return statement.trimmed();
}

} // namespace

QString sqlEscapeIdentifier(const QString &name)
{
    // Each backtick is doubled: "a`b" gives "a``b". A name without backticks is returned as it is.
    if (!name.contains(u'`'))
        return name;
    QString escaped = name;
    escaped.replace(u'`', u"``"_s);
    return escaped;
}

QString quoteName(const QString &name)
{
    return u'`' + sqlEscapeIdentifier(name) + u'`';
}

QString unquoteName(QStringView quoted)
{
    if (!quoted.startsWith(u'`'))
        return quoted.toString();
    // A missing closing backtick is tolerated: "`abc" gives "abc", and "`a``b`" gives "a`b". A
    // lone "`" gives the empty name.
    const bool closed = quoted.size() >= 2 && quoted.endsWith(u'`');
    QString name = (closed ? quoted.sliced(1, quoted.size() - 2) : quoted.sliced(1)).toString();
    return name.replace(u"``"_s, u"`"_s);
}

QString quoteTable(const QString &database, const QString &table)
{
    return quoteName(database) + u'.' + quoteName(table);
}

QString escapeSqlStringContents(const QString &text)
{
    QString escaped;
    // The extra 16 leave room for a few escapes before the string has to grow.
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
        // Every escapable character is at or below backslash, so most characters skip the switch.
        // The runs between escapes are copied whole.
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

void appendSqlTextLiteral(QString &out, QStringView text)
{
    const char16_t *begin = text.utf16();
    const char16_t *end = begin + text.size();
    // Text with no backslash or control character goes in plain quotes, with only its quotes
    // doubled. Other text is written as its UTF-8 bytes in a hex literal, which holds no escapes
    // at all.
    if (!needsHexText(begin, end)) {
        out.reserve(out.size() + text.size() + 2);
        out.append(u'\'');
        const char16_t *run = begin;
        for (const char16_t *p = begin; p < end; ++p) {
            if (*p == u'\'') {
                // The run is appended up to and including the quote, then restarts at that same
                // quote, so the quote is written twice: it's becomes 'it''s'.
                out.append(QStringView(run, p + 1));
                run = p;
            }
        }
        out.append(QStringView(run, end));
        out.append(u'\'');
        return;
    }
    out.append("_utf8mb4 "_L1);
    appendSqlHexLiteral(out, text.toUtf8());
}

void appendSqlTextLiteral(QByteArray &out, QByteArrayView utf8)
{
    const qsizetype start = out.size();
    // The array first grows to sqlLiteralRoom so that writeSqlTextLiteral can write through a raw
    // pointer. It is then shrunk to the length actually written.
    out.resize(start + sqlLiteralRoom(utf8.size()));
    out.resize(writeSqlTextLiteral(out.data() + start, utf8) - out.constData());
}

char *writeSqlTextLiteral(char *out, QByteArrayView utf8)
{
    const char *begin = utf8.data();
    const char *end = begin + utf8.size();
    // The bytes 61 5C 62 become _utf8mb4 X'615C62'. Subtracting one from sizeof charset drops its
    // terminating NUL.
    if (needsHexText(begin, end)) {
        static constexpr char charset[] = "_utf8mb4 ";
        out = std::copy_n(charset, sizeof charset - 1, out);
        return writeSqlHexLiteral(out, utf8);
    }
    *out++ = '\'';
    // Each quote is doubled; the runs between quotes are copied whole.
    while (const char *quote = findQuote(begin, end)) {
        out = std::copy(begin, quote + 1, out);
        *out++ = '\'';
        begin = quote + 1;
    }
    out = std::copy(begin, end, out);
    *out++ = '\'';
    return out;
}

QString toSqlLiteral(const QVariant &value)
{
    QString literal;
    // Room is reserved ahead only for a QString value; other types grow the string as they are
    // appended.
    if (value.typeId() == QMetaType::QString)
        literal.reserve(static_cast<const QString *>(value.constData())->size() + 18);
    appendSqlLiteral(literal, value);
    return literal;
}

void appendSqlLiteral(QString &out, const QVariant &value)
{
    // isNull is tested before the type, so whatever QVariant counts as null is written as NULL,
    // whatever its type.
    if (value.isNull()) {
        out.append("NULL"_L1);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        appendSqlTextLiteral(out, *static_cast<const QString *>(value.constData()));
        return;
    case QMetaType::QByteArray:
        // An empty value stays empty: X'' is not NULL.
        appendSqlHexLiteral(out, *static_cast<const QByteArray *>(value.constData()));
        return;
    case QMetaType::Bool:
        out.append(value.toBool() ? u'1' : u'0');
        return;
    case QMetaType::QDateTime:
        // Written to whole seconds: fractional seconds are not written.
        appendSqlTextLiteral(out, value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
        return;
    case QMetaType::QDate:
        appendSqlTextLiteral(out, value.toDate().toString(Qt::ISODate));
        return;
    case QMetaType::QTime:
        appendSqlTextLiteral(out, value.toTime().toString(Qt::ISODate));
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char: // a number here, never the character, so it cannot turn into SQL
    case QMetaType::LongLong:
        // Signed types go through long long and unsigned ones through unsigned long long, so a
        // ULongLong above the signed maximum keeps its value.
        appendNumber(out, value.toLongLong());
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        appendNumber(out, value.toULongLong());
        return;
    case QMetaType::Double:
        // With no format given, to_chars writes the shortest text that reads back as the same
        // value.
        appendNumber(out, value.toDouble());
        return;
    case QMetaType::Float:
        appendNumber(out, value.toFloat());
        return;
    default:
        // Any other type is converted with toString and written as text, quoted or hex.
        appendSqlTextLiteral(out, value.toString());
        return;
    }
}

void appendSqlHexLiteral(QString &out, QByteArrayView bytes)
{
    const qsizetype start = out.size();
    // The string grows by two characters per byte plus three: three bytes give "X'615C62'", no
    // bytes give "X''".
    out.resize(start + 2 * bytes.size() + 3);
    writeHexLiteral(out.data() + start, bytes);
}

void appendSqlHexLiteral(QByteArray &out, QByteArrayView bytes)
{
    const qsizetype start = out.size();
    out.resize(start + 2 * bytes.size() + 3);
    writeHexLiteral(out.data() + start, bytes);
}

char *writeSqlHexLiteral(char *out, QByteArrayView bytes)
{
    writeHexLiteral(out, bytes);
    // The returned pointer is one past the closing quote, at the same size the callers reserve.
    return out + 2 * bytes.size() + 3;
}

QList<QString> splitSqlStatements(const QString &script)
{
    // All statement splitting is left to StatementSplitter.
    return StatementSplitter::splitAll(script);
}

bool isExecutableSqlStatement(const QString &statement)
{
    const QStringView text = QStringView(statement).trimmed();
    if (text.isEmpty())
        return false;
    return !SqlLexer(text).startsPlainBlockComment(0);
}

QList<SqlToken> tokenizeSql(QStringView text, SqlQuoting quoting)
{
    return Tokenizer(text, quoting).run();
}

QList<SqlToken> tokenizeSql(QByteArrayView utf8, SqlQuoting quoting)
{
    // The byte form reads UTF-8 or client-charset bytes, with double-byte characters taken as the
    // quoting's charset says.
    return BasicTokenizer<char>(utf8, quoting).run();
}

QList<qsizetype> sqlParameterPositions(QStringView statement)
{
    QList<qsizetype> positions;
    for (const SqlToken &token : tokenizeSql(statement)) {
        // Strings, names and comments yield no '?' Symbol token. "SELECT ?, '?'" gives one
        // position, 7, counted in characters.
        if (token.kind == SqlToken::Kind::Symbol && statement[token.start] == u'?')
            positions.append(token.start);
    }
    return positions;
}

namespace {

bool isReadOnlyUnder(const QString &statement, SqlQuoting quoting)
{
    // The statement's words, upper-cased, up to its end; anything after a semicolon is a
    // second statement. Opening parentheses may come first: (SELECT ...).
    QList<QString> words;
    // The first ';' sets ended. A further ';' keeps it set, but any other token after it gives
    // false, so "SELECT 1;" passes and "SELECT 1; DROP ..." does not. Before the first word only
    // "(" is allowed: a leading variable gives false.
    bool ended = false;
    for (const SqlToken &token : tokenizeSql(statement, quoting)) {
        const QStringView text = QStringView(statement).mid(token.start, token.length);
        if (token.kind == SqlToken::Kind::Symbol && text == u";") {
            ended = true;
        } else if (ended) {
            return false;
        } else if (token.kind == SqlToken::Kind::Word) {
            words.append(text.toString().toUpper());
        } else if (words.isEmpty() && text != u"(") {
            return false;
        }
    }
    // The first word must be one of the reading verbs, so a statement starting with WITH gives
    // false even when it selects.
    if (words.isEmpty() || !readingVerbs().contains(words.first()))
        return false;
    // EXPLAIN ANALYZE runs the statement it explains.
    if (words.size() > 1 && words[1] == "ANALYZE"_L1)
        return false;
    // INTO writes a file or variables; the locking reads take locks a retry would take again
    // on a new session, outside the transaction the caller meant.
    return !words.contains(u"INTO"_s) && !containsWords(words, {u"FOR", u"UPDATE"}) &&
           !containsWords(words, {u"FOR", u"SHARE"}) &&
           !containsWords(words, {u"LOCK", u"IN", u"SHARE", u"MODE"});
}

} // namespace

bool isReadOnlySqlStatement(const QString &statement)
{
    // The default reading is tried first. A text with no backslash and no double quote reads the
    // same under every sql_mode, so that one reading decides.
    if (!isReadOnlyUnder(statement, {}))
        return false;
    if (!SqlQuoting::mayDiffer(statement))
        return true;
    // The session's sql_mode may end a string or a name elsewhere and let a second statement
    // through: the text only reads when it does under every reading.
    for (const bool backslashEscapes : {true, false}) {
        for (const bool doubleQuotedNames : {true, false}) {
            // All four combinations of the two sql_mode flags are tried; the character set stays
            // at its default throughout.
            if (!isReadOnlyUnder(statement, {backslashEscapes, doubleQuotedNames}))
                return false;
        }
    }
    return true;
}

QString sqlCommentText(const QString &text)
{
    QString safe = text;
    // Each control character, DEL, NEL and the two Unicode separators becomes a space, so the text
    // cannot break a "--" comment line: "a\nb" becomes "a b".
    for (QChar &c : safe) {
        const char16_t u = c.unicode();
        // Line and paragraph separators too: editors show them as line breaks.
        if (u < 0x20 || u == 0x7f || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = u' ';
    }
    // Inside a /* */ comment, "*/" would end it.
    safe.replace(u"*/"_s, u"* /"_s);
    return safe;
}

bool isSkippableDumpTuningStatement(const QString &statement)
{
    const QStringView text = withoutVersionPrefix(statement);
    // The test on the fourth character turns away words that only start with SET, such as
    // SETTINGS. "SET GLOBAL max_allowed_packet=..." gives true; "SET @x = 1" gives false.
    if (!text.startsWith(u"SET", Qt::CaseInsensitive))
        return false;
    if (text.size() > 3 && (text[3].isLetterOrNumber() || text[3] == u'_'))
        return false;
    return text.contains(u"max_allowed_packet", Qt::CaseInsensitive);
}

bool isSkippableDumpDatabaseSwitchStatement(const QString &statement)
{
    // Four words cover CREATE OR REPLACE DATABASE, the longest form leadingWordsActOnDatabase
    // looks at.
    return leadingWordsActOnDatabase(leadingWords(statement, kDatabaseWords));
}

bool isDatabaseDropStatement(const QString &statement)
{
    return leadingWordsDropDatabase(leadingWords(statement, kDatabaseWords));
}

QList<QString> databaseSwitchWords(QByteArrayView statement)
{
    // The byte form, for statements read as UTF-8 bytes.
    return leadingWords<char>(statement, kDatabaseWords);
}

bool leadingWordsActOnDatabase(const QList<QString> &words)
{
    // value() gives an empty string past the end, so short lists simply compare unequal.
    const QString first = words.value(0);
    if (first == "USE"_L1)
        return true;
    if (first == "CREATE"_L1) {
        const bool orReplace = words.value(1) == "OR"_L1 && words.value(2) == "REPLACE"_L1;
        // "CREATE OR REPLACE DATABASE" is decided by its fourth word and "CREATE SCHEMA" by its
        // second; "CREATE TABLE" gives false.
        return namesDatabase(words.value(orReplace ? 3 : 1));
    }
    return leadingWordsDropDatabase(words);
}

bool leadingWordsDropDatabase(const QList<QString> &words)
{
    return words.value(0) == "DROP"_L1 && namesDatabase(words.value(1));
}

bool leadingWordsMayOnlyRead(const QList<QString> &words)
{
    // An empty list, from an empty statement or one that starts with something other than a word,
    // counts as possibly only reading.
    return words.isEmpty() || readingVerbs().contains(words.first());
}

bool leadingWordsStayInTransaction(const QList<QString> &words)
{
    static const QList<QString> plain = {
        u"INSERT"_s,   u"UPDATE"_s,  u"DELETE"_s,     u"REPLACE"_s, u"SELECT"_s,
        u"DO"_s,       u"WITH"_s,    u"VALUES"_s,     u"TABLE"_s,   u"SHOW"_s,
        u"DESCRIBE"_s, u"DESC"_s,    u"EXPLAIN"_s,    u"HANDLER"_s, u"SAVEPOINT"_s,
        u"RELEASE"_s,  u"PREPARE"_s, u"DEALLOCATE"_s, u"KILL"_s};
    // A first word from the list gives true whatever follows. LOAD counts only with DATA or XML,
    // and CREATE or DROP only with TEMPORARY, so "CREATE TABLE" gives false.
    const QString first = words.value(0);
    if (plain.contains(first))
        return true;
    if (first == "LOAD"_L1)
        return words.value(1) == "DATA"_L1 || words.value(1) == "XML"_L1;
    if (first == "CREATE"_L1 || first == "DROP"_L1)
        return words.value(1) == "TEMPORARY"_L1;
    return false;
}

void writeDumpPreamble(QTextStream &out, const QString &charset)
{
    // An empty charset falls back to utf8mb4. NO_AUTO_VALUE_ON_ZERO keeps a dumped 0 in an
    // AUTO_INCREMENT column as 0 instead of generating a value. It also replaces the session's
    // whole sql_mode, and switching off foreign key checks lets rows load in any table order.
    out << "SET NAMES " << (charset.isEmpty() ? u"utf8mb4"_s : charset) << ";\n"
        << "SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\n"
        << "SET FOREIGN_KEY_CHECKS = 0;\n"
        << "\n";
}

void writeDumpEpilogue(QTextStream &out)
{
    // Foreign key checks go back on, and the session takes the server's global sql_mode.
    out << "\n"
        << "SET FOREIGN_KEY_CHECKS = 1;\n"
        << "SET SESSION sql_mode = @@GLOBAL.sql_mode;\n";
}

void writeDumpTimeZoneUtc(QTextStream &out)
{
    // The old zone is kept in a user variable that writeDumpTimeZoneRestore reads back, so both
    // must run in the same session. Under '+00:00', TIMESTAMP values are read as UTC.
    out << "SET @saved_time_zone = @@SESSION.time_zone;\n"
        << "SET SESSION time_zone = '+00:00';\n"
        << "\n";
}

void writeDumpTimeZoneRestore(QTextStream &out)
{
    out << "SET SESSION time_zone = @saved_time_zone;\n";
}

void writeDumpSessionCharset(QTextStream &out, const QString &charset, const QString &collation)
{
    // The three settings are saved into user variables that writeDumpSessionCharsetRestore writes
    // back.
    out << "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n"
        << "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;\n"
        << "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;\n";
    // Without a collation a plain SET NAMES is written; with one, it is wrapped in an executable
    // comment.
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
        << "-- Source database: `" << sqlCommentText(sqlEscapeIdentifier(database)) << "`\n";
    if (!charset.isEmpty()) {
        out << "-- Default charset: " << sqlCommentText(charset);
        if (!collation.isEmpty())
            out << " COLLATE " << sqlCommentText(collation);
        out << "\n";
    }
    out << "-- Run this file in the target database of your choice (no CREATE DATABASE / USE).\n"
        << "-- ----------------------------\n"
        << "\n";
}

void writeDumpTableDataCharsetBegin(QTextStream &out, const QString &charset)
{
    // An empty charset writes nothing here and nothing in writeDumpTableDataCharsetEnd, so the
    // pair stays balanced.
    if (charset.isEmpty())
        return;
    // The old value goes to @saved_cs_client, which writeDumpTableDataCharsetEnd restores; the
    // rows between the two are read in charset.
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
        // The columns are quoted and joined, as in "`a`, `b`"; an empty list gives an empty
        // string.
        if (!list.isEmpty())
            list.append(", "_L1);
        list.append(quoteName(column));
    }
    return list;
}

void appendInsertValuesTuple(QString &out, const QList<QVariant> &values)
{
    out.append(u'(');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.append(", "_L1);
        // For example, {1, "x", null} gives (1, 'x', NULL).
        appendSqlLiteral(out, values[i]);
    }
    out.append(u')');
}

QString formatInsertValuesTuple(const QList<QVariant> &values)
{
    QString tuple;
    // This is a first guess of eight characters per value; longer values grow the string.
    tuple.reserve(2 + 8 * values.size());
    appendInsertValuesTuple(tuple, values);
    return tuple;
}

void writeDumpInsertBatch(QTextStream &out, const QString &table, const QList<QString> &tuples)
{
    // An empty batch writes nothing, rather than an INSERT with no rows. The table is written as
    // given, without being quoted here.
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
    // A single row is written as a batch of one tuple.
    writeDumpInsertBatch(out, table, {formatInsertValuesTuple(values)});
}
