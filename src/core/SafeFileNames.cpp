/*
 * Makes a file base name from any name by replacing unsafe characters and leading dots with
 * underscores.
 */
#include "SafeFileNames.h"

namespace {

bool isUnsafeFileNameCharacter(QChar c)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c);
}

} // namespace

QString safeFileBaseName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        if (isUnsafeFileNameCharacter(c))
            c = QLatin1Char('_');
    }
    // Only the dots at the very start are replaced: "..x.y" becomes "__x.y".
    for (qsizetype i = 0; i < safe.size() && safe[i] == QLatin1Char('.'); ++i)
        safe[i] = QLatin1Char('_');
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}
