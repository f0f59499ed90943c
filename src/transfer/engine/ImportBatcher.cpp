/*
 * Keeps one statement under construction. append hands it on first when the new tuple would break
 * a limit, and flush passes it to the consumer and starts the next one from the prefix. One
 * refusal sets m_refused for good, and from then on both methods return false.
 */
#include "ImportBatcher.h"

namespace {

// Room for a full statement of ordinary rows, so that a batch grows without copying.
constexpr qsizetype kReservedBytes = 1 << 20;

} // namespace

ImportBatcher::ImportBatcher(QByteArray prefix, Consumer consumer)
    : m_prefix(std::move(prefix))
    , m_consume(std::move(consumer))
{
    startStatement();
}

void ImportBatcher::startStatement()
{
    m_statement = QByteArray();
    m_statement.reserve(kReservedBytes);
    m_statement.append(m_prefix);
    m_rows = 0;
    m_countedBytes = 0;
}

bool ImportBatcher::append(QByteArrayView tuple)
{
    if (m_refused)
        return false;
    // The 2 counts the ", " separator. Example: 5000 tuples of 800 bytes count 4,010,000, below
    // 4,194,304, so the row limit ends that statement.
    const qsizetype counted = tuple.size() + 2;
    // The m_rows > 0 test lets a first tuple over the byte limit go alone, instead of flushing an
    // empty statement.
    if (m_rows > 0 &&
        (m_rows >= kImportBatchSize || m_countedBytes + counted > kImportBatchMaxBytes) && !flush())
        return false;
    if (m_rows > 0)
        m_statement.append(", ");
    m_statement.append(tuple);
    ++m_rows;
    m_countedBytes += counted;
    return true;
}

bool ImportBatcher::flush()
{
    if (m_refused)
        return false;
    if (m_rows == 0)
        return true;
    const int rows = m_rows;
    // The finished statement is moved out and a fresh one started before the consumer runs, so a
    // refusal still leaves the batcher in a consistent state.
    QByteArray statement = std::move(m_statement);
    startStatement();
    m_refused = !m_consume(std::move(statement), rows);
    return !m_refused;
}
