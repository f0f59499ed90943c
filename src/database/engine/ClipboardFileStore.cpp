/*
 * Keeps large clipboard documents in a private folder of the user's data location. folder() makes
 * and checks that folder, and createFile() opens new files with random names there. isStoreFile()
 * decides which paths remove() and a paste may follow, while removeAllBut() matches file names
 * within the folder only.
 */
#include "ClipboardFileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const QRegularExpression &storeFileName()
{
    static const QRegularExpression name(u"^clipboard-[0-9a-f]{32}\\.json$"_s);
    return name;
}

QString randomFileName()
{
    QString name = u"clipboard-"_s;
    for (int i = 0; i < 4; ++i)
        name += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
    return name + u".json"_s;
}

bool ownedByUser(const QFileInfo &info)
{
    // Compared with the real user id, so a file or folder that another account owns is refused.
    return info.ownerId() == ::getuid();
}

} // namespace

namespace ClipboardFileStore {

QString folder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        return QString();
    const QString path = QDir(base).filePath(u"clipboard"_s);
    if (!QDir().mkpath(path))
        return QString();
    const QFileInfo info(path);
    // A link, or a folder another user owns, could send the files elsewhere, so either one leaves
    // the store unavailable.
    if (info.isSymLink() || !info.isDir() || !ownedByUser(info))
        return QString();
    // Owner, group and other bits; Qt adds the user's own, which repeat the owner's.
    const QFileDevice::Permissions mode =
        QFile::permissions(path) &
        ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    // The mode is set only when it differs; when it cannot be set, there is no store.
    if (mode != kPrivateFolder && !QFile::setPermissions(path, kPrivateFolder))
        return QString();
    return info.canonicalFilePath();
}

NewFile createFile()
{
    const QString dir = folder();
    if (dir.isEmpty())
        return {nullptr, u"The private folder for clipboard files could not be made."_s};
    auto file = std::make_unique<QFile>(QDir(dir).filePath(randomFileName()));
    // NewOnly: never an existing file or a link someone placed under that name.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile))
        return {nullptr, file->errorString()};
    return {std::move(file), QString()};
}

bool isStoreFile(const QString &path)
{
    const QString dir = folder();
    const QFileInfo info(path);
    if (dir.isEmpty() || !info.isAbsolute() || !storeFileName().match(info.fileName()).hasMatch())
        return false;
    // The parent is resolved through links before it is compared with the canonical folder, so
    // lookalike or linked folders do not pass.
    if (QFileInfo(info.absolutePath()).canonicalFilePath() != dir)
        return false;
    // A missing file still passes, so remove() of it is harmless, unless its name is now a
    // dangling link.
    if (!info.exists())
        return !info.isSymLink();
    return info.isFile() && !info.isSymLink() && ownedByUser(info);
}

void remove(const QString &path)
{
    if (isStoreFile(path))
        QFile::remove(path);
}

void removeAllBut(const QString &keep)
{
    const QString dir = folder();
    if (dir.isEmpty())
        return;
    // System also lists dangling links and special files, so store-named entries of any kind are
    // removed.
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::System);
    for (const QFileInfo &file : files) {
        if (file.absoluteFilePath() != keep && storeFileName().match(file.fileName()).hasMatch())
            QFile::remove(file.absoluteFilePath());
    }
}

} // namespace ClipboardFileStore
