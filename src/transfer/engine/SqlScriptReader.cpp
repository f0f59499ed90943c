#include "SqlScriptReader.h"

#include <QIODevice>

namespace {

constexpr qint64 kPartBytes = 1 << 20;

} // namespace

SqlScriptReader::SqlScriptReader(QIODevice *device)
    : m_device(device)
    , m_partSize(kPartBytes)
{}

bool SqlScriptReader::next(QByteArray &statement)
{
    while (m_next >= m_statements.size()) {
        if (m_finished || !splitMore())
            return false;
    }
    m_statementEnd = m_ends.at(m_next);
    statement = std::move(m_statements[m_next++]);
    return true;
}

bool SqlScriptReader::splitMore()
{
    m_statements.clear();
    m_ends.clear();
    m_next = 0;
    if (!readPart())
        return false;
    const qsizetype consumed = m_splitter.split(m_unsplit, m_atEnd, m_statements, &m_ends);
    for (qsizetype &end : m_ends)
        end += m_position;
    m_unsplit.remove(0, consumed);
    m_position += consumed;
    m_finished = m_atEnd;
    // A statement longer than a part is split again from its start with the next part: the
    // parts grow while none ends, so that a long statement is scanned a few times, not once per
    // megabyte.
    m_partSize = m_statements.isEmpty() ? m_partSize * 2 : kPartBytes;
    return true;
}

bool SqlScriptReader::readPart()
{
    const qsizetype kept = m_unsplit.size();
    m_unsplit.resize(kept + m_partSize);
    qint64 filled = 0;
    while (filled < m_partSize) {
        const qint64 got = m_device->read(m_unsplit.data() + kept + filled, m_partSize - filled);
        if (got < 0) {
            m_error = m_device->errorString();
            return false;
        }
        if (got == 0) {
            m_atEnd = true;
            break;
        }
        filled += got;
    }
    m_unsplit.truncate(kept + filled);
    if (!m_started) {
        m_started = true;
        if (m_unsplit.startsWith("\xEF\xBB\xBF")) {
            m_unsplit.remove(0, 3);
            m_position = 3;
        }
    }
    return true;
}
