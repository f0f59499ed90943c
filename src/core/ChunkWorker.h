#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Passes chunks of bytes from a producer to a function run on a thread of its own, so that the
// two work side by side. At most a few chunks wait: a producer ahead of the consumer waits for
// room, which keeps memory flat. Consumed chunks come back to the producer to be filled again.
// Used by the producer's thread alone; destroying it drops what is not consumed yet.
class ChunkWorker final
{
public:
    using Consumer = std::function<void(const QByteArray &chunk)>;

    // Starts the thread. A chunk is handed over once it holds `chunkBytes`.
    ChunkWorker(qsizetype chunkBytes, Consumer consume);
    ~ChunkWorker();
    ChunkWorker(const ChunkWorker &) = delete;
    ChunkWorker &operator=(const ChunkWorker &) = delete;

    // The chunk the producer fills; hand it over with handOverIfFull() after each addition.
    QByteArray &filling() { return m_filling; }
    void handOverIfFull();
    // Hands over the rest and waits until the consumer has had every chunk.
    void finish();

private:
    void handOver();
    void stop();
    void consumeChunks();

    const qsizetype m_chunkBytes;
    const Consumer m_consume;
    QByteArray m_filling;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;  // guarded by m_mutex
    std::vector<QByteArray> m_spare; // guarded by m_mutex; consumed chunks, kept for reuse
    bool m_ending = false;           // guarded by m_mutex
    std::thread m_thread;            // last: starts once the rest is in place
};
