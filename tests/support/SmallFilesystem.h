#pragma once

#include <QString>
#include <QTemporaryDir>

// A filesystem of a few hundred kilobytes (tmpfs) mounted on a folder of its own, for tests of
// what a full disk does. It mounts only in a test program started with PRIVATE_MOUNTS (see
// vadrel_add_test), whose mounts are its own; elsewhere isValid() is false and the test should
// QSKIP.
class SmallFilesystem final
{
public:
    explicit SmallFilesystem(qint64 bytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool isValid() const { return m_mounted; }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }
    // The names of the files in it.
    QStringList files() const;

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};
