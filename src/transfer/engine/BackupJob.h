#pragma once

#include "ConnectionInfo.h"
#include "JobOutcome.h"

#include <QString>

class JobContext;

// A backup of one database into one file of its backup folder.
struct BackupRequest
{
    ConnectionInfo profile; // of the user's connection; the job opens a connection of its own
    QString database;
    QString filePath;
};

// Writes the backup file: DumpWriter's layout with the backup header, which names the profile's
// server (BackupOrigin), LF line ends and no comment lines between the sections; every table of
// the database with its rows and triggers, then the views. Logs "Backing up table %1/%2: %3" before
// each table or view, with progress in tables. The file appears only once complete: a backup that
// fails or is cancelled leaves no file. Counts: items the tables and views written, rows the rows
// written.
JobOutcome backupDatabase(JobContext &job, const BackupRequest &request);
