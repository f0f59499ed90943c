/*
 * Writes by looping over the remaining bytes, moving past each partial write until none remain.
 */
#include "WriteAll.h"

#include <QIODevice>

bool writeAll(QIODevice &device, QByteArrayView data)
{
    while (!data.isEmpty()) {
        const qint64 written = device.write(data.data(), data.size());
        if (written <= 0)
            return false;
        data = data.sliced(written);
    }
    return true;
}
