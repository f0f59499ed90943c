/*
 * Gives each table of a dump its own .sql file in one folder, named from the table's safe base
 * name and numbered where two names would clash.
 */
#include "DumpFileNames.h"

#include "SafeFileNames.h"

#include <QDir>
#include <QSet>

using namespace Qt::StringLiterals;

QString dumpFileBaseName(const QString &table)
{
    return safeFileBaseName(table);
}

QList<TableDumpTarget> dumpTargetsInFolder(const QString &folder, const QStringList &tables)
{
    const QDir dir(folder);
    QSet<QString> taken;
    QList<TableDumpTarget> targets;
    for (const QString &table : tables) {
        const QString base = dumpFileBaseName(table);
        QString file = base + u".sql"_s;
        // Names are compared in lower case, so names that differ only in case also clash. Example:
        // a base name "a" three times gives a.sql, a_2.sql and a_3.sql.
        for (int counter = 2; taken.contains(file.toLower()); ++counter)
            file = u"%1_%2.sql"_s.arg(base).arg(counter);
        taken.insert(file.toLower());
        targets.append({table, dir.filePath(file)});
    }
    return targets;
}
