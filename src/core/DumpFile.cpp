/*
 * open() stacks the save file, the background device and the stream in that order; commit()
 * unwinds it by flushing the stream, finishing the device and then committing the save file.
 * errorString() prefers a recorded error over the device's failure text.
 */
#include "DumpFile.h"

#include "SaveFileCommit.h"

DumpFile::DumpFile(const QString &path)
    : m_file(path)
    , m_device(&m_file)
{}

bool DumpFile::open()
{
    if (!openSaveFile(m_file)) {
        m_error = m_file.errorString();
        return false;
    }
    m_device.open(QIODevice::WriteOnly);
    m_stream.setDevice(&m_device);
    return true;
}

bool DumpFile::commit()
{
    m_stream.flush();
    if (!m_device.finish()) {
        m_error = m_device.errorString();
        return false;
    }
    if (const ResultError committed = commitSaveFile(m_file); !committed.ok()) {
        m_error = committed.error;
        return false;
    }
    return true;
}

QString DumpFile::errorString() const
{
    return m_error.isEmpty() ? m_device.failure() : m_error;
}
