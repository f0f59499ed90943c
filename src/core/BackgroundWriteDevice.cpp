/*
 * Bytes written here are gathered into 1 MiB chunks of a ChunkWorker. The worker's thread writes
 * each chunk to the target with writeAll. Once 8 MiB more have reached a file, it asks Linux to
 * start writing them out. A failed target write is recorded on the worker thread and makes later
 * writes return -1. finish() drains the worker, closes the device and reports the outcome.
 */
#include "BackgroundWriteDevice.h"

#include "WriteAll.h"

#include <QFileDevice>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {

constexpr qsizetype kWriteChunkBytes = 1 << 20;
constexpr qint64 kWriteBackBytes = 8 << 20;

} // namespace

BackgroundWriteDevice::BackgroundWriteDevice(QIODevice *target, QObject *parent)
    : QIODevice(parent)
    , m_target(target)
    , m_file(qobject_cast<QFileDevice *>(target))
{}

BackgroundWriteDevice::~BackgroundWriteDevice() = default;

bool BackgroundWriteDevice::open(OpenMode mode)
{
    // Refuses a second open, any read mode and a target that cannot be written; the worker is
    // created only after these checks pass, so writeData always has one.
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly) || !m_target->isWritable())
        return false;
    m_worker.emplace(kWriteChunkBytes, [this](const QByteArray &chunk) { writeChunk(chunk); });
    // Unbuffered makes QIODevice pass each write straight to writeData, so no second buffer sits
    // in front of the chunk.
    return QIODevice::open(mode | Unbuffered);
}

bool BackgroundWriteDevice::isSequential() const
{
    return true;
}

bool BackgroundWriteDevice::finish()
{
    if (!m_worker)
        return false;
    m_worker->finish();
    QIODevice::close();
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
    // m_failed is set on the worker thread, so a failure can show a few writes late; those writes
    // are still accepted here and then dropped by writeChunk.
    if (m_failed)
        return -1;
    m_worker->filling().append(data, length);
    m_worker->handOverIfFull();
    return length;
}

// What comes after a failed write is dropped.
void BackgroundWriteDevice::writeChunk(const QByteArray &chunk)
{
    if (m_failed)
        return;
    if (!writeAll(*m_target, chunk)) {
        m_failure = m_target->errorString();
        m_failed = true;
        return;
    }
    m_unsynced += chunk.size();
    // For example, eight 1 MiB chunks bring m_unsynced to 8 MiB, which starts a write-back and
    // resets the count.
    if (m_unsynced >= kWriteBackBytes)
        startWriteBack();
}

// Asks the system to start writing out what reached the file since the last call, without
// waiting for it.
void BackgroundWriteDevice::startWriteBack()
{
    m_unsynced = 0;
#ifdef Q_OS_LINUX
    // The flush moves bytes still held in QFileDevice's buffer to the descriptor before the range
    // up to pos() is named.
    if (!m_file || !m_file->flush() || m_file->handle() < 0)
        return;
    const qint64 end = m_file->pos();
    ::sync_file_range(m_file->handle(), m_writeBackFrom, end - m_writeBackFrom,
                      SYNC_FILE_RANGE_WRITE);
    m_writeBackFrom = end;
#endif
}
