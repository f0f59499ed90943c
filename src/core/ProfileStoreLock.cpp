#include "ProfileStoreLock.h"

namespace {

// A save holds the lock for the few milliseconds it takes to read and write a small file.
constexpr int kWaitMs = 5000;

} // namespace

ProfileStoreLock::ProfileStoreLock(const QString &profileFilePath)
    : m_lock(profileFilePath + QStringLiteral(".lock"))
{
    if (m_lock.tryLock(kWaitMs))
        return;
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        m_error = QStringLiteral("Another copy of the program kept the profile file locked.");
        break;
    case QLockFile::PermissionError:
        m_error = QStringLiteral("The lock file beside the profile file cannot be created: "
                                 "permission denied.");
        break;
    case QLockFile::UnknownError:
    case QLockFile::NoError:
        m_error = QStringLiteral("The lock file beside the profile file could not be written "
                                 "(is the disk full?).");
        break;
    }
}
