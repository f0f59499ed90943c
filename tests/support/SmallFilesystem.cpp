#include "SmallFilesystem.h"

#include <QDir>
#include <QProcess>

SmallFilesystem::SmallFilesystem(qint64 bytes)
{
    if (qEnvironmentVariable("VADREL_PRIVATE_MOUNTS") != QLatin1String("1") || !m_folder.isValid())
        return;
    m_mounted = QProcess::execute(QStringLiteral("mount"),
                                  {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                   QStringLiteral("-o"), QStringLiteral("size=%1").arg(bytes),
                                   QStringLiteral("tmpfs"), m_folder.path()}) == 0;
}

SmallFilesystem::~SmallFilesystem()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {m_folder.path()});
}

QStringList SmallFilesystem::files() const
{
    return QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden);
}
