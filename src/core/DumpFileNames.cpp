#include "DumpFileNames.h"

#include <QDir>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

bool isUnsafeFileNameCharacter(QChar c)
{
    static const QString refused = u"/\\:*?\"<>|"_s;
    return c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c);
}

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

QString dumpFileBaseName(const QString &table)
{
    QString name = table;
    for (QChar &c : name) {
        if (isUnsafeFileNameCharacter(c))
            c = u'_';
    }
    for (qsizetype i = 0; i < name.size() && name[i] == u'.'; ++i)
        name[i] = u'_';
    return name.isEmpty() ? u"_"_s : name;
}

QList<TableDumpTarget> dumpTargetsInFolder(const QString &folder, const QStringList &tables)
{
    const QDir dir(folder);
    QSet<QString> taken;
    QList<TableDumpTarget> targets;
    for (const QString &table : tables) {
        const QString base = dumpFileBaseName(table);
        QString file = base + u".sql"_s;
        for (int counter = 2; taken.contains(file.toLower()); ++counter)
            file = u"%1_%2.sql"_s.arg(base).arg(counter);
        taken.insert(file.toLower());
        targets.append({table, dir.filePath(file)});
    }
    return targets;
}
