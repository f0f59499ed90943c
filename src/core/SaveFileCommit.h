#pragma once

#include "ResultError.h"

#include <QByteArrayView>
#include <QFileDevice>

#include <optional>

class QSaveFile;

// Opens `file` for writing without a buffer of its own, so that every write reaches the system
// at once. Qt 6.4 takes a buffered write that the system cut short (a disk with room for part of
// the data) as a failure without a reason, "Unknown error"; unbuffered, the write of the rest
// fails with what the system said, such as "No space left on device".
[[nodiscard]] bool openSaveFile(QSaveFile &file);

// Puts what was written to `file` in place of its target, or leaves the target as it was and
// says why. QSaveFile::commit (Qt 6.4) writes the bytes still waiting in the save file's buffer
// without looking at how that went: on a full disk it put a short, even empty, file in place of
// the old one and said it had succeeded. Here that rest is written and checked first; when it
// cannot be written the save file is abandoned, so that no later commit puts it in place.
[[nodiscard]] ResultError commitSaveFile(QSaveFile &file);

// `contents` as the whole of the file at `path`: written beside it, and put in its place only
// once every byte is on disk. `permissions`, when given, are the new file's.
[[nodiscard]] ResultError saveWholeFile(const QString &path, QByteArrayView contents,
                                        std::optional<QFileDevice::Permissions> permissions = {});
