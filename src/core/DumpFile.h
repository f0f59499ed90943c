#pragma once

#include "BackgroundWriteDevice.h"

#include <QSaveFile>
#include <QString>
#include <QTextStream>

// A dump file as a job writes it: the text goes through stream() into a file beside `path`,
// put on disk on a thread of its own, and replaces `path` only once commit() found every byte
// written. A dump that fails or is cancelled just drops the object: no file appears, and an
// older file of that name stays as it was.
//
//     DumpFile file(path);
//     if (!file.open())
//         return job.failed(file.errorString());
//     ... write to file.stream(); a row callback returns !file.hasFailed() && !job.isCancelled()
//     if (!file.commit())
//         return job.failed(file.errorString());
//
// A failed write (a full disk) shows in hasFailed() soon after, from any thread, so that the
// job stops reading rows it could not write; whatever comes after it is dropped, and
// errorString() says what the system said ("No space left on device").
class DumpFile final
{
public:
    explicit DumpFile(const QString &path);
    DumpFile(const DumpFile &) = delete;
    DumpFile &operator=(const DumpFile &) = delete;

    // False with errorString() when the file cannot be created.
    [[nodiscard]] bool open();
    QTextStream &stream() { return m_stream; }
    bool hasFailed() const { return m_device.hasFailed(); }
    // Writes out the rest and puts the file in place; false with errorString() when any of it
    // could not be written.
    [[nodiscard]] bool commit();
    QString errorString() const;

private:
    QSaveFile m_file;
    BackgroundWriteDevice m_device;
    QTextStream m_stream; // after the device: it flushes into it when destroyed
    QString m_error;
};
