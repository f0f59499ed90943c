#pragma once

#include <QSaveFile>
#include <QString>
#include <QTextStream>

#include <memory>

class BackgroundWriteDevice;

// The file a dump is written to: written aside and put in place only by commit(), so that a
// dump that fails or is cancelled leaves no file that looks complete, and an older file of that
// name as it was. The disk is written on a thread of its own while the dump reads the server.
class DumpFile final
{
public:
    explicit DumpFile(const QString &path);
    ~DumpFile(); // without commit(): drops what was written
    DumpFile(const DumpFile &) = delete;
    DumpFile &operator=(const DumpFile &) = delete;

    // False with errorString() when the file cannot be created.
    [[nodiscard]] bool open();
    // UTF-8 text into the file; valid after open().
    QTextStream &stream() { return m_stream; }
    // True once a write failed: what is written from then on is lost.
    bool hasFailed() const;
    // Writes the rest and puts the file in place; false with errorString() when any of it could
    // not be written.
    [[nodiscard]] bool commit();
    QString errorString() const { return m_error; }

private:
    QSaveFile m_file;
    std::unique_ptr<BackgroundWriteDevice> m_device;
    QTextStream m_stream;
    QString m_error;
};
