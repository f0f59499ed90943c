/*
 * Writes a file's new contents beside it through QSaveFile and puts them in place of the target
 * only when the open, every write, the flush and the commit all succeeded; otherwise it returns
 * the system's error text.
 */
#include "SaveFileCommit.h"

#include "WriteAll.h"

#include <QSaveFile>

bool openSaveFile(QSaveFile &file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

ResultError commitSaveFile(QSaveFile &file)
{
    if (!file.flush()) {
        // The flush's reason is taken before cancelWriting, so that reason is the one returned.
        const ResultError failed{file.errorString()};
        file.cancelWriting();
        return failed;
    }
    if (!file.commit())
        return {file.errorString()};
    return {};
}

ResultError saveWholeFile(const QString &path, QByteArrayView contents,
                          std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    if (!openSaveFile(file))
        return {file.errorString()};
    if (permissions && !file.setPermissions(*permissions))
        return {file.errorString()};
    if (!writeAll(file, contents))
        return {file.errorString()};
    return commitSaveFile(file);
}
