#include "StoredGroupList.h"

#include "ConnectionManager.h"
#include "ProfileMerge.h"
#include "ProfileStoreLock.h"
#include "SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// QSettings keeps what it read of a file, and what it could not write there, in a cache that
// the whole program shares: a list whose write failed would be read back from there as if
// stored, and written by the next write of any other setting. So the list is read and written
// through a copy of the settings file of its own, which QSettings reads and writes in its own
// format, and the file itself is written here, in one piece, or not at all.

namespace {

// The group list has a settings scope of its own, apart from the theme's.
const QString Organisation = QStringLiteral("Vadrel");
const QString Application = QStringLiteral("Vadrel");
const QString GroupsKey = QStringLiteral("groups");

// A write of the settings holds their lock for the few milliseconds it takes.
constexpr int kLockWaitMs = 5000;

QString settingsFilePath()
{
    return QSettings(Organisation, Application).fileName();
}

struct [[nodiscard]] SettingsText : ResultError
{
    QByteArray bytes;
};

SettingsText readSettingsFile(const QString &path)
{
    SettingsText text;
    QFile file(path);
    if (!file.exists())
        return text;
    if (!file.open(QIODevice::ReadOnly)) {
        text.error = file.errorString();
        return text;
    }
    text.bytes = file.readAll();
    return text;
}

// The settings `text` in a file of their own, for QSettings to read and write.
class SettingsCopy final
{
public:
    explicit SettingsCopy(const QByteArray &text)
        : m_path(m_folder.filePath(QStringLiteral("settings.conf")))
    {
        if (!m_folder.isValid()) {
            m_error = failure(m_folder.errorString());
            return;
        }
        if (const ResultError copied = saveWholeFile(m_path, text); !copied.ok())
            m_error = failure(copied.error);
    }

    StoredGroupNames groupNames() const
    {
        StoredGroupNames stored;
        stored.error = m_error;
        if (stored.ok())
            stored.names = QSettings(m_path, QSettings::IniFormat).value(GroupsKey).toStringList();
        return stored;
    }

    // The settings' text with the list replaced by `names`.
    SettingsText withGroupNames(const QStringList &names)
    {
        if (m_error.isEmpty()) {
            QSettings settings(m_path, QSettings::IniFormat);
            settings.setValue(GroupsKey, names);
            settings.sync();
            if (settings.status() != QSettings::NoError)
                m_error = failure(QString());
        }
        if (!m_error.isEmpty())
            return {{m_error}, {}};
        return readSettingsFile(m_path);
    }

private:
    static QString failure(const QString &reason)
    {
        return QStringLiteral("a copy of the settings could not be written in ") +
               QDir::tempPath() + (reason.isEmpty() ? u"."_s : u": "_s + reason);
    }

    QTemporaryDir m_folder;
    QString m_path;
    QString m_error;
};

// Why the settings' lock could not be taken.
QString lockFailure(const QLockFile &lock, const QString &lockFilePath)
{
    if (lock.error() == QLockFile::LockFailedError)
        return QStringLiteral("another program kept the settings locked.");
    const QString problem = lockFileProblem(lockFilePath);
    return problem.isEmpty() ? QStringLiteral("their lock file could not be made.") : problem;
}

} // namespace

StoredGroupNames loadStoredGroupNames()
{
    const QString path = settingsFilePath();
    const SettingsText text = readSettingsFile(path);
    StoredGroupNames stored;
    if (text.ok() && !text.bytes.isEmpty())
        stored = SettingsCopy(text.bytes).groupNames();
    else
        stored.error = text.error;
    if (!stored.ok()) {
        stored.error = QStringLiteral("The list of connection groups could not be read from ") +
                       path + QStringLiteral(": ") + stored.error;
    }
    return stored;
}

ResultError writeStoredGroupNames(const QStringList &names)
{
    const QString path = settingsFilePath();
    const QString cannotWrite =
        QStringLiteral("The list of connection groups could not be written to ") + path +
        QStringLiteral(": ");
    QDir().mkpath(QFileInfo(path).path());
    // The lock QSettings takes while it writes the file: no setting written meanwhile is lost.
    const QString lockFilePath = path + QStringLiteral(".lock");
    QLockFile lock(lockFilePath);
    if (!lock.tryLock(kLockWaitMs))
        return {cannotWrite + lockFailure(lock, lockFilePath)};
    const SettingsText now = readSettingsFile(path);
    if (!now.ok())
        return {cannotWrite + QStringLiteral("it could not be read first: ") + now.error};
    const SettingsText changed = SettingsCopy(now.bytes).withGroupNames(names);
    if (!changed.ok())
        return {cannotWrite + changed.error};
    if (const ResultError saved = saveWholeFile(path, changed.bytes); !saved.ok())
        return {cannotWrite + saved.error};
    return {};
}

StoredGroupNames storeGroupChanges(const QStringList &base, const QStringList &held)
{
    StoredGroupNames stored;
    const ProfileStoreLock lock(ConnectionManager::profileFilePath());
    if (!lock.isLocked()) {
        stored.error = lock.error();
        return stored;
    }
    const StoredGroupNames now = loadStoredGroupNames();
    if (!now.ok()) {
        stored.error = now.error;
        return stored;
    }
    const QStringList names = mergeGroupNames(base, held, now.names);
    if (const ResultError written = writeStoredGroupNames(names); !written.ok()) {
        stored.error = written.error;
        return stored;
    }
    stored.names = names;
    return stored;
}
