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

QString DumpFile::open()
{
    if (!m_file.open(QIODevice::WriteOnly))
        return m_file.errorString();
    m_device = std::make_unique<BackgroundWriteDevice>(&m_file);
    m_device->open(QIODevice::WriteOnly);
    m_stream.setDevice(m_device.get());
    return QString();
}

bool DumpFile::hasFailed() const
{
    return m_stream.status() != QTextStream::Ok;
}

QString DumpFile::commit()
{
    m_stream.flush();
    const bool streamed = m_stream.status() == QTextStream::Ok;
    const bool written = m_device->finish();
    m_stream.setDevice(nullptr);
    if (!streamed || !written)
        return m_device->errorString();
    if (!m_file.commit())
        return m_file.errorString();
    return QString();
}
