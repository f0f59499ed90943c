#include "TableFilesDumpProgress.h"

#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "UserPrompts.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

using namespace Qt::StringLiterals;

TableFilesDumpProgress::TableFilesDumpProgress(QWidget *parent,
                                               const QList<TableDumpTarget> &targets,
                                               StatusReporter showStatus)
    : QProgressDialog(parent)
    , m_targets(targets)
    , m_showStatus(std::move(showStatus))
{
    setWindowTitle(targets.size() == 1 ? u"Dump SQL File"_s : u"Dump SQL Files"_s);
    setWindowModality(Qt::NonModal);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    setMinimumWidth(420);
    setCancelButtonText(u"Cancel"_s);
    setLabelText(u"Connecting..."_s);
    setRange(0, 0);
}

TableFilesDumpProgress *TableFilesDumpProgress::start(QWidget *parent,
                                                      const ConnectionInfo &profile,
                                                      const QString &database,
                                                      const QList<TableDumpTarget> &targets,
                                                      StatusReporter showStatus)
{
    auto *window = new TableFilesDumpProgress(parent, targets, std::move(showStatus));
    window->m_job = JobRunner::instance()->start(
        window->windowTitle(),
        [profile, database, targets](JobContext &context) {
            return dumpTablesToFiles(context, profile, database, targets);
        },
        window);
    JobHandle *job = window->m_job;
    connect(job, &JobHandle::progressChanged, window, [window](qint64 value, qint64 maximum) {
        // The bar counts in int; rows beyond that are shown in thousands.
        const int scale = maximum > std::numeric_limits<int>::max() ? 1000 : 1;
        window->setRange(0, int(maximum / scale));
        window->setValue(int(value / scale));
    });
    connect(job, &JobHandle::logged, window, [window](const QStringList &lines) {
        if (!lines.isEmpty() && !window->wasCanceled())
            window->setLabelText(lines.last());
    });
    connect(job, &JobHandle::finished, window, &TableFilesDumpProgress::report);
    connect(window, &QProgressDialog::canceled, job, [window, job] {
        window->setLabelText(u"Cancelling..."_s);
        job->cancel();
    });
    window->show();
    return window;
}

void TableFilesDumpProgress::report(const JobOutcome &outcome)
{
    hide();
    const QString place =
        m_targets.size() == 1
            ? QDir::toNativeSeparators(m_targets.first().filePath)
            : QDir::toNativeSeparators(QFileInfo(m_targets.first().filePath).absolutePath());
    if (outcome.isDone()) {
        m_showStatus(m_targets.size() == 1
                         ? u"Table %1 dumped to %2"_s.arg(m_targets.first().table, place)
                         : u"Dumped %1 tables to %2"_s.arg(m_targets.size()).arg(place));
    } else if (outcome.isCancelled()) {
        m_showStatus(u"Dump cancelled: %1 of %2 files written."_s.arg(outcome.counts.items)
                         .arg(m_targets.size()));
    } else {
        if (outcome.counts.items > 0)
            m_showStatus(u"Dumped %1 of %2 tables to %3"_s.arg(outcome.counts.items)
                             .arg(m_targets.size())
                             .arg(place));
        UserPrompts::instance().critical(parentWidget(), u"Dump Error"_s,
                                         u"Failed to dump:\n"_s + outcome.error);
    }
    deleteLater();
}
