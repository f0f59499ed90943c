#include "TableClipboardReader.h"

#include "TableClipboardFormat.h"

#include "SqlTextHelpers.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Nesting deeper than this is refused, so that a hostile text cannot exhaust the stack.
constexpr int kMaxDepth = 256;
// A document read from a device comes in pieces of this size; only the piece being read (and
// a token that spans two pieces) is held.
constexpr qint64 kChunk = 256 * 1024;

// The bytes that end a run of plain string bytes: the closing quote, a backslash, and the
// control bytes a string may not hold.
constexpr std::array<bool, 256> kStringStop = [] {
    std::array<bool, 256> stop{};
    for (int c = 0; c < 0x20; ++c)
        stop[size_t(c)] = true;
    stop['"'] = true;
    stop['\\'] = true;
    return stop;
}();

} // namespace

// A reader of JSON text (RFC 8259) that walks the bytes in place: values are checked and
// skipped, and only what the caller asks for is decoded. The text is either all in memory or
// read from a device piece by piece, as the scanner comes to it.
class ClipboardJsonScanner
{
public:
    ClipboardJsonScanner(const QByteArray &text, qsizetype pos = 0)
        : m_text(text.constData())
        , m_size(text.size())
        , m_pos(pos)
    {}

    // Reads `device` from its current position on.
    explicit ClipboardJsonScanner(QIODevice &device)
        : m_device(&device)
        , m_base(device.pos())
    {}

    // The position in the whole text.
    qint64 pos() const { return m_base + m_pos; }
    // Whether the device failed to deliver its bytes (the text then ends early).
    bool readFailed() const { return m_readFailed; }

    char peek()
    {
        skipBlanks();
        return more() ? m_text[m_pos] : '\0';
    }

    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    bool atEnd()
    {
        skipBlanks();
        return !more() && !m_readFailed;
    }

    // Checks and passes one value; `count` gets an array's number of elements.
    bool skipValue(int depth, qint64 *count = nullptr)
    {
        if (depth > kMaxDepth)
            return false;
        switch (peek()) {
        case '{':
            return readObject(depth, [&](const QString &) { return skipValue(depth + 1); });
        case '[': {
            qint64 elements = 0;
            const bool ok = readArray(depth, [&] {
                ++elements;
                return skipValue(depth + 1);
            });
            if (count)
                *count = elements;
            return ok;
        }
        case '"':
            return decodeString(nullptr);
        case 't':
            return takeWord("true");
        case 'f':
            return takeWord("false");
        case 'n':
            return takeWord("null");
        default:
            return skipNumber();
        }
    }

    // At "{": calls member(key) with the scanner at each member's value, which it must pass.
    template <typename Member> bool readObject(int depth, Member &&member)
    {
        if (depth > kMaxDepth || !take('{'))
            return false;
        if (take('}'))
            return true;
        do {
            QString key;
            if (peek() != '"' || !readString(&key) || !take(':') || !member(key))
                return false;
        } while (take(','));
        return take('}');
    }

    // At "[": calls element() with the scanner at each element, which it must pass.
    template <typename Element> bool readArray(int depth, Element &&element)
    {
        if (depth > kMaxDepth || !take('['))
            return false;
        if (take(']'))
            return true;
        do {
            if (!element())
                return false;
        } while (take(','));
        return take(']');
    }

    bool readString(QString *out)
    {
        QByteArray utf8;
        if (!decodeString(&utf8))
            return false;
        *out = QString::fromUtf8(utf8);
        return true;
    }

    // At '"': the string's value in UTF-8 into *out (when given), escapes resolved.
    bool decodeString(QByteArray *out)
    {
        if (!take('"'))
            return false;
        if (out)
            out->clear();
        for (;;) {
            const qsizetype run = m_pos;
            m_pos = plainRunEnd(m_pos);
            if (out)
                out->append(m_text + run, m_pos - run);
            if (m_pos == m_size) {
                // The piece ends inside the string: what it holds is kept, read on.
                if (!refill())
                    return false;
                continue;
            }
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\' || !decodeEscape(out))
                return false; // a control byte, or a broken escape
        }
    }

