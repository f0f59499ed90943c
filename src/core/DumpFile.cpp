#include "DumpFile.h"

#include "BackgroundWriteDevice.h"

DumpFile::DumpFile(const QString &path)
    : m_file(path)
{}

DumpFile::~DumpFile()
{
    // The stream must not flush into a device that is gone.
    m_stream.setDevice(nullptr);
}

bool DumpFile::open()
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    m_device = std::make_unique<BackgroundWriteDevice>(&m_file);
    m_device->open(QIODevice::WriteOnly);
    m_stream.setDevice(m_device.get());
    return true;
}

bool DumpFile::hasFailed() const
{
    return m_stream.status() != QTextStream::Ok;
}

bool DumpFile::commit()
{
    m_stream.flush();
    const bool streamed = m_stream.status() == QTextStream::Ok;
    const bool written = m_device->finish();
    m_stream.setDevice(nullptr);
    if (!streamed || !written) {
        m_error = m_device->errorString();
        return false;
    }
    if (!m_file.commit()) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}
