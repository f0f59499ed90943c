#pragma once

#include "JobOutcome.h"
#include "TableDumpJob.h"

#include <QPointer>
#include <QProgressDialog>
#include <QStringList>

class JobHandle;

// The window-modal progress of a single-table dump: starts the dump as a job on a connection of
// its own, follows its rows, and stops it on Cancel. It closes and deletes itself when the job
// has ended, after dumpEnded; destroying it earlier cancels the job.
class TableDumpProgress final : public QProgressDialog
{
    Q_OBJECT

public:
    TableDumpProgress(const TableDumpRequest &request, QWidget *parent);

signals:
    // `notes`: what the job logged, such as a structure rebuilt without some of its parts.
    void dumpEnded(const JobOutcome &outcome, const QStringList &notes);

private:
    QPointer<JobHandle> m_job;
    QStringList m_notes;
};
