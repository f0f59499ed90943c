#include "ProfileStoreLock.h"

#include <QFile>

namespace {

// A save holds the lock for the few milliseconds it takes to read and write a small file.
constexpr int kWaitMs = 5000;

// About what QLockFile writes into the file: its owner's process id, name and host.
constexpr qsizetype kLockFileSize = 256;

} // namespace

ProfileStoreLock::ProfileStoreLock(const QString &profileFilePath)
    : m_lock(profileFilePath + QStringLiteral(".lock"))
{
    if (m_lock.tryLock(kWaitMs))
        return;
    if (m_lock.error() == QLockFile::LockFailedError) {
        m_error = QStringLiteral("Another copy of the program kept the profile file locked.");
        return;
    }
    const QString lockFilePath = profileFilePath + QStringLiteral(".lock");
    const QString problem = lockFileProblem(lockFilePath);
    m_error = QStringLiteral("The lock file %1 could not be made").arg(lockFilePath) +
              (problem.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + problem);
}

QString lockFileProblem(const QString &lockFilePath)
{
    QFile probe(lockFilePath);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return probe.errorString();
    const bool written = probe.write(QByteArray(kLockFileSize, '\n')) == kLockFileSize;
    const QString problem = written ? QString() : probe.errorString();
    probe.close();
    probe.remove();
    return problem;
}
