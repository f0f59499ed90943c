#include "DumpInsertBatcher.h"

#include "SqlTextHelpers.h"

#include <QIODevice>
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
    m_statement = "INSERT INTO " + tableName.toUtf8() + " VALUES ";
    m_prefixLength = m_statement.size();
}

DumpInsertBatcher::~DumpInsertBatcher()
{
    flush();
}

void DumpInsertBatcher::appendRow(const QList<QVariant> &row)
{
    m_tupleText.resize(0);
    appendInsertValuesTuple(m_tupleText, row);
    m_tuple.resize(m_encoder.requiredSpace(m_tupleText.size()));
    char *end = m_encoder.appendToBuffer(m_tuple.data(), m_tupleText);
    m_tuple.resize(end - m_tuple.constData());
    addTuple();
}

void DumpInsertBatcher::appendRawRow(int columnCount, const char *const *values,
                                     const unsigned long *lengths,
                                     const DatabaseBridge::RawFieldKind *kinds)
{
    m_tuple.resize(0);
    m_tuple.append('(');
    for (int i = 0; i < columnCount; ++i) {
        if (i > 0)
            m_tuple.append(", ", 2);
        appendRawCell(values[i], lengths[i], kinds[i]);
    }
    m_tuple.append(')');
    addTuple();
}

// The raw cells are UTF-8 already, as the statement is: they are copied as they are, quoted or
// as hex bytes.
void DumpInsertBatcher::appendRawCell(const char *data, unsigned long length,
                                      DatabaseBridge::RawFieldKind kind)
{
    using Kind = DatabaseBridge::RawFieldKind;
    const QByteArrayView cell(data, static_cast<qsizetype>(length));
    if (!data) {
        m_tuple.append("NULL", 4);
    } else if (kind == Kind::Binary) {
        appendSqlHexLiteral(m_tuple, cell);
    } else if ((kind == Kind::Integer || kind == Kind::Decimal) && isPlainNumber(data, length)) {
        m_tuple.append(cell);
    } else {
        appendSqlTextLiteral(m_tuple, cell);
    }
}

void DumpInsertBatcher::addTuple()
{
    const qint64 size = m_tuple.size() + 2;
    if (pendingCount > 0 && (pendingCount >= maxRows || pendingBytes + size > maxStatementBytes))
        flush();
    if (pendingCount > 0)
        m_statement.append(", ", 2);
    m_statement.append(m_tuple);
    ++pendingCount;
    pendingBytes += size;
}

void DumpInsertBatcher::flush()
{
    if (pendingCount == 0)
        return;
    m_statement.append(";\n", 2);
    write(m_statement);
    m_statement.resize(m_prefixLength);
    pendingCount = 0;
    pendingBytes = 0;
}

void DumpInsertBatcher::write(const QByteArray &utf8)
{
    QIODevice *device = stream->device();
    if (device && stream->encoding() == QStringConverter::Utf8 &&
        !stream->generateByteOrderMark()) {
        // The stream would write these very bytes: hand them to its device directly, after
        // what the stream still holds, instead of converting each statement to UTF-16 and back.
        stream->flush();
        if (stream->status() == QTextStream::Ok && device->write(utf8) != utf8.size())
            stream->setStatus(QTextStream::WriteFailed);
        return;
    }
    *stream << QString::fromUtf8(utf8);
}