    // At a number: its text as written, valid until the scanner reads on.
    bool takeNumber(QByteArrayView *number)
    {
        skipBlanks();
        m_mark = m_pos;
        const bool ok = skipNumber();
        *number = QByteArrayView(m_text + m_mark, m_pos - m_mark);
        m_mark = -1;
        return ok;
    }

private:
    // Whether a byte is at the position, reading the next piece when needed.
    bool more() { return m_pos < m_size || refill(); }

    // Whether `count` bytes are at the position.
    bool ensure(qsizetype count)
    {
        while (m_size - m_pos < count) {
            if (!refill())
                return false;
        }
        return true;
    }

    // Drops the bytes already passed (all but the marked ones) and appends the device's next
    // piece. False when nothing more came.
    bool refill()
    {
        if (!m_device || m_readFailed)
            return false;
        const qsizetype keep = m_mark >= 0 ? m_mark : m_pos;
        const qsizetype left = m_buffer.size() - keep;
        if (keep > 0) {
            std::memmove(m_buffer.data(), m_buffer.constData() + keep, size_t(left));
            m_buffer.truncate(left);
            m_base += keep;
            m_pos -= keep;
            if (m_mark >= 0)
                m_mark -= keep;
        }
        m_buffer.resize(left + kChunk);
        const qint64 got = m_device->read(m_buffer.data() + left, kChunk);
        m_buffer.truncate(left + std::max<qint64>(got, 0));
        m_readFailed = got < 0;
        m_text = m_buffer.constData();
        m_size = m_buffer.size();
        return got > 0;
    }

