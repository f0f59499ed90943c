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
    for (;;) {
        if (m_unsplit < m_part.size() || m_atEnd) {
            m_found.clear();
            m_foundEnd.clear();
            const qint64 start = m_position + m_unsplit;
            m_unsplit += m_splitter.split(QByteArrayView(m_part).sliced(m_unsplit), m_atEnd,
                                          m_found, &m_foundEnd, 1);
            if (!m_found.isEmpty()) {
                m_partSize = kPartBytes;
                m_statementEnd = start + m_foundEnd.first();
                statement = std::move(m_found.first());
                return true;
            }
            if (m_atEnd)
                return false;
            // A statement longer than what is left of the part is split again from its start
            // with the next part: the parts grow while none ends, so that a long statement is
            // scanned a few times, not once per megabyte.
            if (m_unsplit == 0)
                m_partSize *= 2;
        }
        if (!readPart())
            return false;
    }
}

bool SqlScriptReader::readPart()
{
    m_part.remove(0, m_unsplit);
    m_position += m_unsplit;
    m_unsplit = 0;
    const qsizetype kept = m_part.size();
    m_part.resize(kept + m_partSize);
    qint64 filled = 0;
    while (filled < m_partSize) {
        const qint64 got = m_device->read(m_part.data() + kept + filled, m_partSize - filled);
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
    m_part.truncate(kept + filled);
    if (!m_started) {
        m_started = true;
        if (m_part.startsWith("\xEF\xBB\xBF")) {
            m_part.remove(0, 3);
            m_position = 3;
        }
    }
    return true;
}
