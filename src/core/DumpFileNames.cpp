/*
 * Keeps the folder of the last dump in the program's settings, with the desktop as the default,
 * and turns a list of table names into paths of .sql files in one folder, each made safe by
 * safeFileBaseName and unique regardless of letter case.
 */
#include "DumpFileNames.h"

#include "SafeFileNames.h"

#include <QDir>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QSettings dumpSettings()
{
    return QSettings(u"Vadrel"_s, u"Vadrel"_s);
}

} // namespace

QString rememberedDumpFolder()
{
    return dumpSettings()
        .value(u"lastDumpFolder"_s,
               QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
        .toString();
}

void rememberDumpFolder(const QString &folder)
{
    dumpSettings().setValue(u"lastDumpFolder"_s, folder);
}

QList<TableDumpTarget> dumpTargetsInFolder(const QString &folder, const QStringList &tables)
{
    const QDir dir(folder);
    QSet<QString> taken;
    QList<TableDumpTarget> targets;
    for (const QString &table : tables) {
        const QString base = safeFileBaseName(table);
        QString file = base + u".sql"_s;
        // Names are compared in lower case. Two tables with base "t" get "t.sql" and "t_2.sql",
        // and the counter keeps climbing past any name already taken.
        for (int counter = 2; taken.contains(file.toLower()); ++counter)
            file = u"%1_%2.sql"_s.arg(base).arg(counter);
        taken.insert(file.toLower());
        targets.append({table, dir.filePath(file)});
    }
    return targets;
}
