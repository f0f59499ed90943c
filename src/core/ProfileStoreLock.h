#pragma once

#include <QLockFile>
#include <QString>

// Keeps the other copies of the program from saving connection profiles or groups while it
// lives, so that a save can read what they hold and write its change in one step. The lock is
// a file beside the profile file; the lock of a copy that died is taken over.
class ProfileStoreLock final
{
public:
    // Waits a few seconds at most while another copy saves.
    explicit ProfileStoreLock(const QString &profileFilePath);
    ProfileStoreLock(const ProfileStoreLock &) = delete;
    ProfileStoreLock &operator=(const ProfileStoreLock &) = delete;

    bool isLocked() const { return m_lock.isLocked(); }
    // Why the lock could not be taken; empty while it is held.
    QString error() const { return m_error; }

private:
    QLockFile m_lock;
    QString m_error;
};

// What the system says when a lock file is made at `lockFilePath`; empty when it can be made
// now. QLockFile tells only a few kinds of failure and guesses at the rest: a read-only folder
// reads there as a missing permission, an immutable one as a full disk.
QString lockFileProblem(const QString &lockFilePath);
