/*
 * Wraps dumpTablesToFiles in a JobProgressDialog. start builds the window and gives the dialog a
 * job that runs the dump with its JobContext, together with a completion handler that passes the
 * JobOutcome to report. report turns the outcome into a status message, and for a failure also
 * into an error box, naming the file or folder written to.
 */
#include "TableFilesDumpProgress.h"

#include "JobContext.h"
#include "UserPrompts.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

TableFilesDumpProgress::TableFilesDumpProgress(QWidget *parent,
                                               const QList<TableDumpTarget> &targets,
                                               StatusReporter showStatus)
    : JobProgressDialog(parent, targets.size() == 1 ? u"Dump SQL File"_s : u"Dump SQL Files"_s)
    , m_targets(targets)
    , m_showStatus(std::move(showStatus))
{}

TableFilesDumpProgress *TableFilesDumpProgress::start(QWidget *parent,
                                                      const ConnectionInfo &profile,
                                                      const QString &database,
                                                      const QList<TableDumpTarget> &targets,
                                                      StatusReporter showStatus)
{
    auto *window = new TableFilesDumpProgress(parent, targets, std::move(showStatus));
    // The job captures copies of the profile, database and targets, so it does not depend on the
    // caller's objects.
    window->JobProgressDialog::start(
        [profile, database, targets](JobContext &context) {
            return dumpTablesToFiles(context, profile, database, targets);
        },
        [window](const JobOutcome &outcome) { window->report(outcome); });
    return window;
}

void TableFilesDumpProgress::report(const JobOutcome &outcome)
{
    // One target shows its file, several show the folder of the first; for example, C:\d\a.sql and
    // C:\d\b.sql show C:\d.
    const QString place =
        m_targets.size() == 1
            ? QDir::toNativeSeparators(m_targets.first().filePath)
            : QDir::toNativeSeparators(QFileInfo(m_targets.first().filePath).absolutePath());
    if (outcome.isDone()) {
        m_showStatus(m_targets.size() == 1
                         ? u"Table %1 dumped to %2"_s.arg(m_targets.first().table, place)
                         : u"Dumped %1 tables to %2"_s.arg(m_targets.size()).arg(place));
    } else if (outcome.isCancelled()) {
        // counts.items is the number of files already written when the dump was cancelled.
        m_showStatus(u"Dump cancelled: %1 of %2 files written."_s.arg(outcome.counts.items)
                         .arg(m_targets.size()));
    } else {
        // A partial dump still gets a status line naming what was written, shown before the error
        // box.
        if (outcome.counts.items > 0)
            m_showStatus(u"Dumped %1 of %2 tables to %3"_s.arg(outcome.counts.items)
                             .arg(m_targets.size())
                             .arg(place));
        UserPrompts::instance().critical(parentWidget(), u"Dump Error"_s,
                                         u"Failed to dump:\n"_s + outcome.error);
    }
}
