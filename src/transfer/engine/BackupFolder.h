#pragma once

#include "BackupOrigin.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The backups of one database, kept in a folder of the program's own: the application data
// folder + "/backups/" + the database's name made into a plain file name, so that every file
// stays inside that folder whatever the name.
class BackupFolder final
{
public:
    struct Entry
    {
        QString path; // absolute
        // "<label> <date> (<size> MB) - from <server>", or "... - server not recorded"; the
        // label is the database the header names (oneLineName), for a file whose header names
        // none the folder's database, or "backup" for a file so named
        QString text;
        BackupOrigin origin;
    };

    explicit BackupFolder(const QString &database);

    // The folder, created when missing.
    QString path() const;
    // "<database>_yyyy-MM-dd_HHmmss.sql" for a backup made at `when`; "-2", "-3", ... before
    // ".sql" when a file of that name exists, so that no backup overwrites another.
    QString newBackupPath(const QDateTime &when) const;
    // The database's backups ("<database>_*.sql") and the files named "backup_*.sql", newest
    // first, each with the server and the database its header names.
    QList<Entry> entries() const;

private:
    QString label(const BackupOrigin &origin, bool own) const;

    QString m_database;
    QString m_fileName; // the database's name as a file name
};