    void skipBlanks()
    {
        while (more() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r' ||
                          m_text[m_pos] == '\t'))
            ++m_pos;
    }

    bool takeWord(const char *word)
    {
        const qsizetype length = qsizetype(qstrlen(word));
        if (!ensure(length) || qstrncmp(m_text + m_pos, word, size_t(length)) != 0)
            return false;
        m_pos += length;
        return true;
    }

    qsizetype digits()
    {
        qsizetype count = 0;
        do {
            const qsizetype from = m_pos;
            while (m_pos < m_size && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            count += m_pos - from;
        } while (m_pos == m_size && refill());
        return count;
    }

    // The end of the run of bytes from `from` on that a string holds as they are: up to its
    // closing quote, a backslash, a control byte or the end of the piece. Strings are most of a
    // document, so this is the scanner's inner loop: a table lookup per byte, and no check of
    // the piece's end inside a block of eight.
    qsizetype plainRunEnd(qsizetype from) const
    {
        const auto *bytes = reinterpret_cast<const unsigned char *>(m_text);
        qsizetype at = from;
        for (; at + 8 <= m_size; at += 8) {
            for (int i = 0; i < 8; ++i) {
                if (kStringStop[bytes[at + i]])
                    return at + i;
            }
        }
        while (at < m_size && !kStringStop[bytes[at]])
            ++at;
        return at;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool skipNumber()
    {
        if (more() && m_text[m_pos] == '-')
            ++m_pos;
        const char first = more() ? m_text[m_pos] : '\0';
        const qsizetype whole = digits();
        if (whole == 0 || (whole > 1 && first == '0'))
            return false;
        if (more() && m_text[m_pos] == '.') {
            ++m_pos;
            if (digits() == 0)
                return false;
        }
        if (more() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            if (more() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (digits() == 0)
                return false;
        }
        return true;
    }

    bool hex4(char32_t *value)
    {
        if (!ensure(4))
            return false;
        *value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            *value = (*value << 4) | char32_t(digit);
        }
        return true;
    }

    static void appendUtf8(QByteArray *out, char32_t point)
    {
        if (point < 0x80) {
            out->append(char(point));
        } else if (point < 0x800) {
            out->append(char(0xC0 | (point >> 6)));
            out->append(char(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            out->append(char(0xE0 | (point >> 12)));
            out->append(char(0x80 | ((point >> 6) & 0x3F)));
            out->append(char(0x80 | (point & 0x3F)));
        } else {
            out->append(char(0xF0 | (point >> 18)));
            out->append(char(0x80 | ((point >> 12) & 0x3F)));
            out->append(char(0x80 | ((point >> 6) & 0x3F)));
            out->append(char(0x80 | (point & 0x3F)));
        }
    }

    // After a backslash.
    bool decodeEscape(QByteArray *out)
    {
        if (!more())
            return false;
        const char c = m_text[m_pos++];
        char plain = 0;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            plain = c;
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u':
            return decodeUnicodeEscape(out);
        default:
            return false;
        }
        if (out)
            out->append(plain);
        return true;
    }

    // \uXXXX, a surrogate pair as two of them; a lone surrogate becomes U+FFFD, as in Qt.
    bool decodeUnicodeEscape(QByteArray *out)
    {
        char32_t point = 0;
        if (!hex4(&point))
            return false;
        if (point >= 0xD800 && point <= 0xDBFF && ensure(6) && m_text[m_pos] == '\\' &&
            m_text[m_pos + 1] == 'u') {
            const qsizetype back = m_pos;
            m_pos += 2;
            char32_t low = 0;
            if (hex4(&low) && low >= 0xDC00 && low <= 0xDFFF)
                point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
            else
                m_pos = back;
        }
        if (point >= 0xD800 && point <= 0xDFFF)
            point = 0xFFFD;
        if (out)
            appendUtf8(out, point);
        return true;
    }

    const char *m_text = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    QIODevice *m_device = nullptr;
    QByteArray m_buffer;   // the piece read from the device
    qint64 m_base = 0;     // the position of the piece in the whole text
    qsizetype m_mark = -1; // the start of a token kept across a refill, or -1
    bool m_readFailed = false;
};

namespace {

using JsonScanner = ClipboardJsonScanner;

// One member of a table object: reads the fields a paste uses and passes the others.
bool readTableMember(JsonScanner &json, int depth, const QString &key, ClipboardTable &table)
{
    if ((key == "table_name"_L1 || key == "create_sql"_L1) && json.peek() == '"')
        return json.readString(key == "table_name"_L1 ? &table.name : &table.createSql);
    if (key == "columns"_L1 && json.peek() == '[') {
        table.columns.clear();
        return json.readArray(depth + 1, [&] {
            QString column;
            const bool ok =
                json.peek() == '"' ? json.readString(&column) : json.skipValue(depth + 2);
            table.columns.append(column);
            return ok;
        });
    }
    if (key == "data"_L1 && json.peek() == '[') {
        table.rowsBegin = json.pos();
        return json.skipValue(depth + 1, &table.rowCount);
    }
    return json.skipValue(depth + 1);
}

struct Document
{
    QString type;
    QList<ClipboardTable> tables;
    ClipboardTable single; // the top-level object read as one table
};

bool readDocument(JsonScanner &json, Document &document)
{
    if (json.peek() != '{')
        return false;
    const bool ok = json.readObject(0, [&](const QString &key) {
        if (key == "type"_L1 && json.peek() == '"')
            return json.readString(&document.type);
        if (key == "tables"_L1 && json.peek() == '[') {
            document.tables.clear();
            return json.readArray(1, [&] {
                ClipboardTable table;
                const bool entryOk =
                    json.peek() == '{'
                        ? json.readObject(2,
                                          [&](const QString &field) {
                                              return readTableMember(json, 2, field, table);
                                          })
                        : json.skipValue(2);
                document.tables.append(table);
                return entryOk;
            });
        }
        return readTableMember(json, 0, key, document.single);
    });
    return ok && json.atEnd();
}

TableClipboardContent readContent(JsonScanner &json)
{
    TableClipboardContent content;
    Document document;
    if (!readDocument(json, document)) {
        content.error = json.readFailed()
                            ? u"Failed to read temporary clipboard file."_s
                            : u"Clipboard does not contain valid table data (JSON)."_s;
        return content;
    }
    if (document.type == QLatin1StringView(TableClipboardFormat::singleTableType))
        content.tables.append(document.single);
    else if (document.type == QLatin1StringView(TableClipboardFormat::documentType))
        content.tables = document.tables;
    else
        content.error = u"Clipboard data is not a valid Vadrel object."_s;
    return content;
}

} // namespace

namespace TableClipboardReader {

TableClipboardContent read(const QByteArray &json)
{
    JsonScanner scanner(json);
    return readContent(scanner);
}

TableClipboardContent read(QIODevice &device)
{
    JsonScanner scanner(device);
    return readContent(scanner);
}

bool isDocument(const QByteArray &json)
{
    return read(json).ok();
}

} // namespace TableClipboardReader

namespace {

// The cell the scanner is at, as its literal.
bool appendCell(JsonScanner &json, QByteArray &sql, QByteArray &scratch)
{
    switch (json.peek()) {
    case '"':
        if (!json.decodeString(&scratch))
            return false;
        sql.append('\'');
        appendEscapedSqlStringContents(sql, scratch);
        sql.append('\'');
        return true;
    case 'n':
        sql.append("NULL", 4);
        return json.skipValue(0);
    case 't':
    case 'f':
        sql.append(json.peek() == 't' ? '1' : '0');
        return json.skipValue(0);
    case '{': {
        // {"base64": "..."} and nothing else.
        int members = 0;
        const bool ok = json.readObject(0, [&](const QString &key) {
            ++members;
            return key == QLatin1StringView(TableClipboardFormat::binaryKey) &&
                   json.peek() == '"' && json.decodeString(&scratch);
        });
        const auto bytes =
            QByteArray::fromBase64Encoding(scratch, QByteArray::AbortOnBase64DecodingErrors);
        if (!ok || members != 1 || !bytes)
            return false;
        appendSqlHexLiteral(sql, *bytes);
        return true;
    }
    default: {
        QByteArrayView number;
        if (!json.takeNumber(&number))
            return false;
        sql.append('\'');
        sql.append(number);
        sql.append('\'');
        return true;
    }
    }
}

} // namespace

ClipboardRowReader::ClipboardRowReader(const QByteArray &json, const ClipboardTable &table)
    : m_atEnd(table.rowsBegin < 0)
{
    if (!m_atEnd)
        m_json = std::make_unique<JsonScanner>(json, table.rowsBegin + 1);
}

ClipboardRowReader::ClipboardRowReader(QIODevice &device, const ClipboardTable &table)
    : m_atEnd(table.rowsBegin < 0)
{
    if (m_atEnd)
        return;
    if (!device.seek(table.rowsBegin + 1)) {
        m_atEnd = true;
        m_error = u"the clipboard file could not be read: "_s + device.errorString();
        return;
    }
    m_json = std::make_unique<JsonScanner>(device);
}

ClipboardRowReader::~ClipboardRowReader() = default;

bool ClipboardRowReader::appendNextTuple(QByteArray &sql)
{
    if (m_atEnd)
        return false;
    JsonScanner &json = *m_json;
    if ((m_row > 0 && !json.take(',')) || json.peek() == ']') {
        m_atEnd = true; // the "]" of the rows
        return false;
    }
    ++m_row;
    const qsizetype start = sql.size();
    sql.append('(');
    bool first = true;
    const bool ok = json.peek() == '[' && json.readArray(1, [&] {
        if (!first)
            sql.append(", ", 2);
        first = false;
        return appendCell(json, sql, m_scratch);
    });
    if (!ok) {
        sql.truncate(start);
        m_atEnd = true;
        m_error = json.readFailed() ? u"the clipboard file could not be read"_s
                                    : u"row %1 holds a value that is not a cell"_s.arg(m_row);
        return false;
    }
    sql.append(')');
    return true;
}
