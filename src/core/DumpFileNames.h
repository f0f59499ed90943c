#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// File names for table dumps. A table may be called anything ("a/b", "../x", "CON"), so its
// name is made into one plain file name that stays inside the chosen folder.

// The folder the dump commands propose: the one of the last dump (the setting "lastDumpFolder"),
// at first the desktop.
QString rememberedDumpFolder();
void rememberDumpFolder(const QString &folder);

// One table (or view) of a database and the file its dump goes to.
struct TableDumpTarget
{
    QString table;
    QString filePath;
};

// Every table's file in `folder`: base name + ".sql", made unique (ignoring case) by "_2",
// "_3", ... where two tables would share a file.
QList<TableDumpTarget> dumpTargetsInFolder(const QString &folder, const QStringList &tables);
