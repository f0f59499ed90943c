/*
 * Builds the table clipboard JSON document in a memory buffer and writes the buffer to the file
 * whenever it reaches about one megabyte, so the file grows as rows arrive. beginTable opens a
 * table object and writes its columns and statement, appendRawRow adds one row array per call, and
 * endTable closes the data array and writes the keys that follow it. discardTable instead cuts the
 * buffer or the file back to m_tableStart. Keys appear in sorted order (columns, create_sql, data,
 * source_db, table_name, total_rows), as in the compact QJsonDocument form. The first write error
 * is kept in m_error, and the public calls then return early.
 */
#include "TableClipboardWriter.h"

#include "TableClipboardFormat.h"

#include "WriteAll.h"

#include <QFile>

namespace {

// Flush threshold of 1 MiB; the constructor reserves a quarter more, which leaves room for the row
// that carries the buffer past it.
constexpr qsizetype kFlushBytes = 1 << 20;

// Accepts an optional minus, then either a lone 0 or digits with no leading zero: "-12", "0" and
// "-0" pass, while "-", "007" and "1.5" fail.
bool isJsonInteger(QByteArrayView text)
{
    qsizetype i = text.startsWith('-') ? 1 : 0;
    if (i == text.size())
        return false;
    if (text[i] == '0')
        return i + 1 == text.size();
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// toLongLong clears ok on overflow, so 9223372036854775808 fails and the cell is written as a
// string; fromRawData wraps the bytes without copying them.
bool fitsSignedInteger(QByteArrayView text)
{
    bool ok = false;
    QByteArray::fromRawData(text.data(), text.size()).toLongLong(&ok);
    return ok;
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(QByteArrayView text)
{
    qsizetype i = text.startsWith('-') ? 1 : 0;
    // digits() moves i past a run of ASCII digits and returns how many it passed, so each part of
    // the grammar is checked by calling it at that point.
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    const qsizetype intStart = i;
    const qsizetype intDigits = digits();
    // Rejects an empty integer part and leading zeros: "05" and ".5" fail, "0.5" passes.
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0'))
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Anything left after the last part fails, as in "1e5x" or "1.2.3".
    return i == text.size();
}

// "-0", "-0.0", "-0e5": a JSON reader makes them plain zero, so they go as text.
bool isNegativeZero(QByteArrayView text)
{
    if (!text.startsWith('-'))
        return false;
    // Only the mantissa is checked, because the scan stops at the exponent: "-0e5" counts as zero,
    // "-0.01" does not.
    for (qsizetype i = 1; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] != '0' && text[i] != '.')
            return false;
    }
    return true;
}

bool isValidUtf8(QByteArrayView text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        char32_t point = 0;
        char32_t minimum = 0;
        // The lead byte gives the sequence length and its payload bits; any other pattern, such as
        // a stray continuation byte 10xxxxxx or 0xF8 and up, fails.
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            point = c & 0x1F;
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            point = c & 0x0F;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            point = c & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails.
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (p[i] & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0, below 0x80), code points past U+10FFFF and
        // UTF-16 surrogates.
        if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

} // namespace

TableClipboardWriter::TableClipboardWriter(QFile *file)
    : m_file(file)
{
    m_buffer.reserve(kFlushBytes + kFlushBytes / 4);
}

// The file position counts what has been flushed and the buffer what has not; while the writer
// appends at the end, their sum is the document length.
qint64 TableClipboardWriter::size() const
{
    return m_file->pos() + m_buffer.size();
}

// Writes the opening only while nothing has been written, so beginTable and finish can both call
// it and it still appears once; finish with no tables gives an empty tables array.
void TableClipboardWriter::openTables()
{
    if (size() == 0)
        m_buffer.append("{\"tables\":[");
}

// The escapes of QJsonDocument's writer: quote, backslash and control characters; all other
// characters as their UTF-8 bytes.
void TableClipboardWriter::appendString(QByteArrayView utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    m_buffer.append('"');
    const char *run = utf8.data();
    const char *end = run + utf8.size();
    for (const char *p = run; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // Bytes from 0x20 up, other than quote and backslash, stay in the current run and are
        // copied in one append, so UTF-8 bytes of 0x80 and up pass through unchanged.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Copies the run before the byte that needs escaping, then starts the next run after it.
        m_buffer.append(run, p - run);
        run = p + 1;
        m_buffer.append('\\');
        switch (c) {
        case '"':
        case '\\':
            m_buffer.append(char(c));
            break;
        case '\b':
            m_buffer.append('b');
            break;
        case '\f':
            m_buffer.append('f');
            break;
        case '\n':
            m_buffer.append('n');
            break;
        case '\r':
            m_buffer.append('r');
            break;
        case '\t':
            m_buffer.append('t');
            break;
        default:
            m_buffer.append("u00", 3);
            m_buffer.append(hex[c >> 4]);
            m_buffer.append(hex[c & 0xF]);
        }
    }
    m_buffer.append(run, end - run);
    m_buffer.append('"');
}

void TableClipboardWriter::appendBinary(QByteArrayView bytes)
{
    m_buffer.append("{\"");
    m_buffer.append(TableClipboardFormat::binaryKey);
    m_buffer.append("\":\"");
    // The bytes go as standard Base64 inside a one-key object: the bytes 01 02 become "AQI=".
    m_buffer.append(QByteArray::fromRawData(bytes.data(), bytes.size()).toBase64());
    m_buffer.append("\"}");
}

void TableClipboardWriter::beginTable(const QString &sourceDatabase, const QString &tableName,
                                      const QString &createSql, const QList<QString> &columns)
{
    if (!m_error.isEmpty())
        return;
    openTables();
    // Taken before the comma is written, so discardTable also removes the separator, and
    // m_tablesWritten alone decides whether the next table needs one.
    m_tableStart = size();
    if (m_tablesWritten > 0)
        m_buffer.append(',');
    m_buffer.append("{\"columns\":[");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0)
            m_buffer.append(',');
        appendString(columns[i].toUtf8());
    }
    m_buffer.append("],\"create_sql\":");
    appendString(createSql.toUtf8());
    m_buffer.append(",\"data\":[");
    // appendRawRow uses this count to put a comma before every row but the first.
    m_rowsInTable = 0;
    // Kept for endTable, which writes the keys that sort after "data".
    m_pendingSource = sourceDatabase.toUtf8();
    m_pendingName = tableName.toUtf8();
}

