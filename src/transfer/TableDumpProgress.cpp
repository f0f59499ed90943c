/*
 * Runs a one-table dump, from the save-file prompt to a progress dialog that deletes itself.
 * start() asks for the path, remembers its folder and creates the dialog. The constructor starts
 * the job and wires its signals: progress drives the bar, log lines collect in m_notes, and the
 * finish signal hides the dialog, reports the outcome and deletes it. report() takes the first
 * matching case: a failure box, a cancellation status, a warning about left-out views, or a
 * success status followed by any notes.
 */
#include "TableDumpProgress.h"

#include "LeftOutViewsText.h"
#include "UserPrompts.h"

#include "DumpFileNames.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "SafeFileNames.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

TableDumpProgress *TableDumpProgress::start(const ConnectionInfo &profile, const QString &database,
                                            const QString &table, QWidget *parent)
{
    const QString path = UserPrompts::instance().getSaveFileName(
        parent, QStringLiteral("Dump SQL File"),
        rememberedDumpFolder() + QLatin1Char('/') + safeFileBaseName(table) + ".sql",
        QStringLiteral("SQL Files (*.sql)"));
    // An empty path means the chooser was cancelled, so no folder is remembered and no dialog is
    // made.
    if (path.isEmpty())
        return nullptr;
    rememberDumpFolder(QFileInfo(path).absolutePath());
    auto *progress = new TableDumpProgress({profile, database, table, path}, parent);
    progress->show();
    return progress;
}

TableDumpProgress::TableDumpProgress(const TableDumpRequest &request, QWidget *parent)
    : ConfirmingProgressDialog(QStringLiteral("Dumping data..."), QStringLiteral("Cancel"), 0, 1,
                               parent)
    , m_fileName(QFileInfo(request.filePath).fileName())
{
    setWindowTitle(QStringLiteral("Dump SQL File"));
    setMinimumWidth(360);
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(0);
    // With auto close and auto reset off, reaching the maximum neither hides nor resets the
    // dialog; only the finished handler ends it.
    setAutoClose(false);
    setAutoReset(false);
    setValue(0);

    // The lambda captures the request by value, so the job does not depend on the caller's copy.
    m_job = JobRunner::instance()->start(
        QStringLiteral("Dump SQL File"),
        [request](JobContext &context) { return dumpTableToFile(context, request); }, this);
    connect(m_job, &JobHandle::progressChanged, this, [this](qint64 value, qint64 maximum) {
        // The dialog counts in int; a table past that range moves the bar in coarser steps.
        const qint64 scale = maximum / std::numeric_limits<int>::max() + 1;
        // For a maximum of 5,000,000,000, scale is 5,000,000,000 / 2,147,483,647 + 1 = 3, giving a
        // range of 1,666,666,666. A maximum of 0 gives scale 1 and a range of 1, so the range is
        // never empty.
        setMaximum(static_cast<int>(std::max<qint64>(1, maximum / scale)));
        setValue(static_cast<int>(std::min(value, maximum) / scale));
    });
    connect(m_job, &JobHandle::logged, this,
            [this](const QStringList &lines) { m_notes.append(lines); });
    // The dialog hides before any prompt appears. deleteLater defers the deletion until control
    // returns to the event loop, so `this` stays valid through report().
    connect(m_job, &JobHandle::finished, this, [this](const JobOutcome &outcome) {
        hide();
        report(outcome);
        deleteLater();
    });
    connect(this, &QProgressDialog::canceled, m_job, &JobHandle::cancel);
    setJob(m_job);
}

// On the broken-views path it returns before m_notes is read, so logged notes show only after a
// complete dump.
void TableDumpProgress::report(const JobOutcome &outcome)
{
    QWidget *owner = parentWidget();
    if (outcome.isFailed()) {
        UserPrompts::instance().critical(owner, QStringLiteral("Error"), outcome.error);
        return;
    }
    if (outcome.isCancelled()) {
        emit statusMessage(QStringLiteral("Dump cancelled: %1 was not written.").arg(m_fileName),
                           0);
        return;
    }
    const QList<DumpWriter::BrokenView> broken = outcome.reportAs<TableDumpReport>().brokenViews;
    if (!broken.isEmpty()) {
        emit statusMessage(
            QStringLiteral("Dump incomplete: the view was left out of %1.").arg(m_fileName), 0);
        UserPrompts::instance().warning(owner, QStringLiteral("Dump SQL File"),
                                        leftOutViewsText(LeftOutOf::Dump, broken));
        return;
    }
    emit statusMessage(QStringLiteral("Table dumped successfully: %1 rows to %2")
                           .arg(outcome.counts.rows)
                           .arg(m_fileName),
                       0);
    if (!m_notes.isEmpty())
        UserPrompts::instance().warning(owner, QStringLiteral("Dump SQL File"),
                                        m_notes.join(QLatin1Char('\n')));
}
