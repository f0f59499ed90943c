/*
 * Writes export rows as a JSON array into the buffer of BufferedExportWriter. begin() fixes the
 * member order and escapes each key once, writeRow() writes one object per row and leaves out NULL
 * cells, and finish() closes the array. Numbers go bare only when their text passes a JSON number
 * grammar check; every other value becomes an escaped string.
 */
#include "JsonExportWriter.h"

#include <QJsonObject>

namespace {

const char kLowerHexDigits[] = "0123456789abcdef";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && isDigit(text[i]))
            ++i;
        return i > start;
    };
    if (i < n && text[i] == '-')
        ++i;
    // A leading 0 takes no further digits here, so "012" leaves i at 1 and fails the final i == n
    // check.
    if (i < n && text[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && text[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

} // namespace

JsonExportWriter::JsonExportWriter(QIODevice *out)
    : BufferedExportWriter(out)
{}

bool JsonExportWriter::begin(const ExportColumns &columns)
{
    const QList<CellText> kinds = cellTextKinds(columns);
    // The keys in a QJsonObject's own order; of two columns of one name the later one counts.
    QJsonObject order;
    // The loop stops at the shorter of the two lists, so a name without a kind gets no key.
    for (qsizetype i = 0; i < columns.names.size() && i < kinds.size(); ++i)
        order.insert(columns.names[i], int(i));
    for (auto it = order.constBegin(); it != order.constEnd(); ++it) {
        Key key;
        // The key is escaped by appendString into the buffer's tail, copied out with its colon,
        // and the tail is cut off again, so each row only copies these prepared bytes.
        const qsizetype start = m_buffer.size();
        appendString(it.key().toUtf8());
        key.member = m_buffer.sliced(start) + ':';
        m_buffer.truncate(start);
        key.column = it.value().toInt();
        key.kind = kinds[key.column];
        m_keys.append(key);
    }
    m_buffer.append("[\n");
    return flushIfFull();
}

bool JsonExportWriter::writeRow(const ExportCell *cells)
{
    if (m_rows++ > 0)
        m_buffer.append(",\n");
    m_buffer.append('{');
    bool first = true;
    for (const Key &key : std::as_const(m_keys)) {
        // cells must hold an entry for every column index that m_keys names.
        const ExportCell &cell = cells[key.column];
        // A null data pointer is NULL: its key is left out, and `first` stays unchanged so no
        // stray comma is written.
        if (!cell.data)
            continue;
        if (!first)
            m_buffer.append(',');
        first = false;
        m_buffer.append(key.member);
        appendValue(cell, key.kind);
    }
    m_buffer.append('}');
    return flushIfFull();
}

bool JsonExportWriter::finish()
{
    m_buffer.append("\n]");
    return BufferedExportWriter::finish();
}

void JsonExportWriter::appendValue(const ExportCell &cell, CellText kind)
{
    const QByteArrayView text(cell.data, static_cast<qsizetype>(cell.length));
    switch (kind) {
    case CellText::Number:
    // A JSON number has no leading zeros; the YEAR's number, 0 for 0000, imports as that year.
    case CellText::Year:
        // Text that fails the grammar falls through to the end and is written as a quoted string
        // instead.
        if (isJsonNumber(numberText(text))) {
            m_buffer.append(numberText(text));
            return;
        }
        break;
    case CellText::Hex:
        // Hex text is quoted as appendCellText writes it, without string escaping.
        m_buffer.append('"');
        appendCellText(cell, kind);
        m_buffer.append('"');
        return;
    case CellText::Plain:
        break;
    }
    appendString(text);
}

void JsonExportWriter::appendString(QByteArrayView utf8)
{
    m_buffer.append('"');
    qsizetype from = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Bytes of 0x80 and up pass unescaped, so multi-byte UTF-8 is copied whole; only control
        // characters, the quote and the backslash break the run.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // The run of plain bytes before this one is copied first, then its escape.
        m_buffer.append(utf8.sliced(from, i - from));
        from = i + 1;
        switch (c) {
        case '"':
            m_buffer.append("\\\"");
            break;
        case '\\':
            m_buffer.append("\\\\");
            break;
        case '\b':
            m_buffer.append("\\b");
            break;
        case '\f':
            m_buffer.append("\\f");
            break;
        case '\n':
            m_buffer.append("\\n");
            break;
        case '\r':
            m_buffer.append("\\r");
            break;
        case '\t':
            m_buffer.append("\\t");
            break;
        default: {
            const char escape[] = {
                '\\', 'u', '0', '0', kLowerHexDigits[c >> 4], kLowerHexDigits[c & 0x0F]};
            m_buffer.append(escape, sizeof(escape));
        }
        }
    }
    m_buffer.append(utf8.sliced(from)).append('"');
}
