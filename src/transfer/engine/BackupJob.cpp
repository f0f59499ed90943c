/*
 * Runs one backup from start to end: it opens the dump file, then the job's own connection, sets
 * the program's SQL mode and lists the database's objects, and fails with a message at the first
 * of these that goes wrong. A DumpWriter then writes the header and each table, followed by each
 * view, and cancellation is checked before and after every one. Only after writer.end() does
 * commit() make the file final, and the report carries the views the writer found broken.
 */
#include "BackupJob.h"

#include "BackupOrigin.h"
#include "DatabaseBridge.h"
#include "DumpFile.h"
#include "DumpWriter.h"
#include "JobConnection.h"
#include "JobContext.h"
#include "ProgramSqlMode.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

JobOutcome backupDatabase(JobContext &job, const BackupRequest &request)
{
    DumpFile file(request.filePath);
    if (!file.open())
        return job.failed(u"Failed to open file for writing.\n"_s + file.errorString());
    const JobConnectionResult connection =
        openDatabaseConnection(job, request.profile, request.database);
    if (!connection.ok())
        return job.failed(u"Backup failed: "_s + connection.error);
    DatabaseBridge *server = connection.bridge;
    if (const StatusResult mode = ProgramSqlMode::use(*server); !mode.ok())
        return job.failed(u"Backup failed: "_s + mode.error);
    const DumpObjects objects = listDumpObjects(*server, request.database);
    if (!objects.error.isEmpty())
        return job.failed(u"Backup failed: "_s + objects.error);

    DumpWriter::Style style;
    style.sectionComments = false;
    style.lineEnd = u"\n"_s;
    style.progressRows = 10000;
    DumpWriter writer(job, *server, file, request.database, style);
    // The writer reports its running row total, which is kept in job.counts.rows.
    writer.setRowProgress([&job](qint64 rows) { job.counts.rows = rows; });
    writer.writeBackupHeader(BackupOrigin::describeServer(request.profile),
                             QDateTime::currentDateTime().toString(Qt::TextDate));
    if (const StatusResult begun = writer.begin(); !begun.ok())
        return job.failed(u"Backup failed: "_s + begun.error);
    // Tables come first, then views, so an index at or past objects.tables.size() is a view. For
    // example, 3 tables and 2 views give indices 0 to 2 as tables and 3 to 4 as views.
    const QList<QString> names = objects.tables + objects.views;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (job.isCancelled())
            return job.cancelled();
        job.log(u"Backing up table %1/%2: %3"_s.arg(i + 1).arg(names.size()).arg(names[i]));
        job.setProgress(i, names.size());
        const StatusResult written = writer.writeCounted(names[i], i >= objects.tables.size());
        // Cancellation is checked again after the write, so a write cut short by a cancel ends the
        // job as cancelled rather than as failed.
        if (job.isCancelled())
            return job.cancelled();
        if (!written.ok())
            return job.failed(u"Backup failed at %1: %2"_s.arg(names[i], written.error));
        // A failed file stops the writing of further objects, and the outcome then comes from
        // commit() below.
        if (file.hasFailed())
            break;
    }
    writer.end();
    if (!file.commit())
        return job.failed(u"Failed to write the backup file: "_s + file.errorString());
    return job.done().withReport(BackupReport{writer.brokenViews()});
}
