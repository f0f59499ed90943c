/*
 * Uses VADREL_SCREENSHOT_DIR, or else a screenshots folder beside the executable, and creates it
 * first.
 */
#include "ScreenshotFolder.h"

#include <QCoreApplication>
#include <QDir>

QString screenshotFolder()
{
    QString folder = qEnvironmentVariable("VADREL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}
