/*
 * Packs raw result rows into byte chunks and replays them, from the worker's callback, through an
 * inner batcher that writes to the stream. appendRawRow serialises a row into the chunk being
 * filled and asks the worker to take the chunk once it is full. writeRows walks a chunk row by row
 * and rebuilds pointer, length and kind arrays that point into the chunk, handing each row to the
 * inner batcher. finish lets the worker finish first, so that every row is written before the
 * optional text and the final flush; the destructor calls it as well.
 */
#include "BackgroundInsertBatcher.h"

#include <algorithm>
#include <cstring>

// A row in a chunk: its column count (qint32), each column's kind (one byte), then each cell
// as its length (qint64; -1 for NULL) followed by its bytes.

namespace {

// The chunk size given to the worker: 1 << 20 = 1,048,576 bytes.
constexpr qsizetype kChunkBytes = 1 << 20;
// A length of -1 marks NULL, which keeps it distinct from an empty value of length 0.
constexpr qint64 kNullLength = -1;

// memcpy is used because offsets within a chunk carry no alignment guarantee, so a direct typed
// store could be unaligned.
template <typename Value> char *put(char *out, Value value)
{
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
}

template <typename Value> const char *take(const char *in, Value *value)
{
    std::memcpy(value, in, sizeof *value);
    return in + sizeof *value;
}

} // namespace

BackgroundInsertBatcher::BackgroundInsertBatcher(QTextStream &stream, const QString &tableName,
                                                 int maxRows)
    : m_stream(stream)
    , m_batcher(stream, tableName, maxRows)
    , m_worker(kChunkBytes, [this](const QByteArray &chunk) { writeRows(chunk); })
{}

BackgroundInsertBatcher::~BackgroundInsertBatcher()
{
    finish();
}

void BackgroundInsertBatcher::appendRawRow(int columnCount, const char *const *values,
                                           const unsigned long *lengths,
                                           const DatabaseBridge::RawFieldKind *kinds)
{
    // The exact encoded size of the row. For example, two columns holding "abc" and NULL give 4 +
    // 2 * (1 + 8) + 3 = 25 bytes.
    qsizetype size = sizeof(qint32) + columnCount * (1 + sizeof(qint64));
    for (int i = 0; i < columnCount; ++i)
        size += values[i] ? static_cast<qsizetype>(lengths[i]) : 0;
    QByteArray &chunk = m_worker.filling();
    const qsizetype start = chunk.size();
    chunk.resize(start + size);
    char *out = put(chunk.data() + start, qint32(columnCount));
    for (int i = 0; i < columnCount; ++i)
        out = put(out, quint8(kinds[i]));
    for (int i = 0; i < columnCount; ++i) {
        if (!values[i]) {
            out = put(out, kNullLength);
            continue;
        }
        out = put(out, qint64(lengths[i]));
        // Exactly lengths[i] bytes are copied, so values need not be NUL-terminated and may
        // contain zero bytes.
        out = std::copy_n(values[i], lengths[i], out);
    }
    m_worker.handOverIfFull();
}

void BackgroundInsertBatcher::finish(const QString &beforeLastStatement)
{
    m_worker.finish();
    // The text goes in after every queued row has been written and before the inner batcher
    // flushes its last statement.
    if (!beforeLastStatement.isEmpty())
        m_stream << beforeLastStatement;
    m_batcher.flush();
}

void BackgroundInsertBatcher::writeRows(const QByteArray &chunk)
{
    const char *end = chunk.constData() + chunk.size();
    for (const char *row = chunk.constData(); row < end;)
        row = writeRow(row);
}

// Returns where the next row starts.
const char *BackgroundInsertBatcher::writeRow(const char *row)
{
    qint32 columnCount = 0;
    row = take(row, &columnCount);
    // The scratch vectors are reused from row to row. Their pointers lead into the chunk, so they
    // are valid only while that chunk is being written.
    m_values.resize(columnCount);
    m_lengths.resize(columnCount);
    m_kinds.resize(columnCount);
    for (qint32 i = 0; i < columnCount; ++i) {
        quint8 kind = 0;
        row = take(row, &kind);
        m_kinds[i] = DatabaseBridge::RawFieldKind(kind);
    }
    for (qint32 i = 0; i < columnCount; ++i) {
        qint64 length = 0;
        row = take(row, &length);
        // A NULL cell gets a null pointer and length 0, so the cursor skips no bytes for it.
        m_values[i] = length == kNullLength ? nullptr : row;
        m_lengths[i] = length == kNullLength ? 0 : static_cast<unsigned long>(length);
        row += m_lengths[i];
    }
    m_batcher.appendRawRow(columnCount, m_values.data(), m_lengths.data(), m_kinds.data());
    return row;
}
