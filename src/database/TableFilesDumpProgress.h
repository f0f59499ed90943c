#pragma once

#include "JobProgressDialog.h"

#include "ConnectionInfo.h"
#include "JobHandle.h"
#include "TableFilesDumpJob.h"

#include <QList>

#include <functional>

// The window of a running table dump (dumpTablesToFiles): which table is being written, the
// rows against the server's estimate, and Cancel (closing the window cancels too). Not modal:
// the dump runs on a connection of its own. When the job has ended the window reports the
// outcome (the status bar for a finished or cancelled dump, an error box for failed tables) and
// deletes itself.
class TableFilesDumpProgress final : public JobProgressDialog
{
    Q_OBJECT

public:
    using StatusReporter = std::function<void(const QString &message)>;

    static TableFilesDumpProgress *start(QWidget *parent, const ConnectionInfo &profile,
                                         const QString &database,
                                         const QList<TableDumpTarget> &targets,
                                         StatusReporter showStatus);

private:
    TableFilesDumpProgress(QWidget *parent, const QList<TableDumpTarget> &targets,
                           StatusReporter showStatus);
    void report(const JobOutcome &outcome);

    QList<TableDumpTarget> m_targets;
    StatusReporter m_showStatus;
};
