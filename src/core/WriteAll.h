#pragma once

#include <QByteArrayView>

class QIODevice;

// Writes all of `data` to `device`; false when that failed, with the reason in the device's
// errorString(). A write the system cut short (the disk filled up in the middle of it) sets no
// error of its own, so the rest is written again until a write fails with what the system said,
// such as "No space left on device".
[[nodiscard]] bool writeAll(QIODevice &device, QByteArrayView data);
