#pragma once

#include "ChunkWorker.h"

#include <QIODevice>
#include <QString>

#include <atomic>
#include <optional>

class QFileDevice;

// A write-only device that hands what it is given to another device on a thread of its own, so
// that a job producing a file (a dump reading rows from the server) need not wait for the disk.
// Written to a file, it has the system start putting each few megabytes on disk as they come,
// so that the sync of a QSaveFile's commit finds little left to write.
// finish() writes the rest, closes the device and says whether all of it reached the target;
// a failure shows before that in hasFailed() and as a failed write, and errorString() gives
// what the system said ("No space left on device"). What is not written when the device is
// destroyed without finish() is dropped.
class BackgroundWriteDevice final : public QIODevice
{
public:
    explicit BackgroundWriteDevice(QIODevice *target, QObject *parent = nullptr);
    ~BackgroundWriteDevice() override;

    // Opens for writing alone; `target` must be open for writing.
    bool open(OpenMode mode) override;
    bool isSequential() const override;
    [[nodiscard]] bool finish();
    // Whether a write to the target has failed; from any thread, so that the producer can stop
    // making what could not be written anyway. Once it has, failure() says why.
    bool hasFailed() const { return m_failed.load(); }
    QString failure() const { return hasFailed() ? m_failure : QString(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    void writeChunk(const QByteArray &chunk);
    void startWriteBack();

    // The target is used by the worker thread alone while it runs, and so are these.
    QIODevice *m_target;
    QFileDevice *m_file;
    qint64 m_unsynced = 0;
    qint64 m_writeBackFrom = 0;
    QString m_failure; // written by the worker once, before m_failed is set

    std::atomic<bool> m_failed = false;
    std::optional<ChunkWorker> m_worker; // last: its thread uses the members above
};
