#include "DumpInsertBatcher.h"

#include "SqlTextHelpers.h"

#include <QIODevice>
#include <QTextStream>

#include <algorithm>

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

// The raw cells are UTF-8 already, as the statement is: they are copied as they are, quoted or
// as hex bytes.
char *writeRawCell(char *out, const char *data, unsigned long length,
                   DatabaseBridge::RawFieldKind kind)
{
    using Kind = DatabaseBridge::RawFieldKind;
    if (!data)
        return std::copy_n("NULL", 4, out);
    const QByteArrayView cell(data, static_cast<qsizetype>(length));
    if (kind == Kind::Binary)
        return writeSqlHexLiteral(out, cell);
    if ((kind == Kind::Integer || kind == Kind::Decimal) && isPlainNumber(data, length))
        return std::copy(cell.begin(), cell.end(), out);
    return writeSqlTextLiteral(out, cell);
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

// The tuple is written straight into the statement, in room reserved for its longest form,
// and moved to the next statement in the rare case that it does not fit.
void DumpInsertBatcher::appendRawRow(int columnCount, const char *const *values,
                                     const unsigned long *lengths,
                                     const DatabaseBridge::RawFieldKind *kinds)
{
    if (pendingCount >= maxRows)
        flush();
    qsizetype room = 4; // ", (" and ")"
    for (int i = 0; i < columnCount; ++i)
        room += 2 + sqlLiteralRoom(static_cast<qsizetype>(lengths[i]));
    const qsizetype start = m_statement.size();
    m_statement.resize(start + room);
    char *out = m_statement.data() + start;
    if (pendingCount > 0)
        out = std::copy_n(", ", 2, out);
    const char *tuple = out;
    *out++ = '(';
    for (int i = 0; i < columnCount; ++i) {
        if (i > 0)
            out = std::copy_n(", ", 2, out);
        out = writeRawCell(out, values[i], lengths[i], kinds[i]);
    }
    *out++ = ')';
    const qint64 size = out - tuple + 2;
    m_statement.resize(out - m_statement.constData());
    if (pendingCount > 0 && pendingBytes + size > maxStatementBytes)
        moveLastTupleToNextStatement(start, tuple - m_statement.constData());
    ++pendingCount;
    pendingBytes += size;
}

// The statement ends before the tuple that begins at `tupleStart` (after its ", " at
// `separatorStart`); the tuple starts the next statement.
void DumpInsertBatcher::moveLastTupleToNextStatement(qsizetype separatorStart, qsizetype tupleStart)
{
    m_tuple = m_statement.sliced(tupleStart);
    m_statement.resize(separatorStart);
    flush();
    m_statement.append(m_tuple);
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
