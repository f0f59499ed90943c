#pragma once

#include "TableDumpJob.h"

#include "ConfirmingProgressDialog.h"

#include <QPointer>
#include <QStringList>

class JobHandle;
struct JobOutcome;

// The single-table dump of a table tab: asks for the file, then shows the window-modal progress
// of the dump, which runs as a job on a connection of its own and stops on Cancel (Escape and the
// close control ask first), and reports how it ended. The dialog deletes itself when the job has
// ended; destroying it earlier cancels the job.
class TableDumpProgress final : public ConfirmingProgressDialog
{
    Q_OBJECT

public:
    // Asks for the file (in the folder of the last dump) and starts the dump; null when the
    // user cancelled the file chooser.
    static TableDumpProgress *start(const ConnectionInfo &profile, const QString &database,
                                    const QString &table, QWidget *parent);

    TableDumpProgress(const TableDumpRequest &request, QWidget *parent);

signals:
    // How it ended, for the main window's status bar (a failure also shows a box).
    void statusMessage(const QString &message, int timeout);

private:
    void report(const JobOutcome &outcome);

    QPointer<JobHandle> m_job;
    QString m_fileName;
    QStringList m_notes; // what the job logged, such as a structure rebuilt without some parts
};
