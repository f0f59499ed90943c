/*
 * Mounts a tmpfs of a given size on a temporary or given folder, but only where the private-mounts
 * variable is "1", and unmounts it on destruction. fill() and setReadOnly() then create full-disk
 * and read-only conditions.
 */
#include "SmallFilesystem.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

constexpr qint64 kBlock = 4096;

} // namespace

// m_folder is declared before m_path, so the folder already exists when its path is read here.
SmallFilesystem::SmallFilesystem(qint64 bytes)
    : m_path(m_folder.path())
{
    if (m_folder.isValid())
        mount(bytes);
}

SmallFilesystem::SmallFilesystem(qint64 bytes, const QString &folder)
    : m_path(folder)
{
    mount(bytes);
}

SmallFilesystem::~SmallFilesystem()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {m_path});
}

void SmallFilesystem::mount(qint64 bytes)
{
    if (qEnvironmentVariable("VADREL_PRIVATE_MOUNTS") != QLatin1String("1"))
        return;
    // m_mounted, and so isValid(), is true only when mount exits with 0.
    m_mounted = QProcess::execute(QStringLiteral("mount"),
                                  {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                   QStringLiteral("-o"), QStringLiteral("size=%1").arg(bytes),
                                   QStringLiteral("tmpfs"), m_path}) == 0;
}

QStringList SmallFilesystem::files() const
{
    return QDir(m_path).entryList(QDir::Files | QDir::Hidden);
}

bool SmallFilesystem::fill(qint64 freeBytes)
{
    QFile filler(filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(kBlock, 'f');
    // Writes unbuffered blocks until a write fails, which on the small filesystem means it is
    // full.
    while (filler.write(block) > 0) {
    }
    const qint64 size = filler.size();
    // Rounds down to whole blocks: a freeBytes of 10000 gives 8192, and any freeBytes below 4096
    // frees nothing.
    const qint64 freed = freeBytes / kBlock * kBlock;
    return size >= freed && (freed == 0 || filler.resize(size - freed));
}

bool SmallFilesystem::setReadOnly(bool readOnly)
{
    return m_mounted &&
           QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"),
                                                       readOnly ? QStringLiteral("remount,ro")
                                                                : QStringLiteral("remount,rw"),
                                                       m_path}) == 0;
}
