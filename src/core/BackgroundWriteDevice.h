#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class QFileDevice;

// A write-only device that hands what it is given to another device on a thread of its own, so
// that a job producing a file (a dump reading rows from the server) need not wait for the disk.
// It holds at most a few chunks of a megabyte: a producer ahead of the disk waits for room.
// Written to a file, it has the system start putting each few megabytes on disk as they come,
// so that the sync of a QSaveFile's commit finds little left to write.
// finish() writes the rest, closes the device and says whether all of it reached the target;
// a failure shows before that as a failed write (errorString() says why). What is not written
// when the device is destroyed without finish() is dropped.
class BackgroundWriteDevice final : public QIODevice
{
public:
    explicit BackgroundWriteDevice(QIODevice *target, QObject *parent = nullptr);
    ~BackgroundWriteDevice() override;
    BackgroundWriteDevice(const BackgroundWriteDevice &) = delete;
    BackgroundWriteDevice &operator=(const BackgroundWriteDevice &) = delete;

    // Opens for writing alone; `target` must be open for writing.
    bool open(OpenMode mode) override;
    bool isSequential() const override;
    [[nodiscard]] bool finish();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    void handOver();
    void stopWriter();
    void writeChunks();
    bool writeChunk(const QByteArray &chunk);
    void startWriteBack();
    bool hasFailed();

    // The target is used by the writer thread alone while it runs, and so are these.
    QIODevice *m_target;
    QFileDevice *m_file;
    qint64 m_unsynced = 0;
    qint64 m_writeBackFrom = 0;

    QByteArray m_filling; // the producer's chunk
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;  // guarded by m_mutex
    std::vector<QByteArray> m_spare; // guarded by m_mutex; written chunks kept for reuse
    bool m_ending = false;           // guarded by m_mutex
    bool m_failed = false;           // guarded by m_mutex
    QString m_failure;               // guarded by m_mutex
};
