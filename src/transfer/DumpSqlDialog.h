#pragma once

#include "ConnectionInfo.h"
#include "TransferProgressWindow.h"

class DatabaseBridge;
struct JobOutcome;

// The window of an SQL dump of a whole database or of one table (dumpDatabaseToFile), which
// runs as a job on a connection of its own: the server, the database, the file, the rows
// written, the errors, a log, the progress and the elapsed time; at the end the written file
// or its folder can be opened. Several windows may dump at once: their jobs queue on the job
// runner, which runs a few at a time.
class DumpSqlDialog final : public TransferProgressWindow
{
    Q_OBJECT

public:
    // An empty `table` dumps the whole database. Keeps nothing of `bridge` but its connection
    // profile.
    DumpSqlDialog(const QString &database, const QString &table, DatabaseBridge *bridge,
                  QWidget *parent);

    // Starts the dump and returns at once; once per window.
    void startDump(const QString &filePath);

public slots:
    // How the dump ended, in the log, the counters and the title.
    void onDumpFinished(const JobOutcome &outcome);

private:
    void showRows(qint64 rows);
    void onProgress(qint64 rows, qint64 total);

    QString m_database;
    QString m_table;
    ConnectionInfo m_profile;
};
