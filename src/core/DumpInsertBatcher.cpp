#include "DumpInsertBatcher.h"

#include "SqlTextHelpers.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// The server's text of a numeric column can be written bare; anything else is quoted, so
// that no cell can ever become SQL of its own.
bool isPlainNumber(const char *data, unsigned long length)
{
    if (length == 0)
        return false;
    for (unsigned long i = 0; i < length; ++i) {
        const char c = data[i];
        const bool numeric =
            (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
        if (!numeric)
            return false;
    }
    return true;
}

} // namespace

DumpInsertBatcher::DumpInsertBatcher(QTextStream &stream, const QString &tableName, int maxRows)
    : stream(&stream)
    , tableName(tableName)
    , maxRows(maxRows)
{
    m_statement = "INSERT INTO "_L1 + tableName + " VALUES "_L1;
    m_prefixLength = m_statement.size();
}

DumpInsertBatcher::~DumpInsertBatcher()
{
    flush();
}

void DumpInsertBatcher::appendRow(const QList<QVariant> &row)
{
    m_tuple.resize(0);
    m_tuple.append(u'(');
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0)
            m_tuple.append(", "_L1);
        appendSqlLiteral(m_tuple, row[i]);
    }
    m_tuple.append(u')');
    addFormattedTuple();
}

void DumpInsertBatcher::appendRawRow(int columnCount, const char *const *values,
                                     const unsigned long *lengths,
                                     const DatabaseBridge::RawFieldKind *kinds)
{
    m_tuple.resize(0);
    m_tuple.append(u'(');
    for (int i = 0; i < columnCount; ++i) {
        if (i > 0)
            m_tuple.append(", "_L1);
        appendRawCell(values[i], lengths[i], kinds[i]);
    }
    m_tuple.append(u')');
    addFormattedTuple();
}

void DumpInsertBatcher::appendRawCell(const char *data, unsigned long length,
                                      DatabaseBridge::RawFieldKind kind)
{
    using Kind = DatabaseBridge::RawFieldKind;
    if (!data) {
        m_tuple.append("NULL"_L1);
        return;
    }
    if (kind == Kind::Binary) {
        appendSqlHexLiteral(m_tuple, QByteArrayView(data, static_cast<qsizetype>(length)));
        return;
    }
    if ((kind == Kind::Integer || kind == Kind::Decimal) && isPlainNumber(data, length)) {
        m_tuple.append(QLatin1StringView(data, static_cast<qsizetype>(length)));
        return;
    }
    // Decoded straight into a buffer that keeps its capacity: no allocation per cell.
    m_cell.resize(static_cast<qsizetype>(length));
    const QChar *end = m_decoder.appendToBuffer(
        m_cell.data(), QByteArrayView(data, static_cast<qsizetype>(length)));
    m_cell.resize(end - m_cell.constData());
    m_tuple.append(u'\'');
    appendEscapedSqlStringContents(m_tuple, m_cell);
    m_tuple.append(u'\'');
}

void DumpInsertBatcher::addFormattedTuple()
{
    const qint64 size = utf8Length(m_tuple) + 2;
    if (pendingCount > 0 && (pendingCount >= maxRows || pendingBytes + size > maxStatementBytes))
        flush();
    if (pendingCount > 0)
        m_statement.append(", "_L1);
    m_statement.append(m_tuple);
    ++pendingCount;
    pendingBytes += size;
}

void DumpInsertBatcher::flush()
{
    if (pendingCount == 0)
        return;
    m_statement.append(";\n"_L1);
    *stream << m_statement;
    m_statement.resize(m_prefixLength);
    pendingCount = 0;
    pendingBytes = 0;
}
