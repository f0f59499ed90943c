#pragma once

#include "ConnectionInfo.h"
#include "DumpWriter.h"
#include "JobOutcome.h"

#include <QList>
#include <QMetaType>
#include <QString>

class JobContext;

// A backup of one database into one file of its backup folder.
struct BackupRequest
{
    ConnectionInfo profile; // of the user's connection; the job opens a connection of its own
    QString database;
    QString filePath;
};

// What a backup that was written left out: the views the server reports broken, which a restore
// could not make again (DumpWriter::writeView).
struct BackupReport
{
    QList<DumpWriter::BrokenView> brokenViews;
};

Q_DECLARE_METATYPE(BackupReport)

// Writes the backup file: DumpWriter's layout with the backup header, which names the profile's
// server (BackupOrigin), LF line ends and no comment lines between the sections; every table of
// the database with its rows and triggers, then the views, but for those the server reports
// broken. Logs "Backing up table %1/%2: %3" before each table or view, with progress in tables.
// The file appears only once written whole: a backup that fails or is cancelled leaves no file.
// Counts: items the tables and views written, failures the views left out, rows the rows
// written. Its report (BackupReport) names the views left out.
JobOutcome backupDatabase(JobContext &job, const BackupRequest &request);
