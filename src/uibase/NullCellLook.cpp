/*
 * Fixed NULL marker text and grey, built anew on each call.
 */
#include "NullCellLook.h"

QString NullCellLook::text()
{
    return QStringLiteral("(null)");
}

QColor NullCellLook::foreground()
{
    return QColor(100, 100, 100);
}