void TableClipboardWriter::appendCell(const char *data, unsigned long length, CellKind kind)
{
    // A null pointer is SQL NULL and becomes JSON null; an empty non-null value still goes through
    // its kind's check, so an empty Integer cell is written as "".
    if (!data) {
        m_buffer.append("null");
        return;
    }
    const QByteArrayView text(data, static_cast<qsizetype>(length));
    switch (kind) {
    case CellKind::Integer:
        // Integer text that is not a plain integer within qint64 falls through and is written as a
        // JSON string.
        if (isJsonInteger(text) && fitsSignedInteger(text)) {
            m_buffer.append(text);
            return;
        }
        break;
    case CellKind::Float:
        // Text like "1.5e10" is copied as is; ".5", "nan" or a negative zero falls through and is
        // written as a string.
        if (isJsonNumber(text) && !isNegativeZero(text)) {
            m_buffer.append(text);
            return;
        }
        break;
    case CellKind::Text:
        // Bytes that are not valid UTF-8 cannot form a JSON string, so they are written as Base64
        // instead.
        if (!isValidUtf8(text)) {
            appendBinary(text);
            return;
        }
        break;
    case CellKind::Binary:
        appendBinary(text);
        return;
    }
    appendString(text);
}

// values, lengths and kinds must each have columnCount entries.
void TableClipboardWriter::appendRawRow(int columnCount, const char *const *values,
                                        const unsigned long *lengths, const CellKind *kinds)
{
    if (!m_error.isEmpty())
        return;
    if (m_rowsInTable > 0)
        m_buffer.append(',');
    m_buffer.append('[');
    for (int i = 0; i < columnCount; ++i) {
        if (i > 0)
            m_buffer.append(',');
        appendCell(values[i], lengths[i], kinds[i]);
    }
    m_buffer.append(']');
    ++m_rowsInTable;
    // Writing the buffer out once it reaches the threshold keeps memory near one buffer plus one
    // row.
    flushIfFull();
}

void TableClipboardWriter::endTable(qint64 totalRows)
{
    if (!m_error.isEmpty())
        return;
    // totalRows is written as given; it is not checked against m_rowsInTable.
    m_buffer.append("],\"source_db\":");
    appendString(m_pendingSource);
    m_buffer.append(",\"table_name\":");
    appendString(m_pendingName);
    m_buffer.append(",\"total_rows\":");
    m_buffer.append(QByteArray::number(totalRows));
    m_buffer.append('}');
    ++m_tablesWritten;
    // No table is open any more, so a later discardTable does nothing.
    m_tableStart = -1;
    flushIfFull();
}

void TableClipboardWriter::discardTable()
{
    if (!m_error.isEmpty() || m_tableStart < 0)
        return;
    // When the table began at or after the flushed part, it lies wholly in the buffer, and
    // truncating the buffer removes it.
    if (m_tableStart >= m_file->pos()) {
        m_buffer.truncate(m_tableStart - m_file->pos());
    } else {
        // Otherwise part of the table is already in the file: the buffer is dropped, the file is
        // cut back to the table's start, and the position is moved there so later flushes continue
        // from that point.
        m_buffer.clear();
        if (!m_file->resize(m_tableStart) || !m_file->seek(m_tableStart))
            m_error = m_file->errorString();
    }
    m_tableStart = -1;
}

bool TableClipboardWriter::finish()
{
    if (!m_error.isEmpty())
        return false;
    openTables();
    m_buffer.append("],\"type\":\"");
    m_buffer.append(TableClipboardFormat::documentType);
    m_buffer.append("\",\"version\":1}");
    return flush();
}

void TableClipboardWriter::flushIfFull()
{
    if (m_buffer.size() >= kFlushBytes)
        flush();
}

bool TableClipboardWriter::flush()
{
    if (!m_error.isEmpty())
        return false;
    // On failure the file's error text is kept and the buffer is not cleared.
    if (!writeAll(*m_file, m_buffer)) {
        m_error = m_file->errorString();
        return false;
    }
    m_buffer.clear();
    return true;
}
