#include "BackgroundWriteDevice.h"

#include <QFileDevice>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {

constexpr qsizetype kChunkBytes = 1 << 20;
constexpr std::size_t kMaxQueuedChunks = 3;
constexpr qint64 kWriteBackBytes = 8 << 20;

} // namespace

BackgroundWriteDevice::BackgroundWriteDevice(QIODevice *target, QObject *parent)
    : QIODevice(parent)
    , m_target(target)
    , m_file(qobject_cast<QFileDevice *>(target))
{}

BackgroundWriteDevice::~BackgroundWriteDevice()
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
    }
    stopWriter();
}

bool BackgroundWriteDevice::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly) || !m_target->isWritable())
        return false;
    m_filling.reserve(kChunkBytes);
    m_writer = std::thread([this] { writeChunks(); });
    return QIODevice::open(mode | Unbuffered);
}

bool BackgroundWriteDevice::isSequential() const
{
    return true;
}

bool BackgroundWriteDevice::finish()
{
    if (!m_filling.isEmpty())
        handOver();
    stopWriter();
    QIODevice::close();
    std::lock_guard lock(m_mutex);
    if (m_failed)
        setErrorString(m_failure);
    return !m_failed;
}

qint64 BackgroundWriteDevice::readData(char *, qint64)
{
    return -1;
}

qint64 BackgroundWriteDevice::writeData(const char *data, qint64 length)
{
    if (hasFailed())
        return -1;
    m_filling.append(data, length);
    if (m_filling.size() >= kChunkBytes)
        handOver();
    return length;
}

// Queues the chunk being filled, once there is room, and takes a written one to fill next.
void BackgroundWriteDevice::handOver()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueuedChunks; });
    m_queue.push_back(std::move(m_filling));
    m_filling = QByteArray();
    if (m_spare.empty()) {
        m_filling.reserve(kChunkBytes);
    } else {
        m_filling = std::move(m_spare.back());
        m_spare.pop_back();
    }
    m_changed.notify_all();
}

// The writer ends after the chunks still queued.
void BackgroundWriteDevice::stopWriter()
{
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_writer.join();
}

void BackgroundWriteDevice::writeChunks()
{
    bool failed = false; // what comes after a failed write is dropped
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        QByteArray chunk = std::move(m_queue.front());
        m_queue.pop_front();
        m_changed.notify_all();
        lock.unlock();
        QString failure;
        if (!failed && !writeChunk(chunk)) {
            failed = true;
            failure = m_target->errorString();
        }
        chunk.resize(0); // keeps its room for the next chunk
        lock.lock();
        if (failed && !m_failed) {
            m_failed = true;
            m_failure = failure;
        }
        m_spare.push_back(std::move(chunk));
    }
}

bool BackgroundWriteDevice::writeChunk(const QByteArray &chunk)
{
    if (m_target->write(chunk) != chunk.size())
        return false;
    m_unsynced += chunk.size();
    if (m_unsynced >= kWriteBackBytes)
        startWriteBack();
    return true;
}

// Asks the system to start writing out what reached the file since the last call, without
// waiting for it.
void BackgroundWriteDevice::startWriteBack()
{
    m_unsynced = 0;
#ifdef Q_OS_LINUX
    if (!m_file || !m_file->flush() || m_file->handle() < 0)
        return;
    const qint64 end = m_file->pos();
    ::sync_file_range(m_file->handle(), m_writeBackFrom, end - m_writeBackFrom,
                      SYNC_FILE_RANGE_WRITE);
    m_writeBackFrom = end;
#endif
}

bool BackgroundWriteDevice::hasFailed()
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}
