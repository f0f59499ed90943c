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
    // Mounted over `folder`, an existing folder whose files it hides until it is gone.
    SmallFilesystem(qint64 bytes, const QString &folder);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool isValid() const { return m_mounted; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }
    // The names of the files in it.
    QStringList files() const;
    // Fills it to the last block with a file named "filler", then frees `freeBytes` of it again
    // (rounded down to whole blocks of 4 KiB); false when that could not be done.
    bool fill(qint64 freeBytes = 0);
    // Mounts it read-only, so that it refuses every write (also root's, as a folder made
    // read-only by its permissions would not), or writable again; false when that failed.
    bool setReadOnly(bool readOnly);

private:
    void mount(qint64 bytes);

    QTemporaryDir m_folder;
    QString m_path;
    bool m_mounted = false;
};
