/*
 * Writes CSV through the shared buffer. begin() fixes the cell kinds and writes the byte-order
 * mark, the separator line and the optional titles. writeRow() then writes one line per row,
 * leaving a NULL cell empty and quoting every other cell. Both end with flushIfFull(), so the
 * device gets data a megabyte at a time.
 */
#include "CsvExportWriter.h"

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

CsvExportWriter::CsvExportWriter(QIODevice *out, QChar separator, bool includeTitles)
    : BufferedExportWriter(out)
    , m_separator(separator.toLatin1())
    , m_includeTitles(includeTitles)
{}

bool CsvExportWriter::begin(const ExportColumns &columns)
{
    m_kinds = cellTextKinds(columns);
    m_buffer.append(kByteOrderMark);
    m_buffer.append("sep=").append(m_separator).append(kLineEnd);
    if (m_includeTitles) {
        for (qsizetype i = 0; i < columns.titles.size(); ++i) {
            if (i > 0)
                m_buffer.append(m_separator);
            appendQuoted(columns.titles[i].toUtf8());
        }
        m_buffer.append(kLineEnd);
    }
    return flushIfFull();
}

bool CsvExportWriter::writeRow(const ExportCell *cells)
{
    // Cells are counted by the kinds from begin(), so `cells` must hold at least that many
    // entries.
    for (qsizetype i = 0; i < m_kinds.size(); ++i) {
        if (i > 0)
            m_buffer.append(m_separator);
        const ExportCell &cell = cells[i];
        // A null data pointer is NULL and leaves nothing between the separators, while an empty
        // value still gets its quotes.
        if (!cell.data)
            continue;
        if (m_kinds[i] == CellText::Plain) {
            appendQuoted(QByteArrayView(cell.data, static_cast<qsizetype>(cell.length)));
            continue;
        }
        // Numbers and hex digits hold no quote.
        m_buffer.append('"');
        appendCellText(cell, m_kinds[i]);
        m_buffer.append('"');
    }
    m_buffer.append(kLineEnd);
    return flushIfFull();
}

void CsvExportWriter::appendQuoted(QByteArrayView text)
{
    m_buffer.append('"');
    qsizetype from = 0;
    // Each quote is copied with the text before it and then doubled: a"b becomes "a""b".
    for (qsizetype quote = text.indexOf('"'); quote >= 0; quote = text.indexOf('"', from)) {
        m_buffer.append(text.sliced(from, quote + 1 - from)).append('"');
        from = quote + 1;
    }
    m_buffer.append(text.sliced(from)).append('"');
}
