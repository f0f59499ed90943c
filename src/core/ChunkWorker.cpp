#include "ChunkWorker.h"

namespace {

constexpr std::size_t kMaxQueuedChunks = 3;

} // namespace

ChunkWorker::ChunkWorker(qsizetype chunkBytes, Consumer consume)
    : m_chunkBytes(chunkBytes)
    , m_consume(std::move(consume))
    , m_thread([this] { consumeChunks(); })
{
    m_filling.reserve(m_chunkBytes);
}

ChunkWorker::~ChunkWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
    }
    stop();
}

void ChunkWorker::handOverIfFull()
{
    if (m_filling.size() >= m_chunkBytes)
        handOver();
}

void ChunkWorker::finish()
{
    if (!m_filling.isEmpty())
        handOver();
    stop();
}

// Queues the chunk being filled, once there is room, and takes a consumed one to fill next.
void ChunkWorker::handOver()
{
    if (!m_thread.joinable()) { // finished: nothing would take it
        m_filling.resize(0);
        return;
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueuedChunks; });
    m_queue.push_back(std::move(m_filling));
    m_filling = QByteArray();
    if (m_spare.empty()) {
        m_filling.reserve(m_chunkBytes);
    } else {
        m_filling = std::move(m_spare.back());
        m_spare.pop_back();
    }
    m_changed.notify_all();
}

// The thread ends after the chunks still queued.
void ChunkWorker::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ChunkWorker::consumeChunks()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        QByteArray chunk = std::move(m_queue.front());
        m_queue.pop_front();
        m_changed.notify_all();
        lock.unlock();
        m_consume(chunk);
        chunk.resize(0); // keeps its room for the next chunk
        lock.lock();
        m_spare.push_back(std::move(chunk));
    }
}
