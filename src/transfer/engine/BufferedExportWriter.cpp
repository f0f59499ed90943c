/*
 * Collects export text in one byte buffer that subclasses fill, and the buffer goes to the device
 * once it holds a megabyte or when finish() is called. Each column gets a text kind once, from its
 * raw field kind and data type. appendCellText then writes every cell of that column by its kind:
 * as is, as a number without leading zeros, or as upper-case hex.
 */
#include "BufferedExportWriter.h"

#include <QIODevice>

namespace {

constexpr qsizetype kFlushBytes = 1 << 20;

const char kHexDigits[] = "0123456789ABCDEF";

} // namespace

BufferedExportWriter::BufferedExportWriter(QIODevice *out)
    : m_out(out)
{
    // The buffer reserves a quarter more than the flush size, so a row that takes it past a
    // megabyte is usually appended without regrowing.
    m_buffer.reserve(kFlushBytes + (kFlushBytes >> 2));
}

bool BufferedExportWriter::finish()
{
    return flush();
}

QByteArrayView BufferedExportWriter::numberText(QByteArrayView text)
{
    // ZEROFILL columns are unsigned, so the zeros come first.
    qsizetype start = 0;
    // A zero is skipped only while a digit follows it, so "0" stays "0" and "0.5" keeps its zero,
    // while "00042" gives "42".
    while (start + 1 < text.size() && text[start] == '0' && text[start + 1] >= '0' &&
           text[start + 1] <= '9')
        ++start;
    return text.sliced(start);
}

QList<BufferedExportWriter::CellText>
BufferedExportWriter::cellTextKinds(const ExportColumns &columns)
{
    QList<CellText> kinds;
    for (qsizetype i = 0; i < columns.rawKinds.size(); ++i) {
        const DatabaseBridge::RawFieldKind raw = columns.rawKinds[i];
        const QString type = columns.dataTypes.value(i);
        // Binary is checked first. An integer typed year becomes Year, so its leading zeros stay.
        // Float and double come in as Decimal but read as Number, and other decimals stay Plain.
        if (raw == DatabaseBridge::RawFieldKind::Binary)
            kinds.append(CellText::Hex);
        else if (raw == DatabaseBridge::RawFieldKind::Integer && type == u"year")
            kinds.append(CellText::Year);
        else if (raw == DatabaseBridge::RawFieldKind::Integer ||
                 (raw == DatabaseBridge::RawFieldKind::Decimal &&
                  (type == u"float" || type == u"double")))
            kinds.append(CellText::Number);
        else
            kinds.append(CellText::Plain);
    }
    return kinds;
}

void BufferedExportWriter::appendCellText(const ExportCell &cell, CellText kind)
{
    const QByteArrayView text(cell.data, static_cast<qsizetype>(cell.length));
    switch (kind) {
    case CellText::Plain:
    case CellText::Year:
        m_buffer.append(text);
        return;
    case CellText::Number:
        m_buffer.append(numberText(text));
        return;
    case CellText::Hex: {
        const qsizetype start = m_buffer.size();
        // Each byte takes two digits, so the buffer grows by twice the length at once and is
        // filled in place; for example, byte 0x0A gives "0A".
        m_buffer.resize(start + 2 * text.size());
        char *out = m_buffer.data() + start;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            *out++ = kHexDigits[byte >> 4];
            *out++ = kHexDigits[byte & 0x0F];
        }
        return;
    }
    }
}

bool BufferedExportWriter::flushIfFull()
{
    // Below a megabyte nothing is written and the result is true; only a full buffer pays for a
    // flush.
    return m_buffer.size() < kFlushBytes || flush();
}

bool BufferedExportWriter::flush()
{
    // An empty buffer reports success without touching the device.
    if (m_buffer.isEmpty())
        return true;
    if (!writeOut(*m_out, m_buffer))
        return false;
    m_buffer.resize(0); // keeps the room
    return true;
}
