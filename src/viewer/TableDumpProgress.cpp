/*
 * Shows a window-modal progress dialog for one table dump. It starts the dump on the JobRunner,
 * scales the job's 64-bit progress to the dialog's int range and collects logged lines. When the
 * job finishes, it emits dumpEnded with the notes, then closes and deletes itself. Cancel is
 * forwarded to the job.
 */
#include "TableDumpProgress.h"

#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"

#include <algorithm>

TableDumpProgress::TableDumpProgress(const TableDumpRequest &request, QWidget *parent)
    : QProgressDialog(QStringLiteral("Dumping data..."), QStringLiteral("Cancel"), 0, 1, parent)
{
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(0);
    // With auto close and reset off, reaching the maximum neither hides nor resets the dialog;
    // only the job's finish closes it.
    setAutoClose(false);
    setAutoReset(false);
    setValue(0);

    m_job = JobRunner::instance()->start(
        QStringLiteral("Dump SQL File"),
        [request](JobContext &context) { return dumpTableToFile(context, request); }, this);
    connect(m_job, &JobHandle::progressChanged, this, [this](qint64 value, qint64 maximum) {
        // The dialog counts in int; a table past that range moves the bar in coarser steps.
        const qint64 scale = std::max<qint64>(1, maximum / std::numeric_limits<int>::max() + 1);
        setMaximum(static_cast<int>(std::max<qint64>(1, maximum / scale)));
        setValue(static_cast<int>(std::min(value, maximum) / scale));
    });
    connect(m_job, &JobHandle::logged, this,
            [this](const QStringList &lines) { m_notes.append(lines); });
    connect(m_job, &JobHandle::finished, this, [this](const JobOutcome &outcome) {
        emit dumpEnded(outcome, m_notes);
        close();
        deleteLater();
    });
    connect(this, &QProgressDialog::canceled, m_job, &JobHandle::cancel);
}
