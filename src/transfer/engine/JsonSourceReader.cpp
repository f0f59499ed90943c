/*
 * A pull parser for JSON that reads from a device a megabyte at a time, or from one buffer given
 * whole. Callers call readArrayStart() first, then next() before each element, and read that
 * element with readRow, readMemberNames, readCells or readCell. After a false result, m_error
 * keeps the first failure only. Scalars land in an ImportCell as text, while nested arrays and
 * objects are written out again as compact JSON text, with a depth limit.
 */
#include "JsonSourceReader.h"

#include "ImportTextEncoding.h"

#include <QIODevice>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kReadChunkBytes = 1 << 20;
// Deeper nesting is refused rather than followed, so that a hostile file cannot exhaust the
// stack.
constexpr int kMaxDepth = 256;

bool isJsonDigit(int c)
{
    return c >= '0' && c <= '9';
}

void appendUtf8(QByteArray &out, uint codePoint)
{
    // Encodes one code point as 1 to 4 UTF-8 bytes. Example: U+00E9 gives 0xC3 0xA9.
    if (codePoint < 0x80) {
        out.append(char(codePoint));
    } else if (codePoint < 0x800) {
        out.append(char(0xC0 | (codePoint >> 6)));
        out.append(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.append(char(0xE0 | (codePoint >> 12)));
        out.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.append(char(0x80 | (codePoint & 0x3F)));
    } else {
        out.append(char(0xF0 | (codePoint >> 18)));
        out.append(char(0x80 | ((codePoint >> 12) & 0x3F)));
        out.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.append(char(0x80 | (codePoint & 0x3F)));
    }
}

// A string as compact JSON: quotes, backslashes and control characters escaped, the rest as is.
void appendJsonString(QByteArray &out, QByteArrayView utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (uchar(c) < 0x20) {
                out.append("\\u00");
                out.append(hex[uchar(c) >> 4]);
                out.append(hex[uchar(c) & 0xF]);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

} // namespace

JsonSourceReader::JsonSourceReader(QIODevice *device)
    : m_device(device)
{}

JsonSourceReader::JsonSourceReader(QByteArray text)
    : m_buffer(std::move(text))
{}

bool JsonSourceReader::refill()
{
    // A reader over a fixed buffer has no device, so the buffer's end is its end of input.
    if (!m_device)
        return false;
    // m_consumed adds up the sizes of earlier chunks, so offsets stay file offsets after m_pos is
    // reset to 0.
    m_consumed += m_buffer.size();
    m_buffer = m_device->read(kReadChunkBytes);
    m_pos = 0;
    return !m_buffer.isEmpty();
}

int JsonSourceReader::peek()
{
    if (m_pos >= m_buffer.size() && !refill())
        return -1;
    return uchar(m_buffer.at(m_pos));
}

int JsonSourceReader::get()
{
    const int c = peek();
    if (c >= 0)
        ++m_pos;
    return c;
}

void JsonSourceReader::skipBlanks()
{
    for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek())
        ++m_pos;
}

bool JsonSourceReader::fail(const QString &what)
{
    // Only the first failure is kept, so outer callers that fail again on the way out do not
    // overwrite the inner message.
    if (m_error.isEmpty())
        m_error = u"JSON parse error at offset %1: %2"_s.arg(position()).arg(what);
    return false;
}

bool JsonSourceReader::expect(char c)
{
    skipBlanks();
    if (peek() != uchar(c))
        return fail(u"'%1' expected"_s.arg(QLatin1Char(c)));
    ++m_pos;
    return true;
}

bool JsonSourceReader::readArrayStart()
{
    // A byte-order mark, as some editors write one.
    if (peek() == 0xEF && QByteArrayView(m_buffer).sliced(m_pos).startsWith("\xEF\xBB\xBF"))
        m_pos += 3;
    skipBlanks();
    // The test comes before '[' is accepted: "[" in UTF-16 is '[' beside a zero byte, which would
    // pass the bracket check alone.
    const bool utf16 = looksLikeUtf16(QByteArrayView(m_buffer).sliced(m_pos));
    if (peek() == '[' && !utf16) {
        ++m_pos;
        return true;
    }
    // An earlier error is kept; otherwise the message tells UTF-16 apart from an empty or blank
    // file and from any other first value.
    if (m_error.isEmpty())
        m_error = utf16        ? utf16SourceMessage()
                  : peek() < 0 ? u"The JSON file is empty."_s
                               : u"The JSON document is not an array of row objects."_s;
    return false;
}

JsonSourceReader::Next JsonSourceReader::next()
{
    skipBlanks();
    int c = peek();
    // On the first call anything but ']' starts an element, so "[]" ends at once; a comma there is
    // left for the element's read to refuse.
    if (m_first) {
        m_first = false;
        if (c != ']')
            return c < 0 ? (fail(u"the array is not closed"_s), Next::Error) : Next::Element;
    } else if (c == ',') {
        ++m_pos;
        return Next::Element;
    }
    if (c != ']') {
        fail(c < 0 ? u"the array is not closed"_s : u"',' or ']' expected"_s);
        return Next::Error;
    }
    ++m_pos;
    skipBlanks();
    // Only blanks may follow the closing bracket; any other byte, a second array included, is an
    // error.
    if (peek() >= 0) {
        fail(u"text after the end of the array"_s);
        return Next::Error;
    }
    return Next::End;
}

bool JsonSourceReader::readMembers(const std::function<bool(const QByteArray &name)> &member)
{
    skipBlanks();
    // An element that is not an object is read and dropped without calling the member callback, so
    // its row keeps its reset cells.
    if (peek() != '{') {
        ImportCell ignored;
        return readValue(ignored, 1);
    }
    ++m_pos;
    skipBlanks();
    if (peek() == '}') {
        ++m_pos;
        return true;
    }
    QByteArray name;
    while (true) {
        skipBlanks();
        name.clear();
        // The member callback reads the value itself; a false from it (a bad value) stops the
        // object.
        if (!readString(name) || !expect(':') || !member(name))
            return false;
        skipBlanks();
        const int c = get();
        if (c == '}')
            return true;
        if (c != ',')
            return fail(u"',' or '}' expected"_s);
    }
}

bool JsonSourceReader::readRow(const QHash<QByteArray, int> &columns, QList<ImportCell> &row)
{
    // Each cell is reset to a default ImportCell first, so a member this row lacks does not keep
    // the previous row's value.
    for (ImportCell &cell : row)
        cell = ImportCell();
    ImportCell ignored;
    return readMembers([&](const QByteArray &name) {
        const int column = columns.value(name, -1);
        // Members with no column are still parsed fully into a scratch cell so the reader stays in
        // step; a duplicate member overwrites the earlier value.
        return readValue(column >= 0 ? row[column] : ignored, 1);
    });
}

bool JsonSourceReader::readMemberNames(const std::function<void(const QByteArray &name)> &name)
{
    ImportCell ignored;
    return readMembers([&](const QByteArray &member) {
        name(member);
        return readValue(ignored, 1);
    });
}

bool JsonSourceReader::readCells(QList<ImportCell> &cells)
{
    cells.clear();
    skipBlanks();
    if (peek() != '[') {
        ImportCell ignored;
        return readValue(ignored, 1);
    }
    ++m_pos;
    skipBlanks();
    if (peek() == ']') {
        ++m_pos;
        return true;
    }
    while (true) {
        // Values of the array start at depth 2, one level below the element, so the depth limit
        // counts the outer array.
        if (!readValue(cells.emplace_back(), 2))
            return false;
        skipBlanks();
        const int c = get();
        if (c == ']')
            return true;
        if (c != ',')
            return fail(u"',' or ']' expected"_s);
    }
}

bool JsonSourceReader::readCell(ImportCell &cell)
{
    return readValue(cell, 1);
}

bool JsonSourceReader::readValue(ImportCell &cell, int depth)
{
    skipBlanks();
    // The text is cleared before any branch, so a literal or a failure leaves no earlier text
    // behind.
    cell.text.clear();
    const int c = peek();
    if (c == '"') {
        cell.kind = ImportCell::Kind::Text;
        return readString(cell.text);
    }
    // Only '-' or a digit starts a number; "+1" and ".5" fail as "a value expected".
    if (c == '-' || isJsonDigit(c)) {
        cell.kind = ImportCell::Kind::Number;
        return readNumber(cell.text);
    }
    if (c == 't')
        return readLiteral("true", ImportCell::Kind::True, cell);
    if (c == 'f')
        return readLiteral("false", ImportCell::Kind::False, cell);
    if (c == 'n')
        return readLiteral("null", ImportCell::Kind::Null, cell);
    if (c == '[' || c == '{') {
        cell.kind = ImportCell::Kind::Text;
        return appendCompact(cell.text, depth);
    }
    return fail(c < 0 ? u"unexpected end of the file"_s : u"a value expected"_s);
}

bool JsonSourceReader::readLiteral(const char *word, ImportCell::Kind kind, ImportCell &cell)
{
    // Each letter must match, so "tru" followed by anything else fails here; "trueX" passes here
    // and fails at the next separator check.
    for (const char *w = word; *w; ++w) {
        if (peek() != uchar(*w))
            return fail(u"a value expected"_s);
        ++m_pos;
    }
    cell.kind = kind;
    return true;
}

bool JsonSourceReader::readString(QByteArray &utf8)
{
    if (peek() != '"')
        return fail(u"a string expected"_s);
    ++m_pos;
    while (true) {
        // A string may span chunks: the scan stops at the chunk's end and this refill continues
        // it; end of input means an unclosed string.
        if (m_pos >= m_buffer.size() && !refill())
            return fail(u"the string is not closed"_s);
        // The run up to the next quote, backslash or control character goes over whole.
        const char *begin = m_buffer.constData() + m_pos;
        const char *end = m_buffer.constData() + m_buffer.size();
        const char *stop = begin;
        // Bytes of 0x80 and up pass the scan, so multi-byte UTF-8 is copied in runs and checked
        // once at the end.
        while (stop != end && *stop != '"' && *stop != '\\' && uchar(*stop) >= 0x20)
            ++stop;
        utf8.append(begin, stop - begin);
        m_pos += stop - begin;
        if (stop == end)
            continue;
        if (*stop == '"') {
            ++m_pos;
            break;
        }
        if (*stop != '\\')
            return fail(u"a control character in a string"_s);
        ++m_pos;
        if (!readEscape(utf8))
            return false;
    }
    // The check runs on the decoded bytes, after escapes, so invalid raw bytes in the file fail
    // here.
    if (!QByteArrayView(utf8).isValidUtf8())
        return fail(u"a string that is not UTF-8 text"_s);
    return true;
}

bool JsonSourceReader::readEscape(QByteArray &utf8)
{
    const int c = get();
    switch (c) {
    case '"':
    case '\\':
    case '/':
        utf8.append(char(c));
        return true;
    case 'b':
        utf8.append('\b');
        return true;
    case 'f':
        utf8.append('\f');
        return true;
    case 'n':
        utf8.append('\n');
        return true;
    case 'r':
        utf8.append('\r');
        return true;
    case 't':
        utf8.append('\t');
        return true;
    case 'u':
        break;
    default:
        return fail(u"an invalid escape in a string"_s);
    }
    uint code = 0;
    if (!readHex4(code))
        return false;
    if (code >= 0xDC00 && code <= 0xDFFF)
        return fail(u"a lone surrogate in a string"_s);
    if (code >= 0xD800 && code <= 0xDBFF) {
        uint low = 0;
        if (get() != '\\' || get() != 'u' || !readHex4(low) || low < 0xDC00 || low > 0xDFFF)
            return fail(u"a lone surrogate in a string"_s);
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(utf8, code);
    return true;
}

bool JsonSourceReader::readHex4(uint &value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = get();
        int digit = -1;
        // get() returns -1 at end of input, which matches no digit, so a cut-off escape fails
        // here.
        if (isJsonDigit(c))
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return fail(u"an invalid \\u escape"_s);
        value = value * 16 + uint(digit);
    }
    return true;
}

bool JsonSourceReader::readNumber(QByteArray &text)
{
    const auto digits = [&] {
        if (!isJsonDigit(peek()))
            return false;
        while (isJsonDigit(peek()))
            text.append(char(get()));
        return true;
    };
    if (peek() == '-')
        text.append(char(get()));
    if (peek() == '0')
        text.append(char(get()));
    else if (!digits())
        return fail(u"an invalid number"_s);
    if (peek() == '.') {
        text.append(char(get()));
        if (!digits())
            return fail(u"an invalid number"_s);
    }
    if (peek() == 'e' || peek() == 'E') {
        text.append(char(get()));
        if (peek() == '+' || peek() == '-')
            text.append(char(get()));
        if (!digits())
            return fail(u"an invalid number"_s);
    }
    // Only a digit right after 0 can remain here: "012" stops after "0" and fails, while other
    // trailing bytes are left to the caller's separator check.
    if (isJsonDigit(peek()))
        return fail(u"an invalid number"_s);
    return true;
}

bool JsonSourceReader::appendCompact(QByteArray &out, int depth)
{
    // Depth counts container levels from the element, so a cell value nested 257 containers deep
    // fails at its innermost level before recursing further.
    if (depth > kMaxDepth)
        return fail(u"values nested too deeply"_s);
    const int open = get();
    const char close = open == '[' ? ']' : '}';
    out.append(char(open));
    skipBlanks();
    // An empty container is written as "[]" or "{}", with any blanks inside it dropped.
    if (peek() == uchar(close)) {
        out.append(char(get()));
        return true;
    }
    QByteArray text;
    while (true) {
        skipBlanks();
        if (open == '{') {
            text.clear();
            if (!readString(text) || !expect(':'))
                return false;
            appendJsonString(out, text);
            out.append(':');
            skipBlanks();
        }
        const int c = peek();
        if (c == '[' || c == '{') {
            // Nested containers recurse directly at depth + 1; scalars go through readValue, whose
            // container branch is therefore never taken from here.
            if (!appendCompact(out, depth + 1))
                return false;
        } else {
            ImportCell cell;
            if (!readValue(cell, depth + 1))
                return false;
            switch (cell.kind) {
            case ImportCell::Kind::Null:
                out.append("null");
                break;
            case ImportCell::Kind::False:
                out.append("false");
                break;
            case ImportCell::Kind::True:
                out.append("true");
                break;
            case ImportCell::Kind::Number:
                out.append(cell.text);
                break;
            case ImportCell::Kind::Text:
                appendJsonString(out, cell.text);
                break;
            }
        }
        skipBlanks();
        const int next = get();
        if (next == uchar(close)) {
            out.append(close);
            return true;
        }
        // After each value only this container's closing bracket or a comma is accepted; a '}'
        // that closes an array fails.
        if (next != ',')
            return fail(u"',' or '%1' expected"_s.arg(QLatin1Char(close)));
        out.append(',');
    }
}
