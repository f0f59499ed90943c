/*
 * Runs one clipboard copy of tables from the UI side. start builds the request, hands
 * copyTablesJob to the JobRunner with this object as the job's owner, and wires the job's
 * progress, log and finish signals to the progress dialog. When the job ends, onFinished closes
 * the dialog, reports a cancel or failure, or else puts the document on the clipboard, inline or
 * as a file path depending on its size, then deletes the object.
 */
#include "TableCopy.h"

#include "ClipboardFileStore.h"
#include "ClipboardText.h"
#include "TableClipboardFormat.h"

#include "ConfirmingProgressDialog.h"
#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "UserPrompts.h"

#include <memory>

using namespace Qt::StringLiterals;

TableCopy *TableCopy::start(QWidget *window, const QString &database, const QList<QString> &tables,
                            DatabaseBridge *bridge, StatusSink status)
{
    if (tables.isEmpty())
        return nullptr;
    // The window is the QObject parent; onFinished deletes the object once the outcome is shown.
    auto *copy = new TableCopy(window, static_cast<int>(tables.size()), std::move(status));
    TableCopyRequest request;
    request.profile = bridge ? bridge->connectionInfo() : ConnectionInfo();
    request.database = database;
    request.tables = tables;
    JobHandle *job = JobRunner::instance()->start(
        u"Copy Tables"_s,
        [request](JobContext &context) { return copyTablesJob(context, request); }, copy);
    connect(job, &JobHandle::progressChanged, copy, [copy](qint64 value) {
        copy->m_index = value;
        copy->showProgress();
    });
    // The job logs each table's name as it starts on it; the latest line becomes the name in the
    // label.
    connect(job, &JobHandle::logged, copy, [copy](const QStringList &lines) {
        copy->m_tableName = lines.last();
        copy->showProgress();
    });
    connect(job, &JobHandle::finished, copy, &TableCopy::onFinished);
    // Cancel only asks the job to stop; the outcome still arrives through finished, which closes
    // the dialog.
    connect(copy->m_dialog, &QProgressDialog::canceled, job, &JobHandle::cancel);
    copy->m_dialog->setJob(job);
    return copy;
}

TableCopy::TableCopy(QWidget *window, int tableCount, StatusSink status)
    : QObject(window)
    , m_window(window)
    , m_status(std::move(status))
    , m_tableCount(tableCount)
{
    m_dialog = new ConfirmingProgressDialog(u"Preparing to copy tables..."_s, u"Cancel"_s, 0,
                                            tableCount, window);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->setValue(0);
    m_dialog->show();
}

void TableCopy::showStatus(const QString &message)
{
    if (m_status)
        m_status(message);
}

void TableCopy::showProgress()
{
    // A cancelled dialog says so until the copy has ended.
    if (!m_dialog || m_dialog->wasCanceled() || m_index >= m_tableCount)
        return;
    // The value is the index of the table being read: with 5 tables it runs 0 to 4 and the label
    // shows 1/5 to 5/5. The job's final setProgress(5, 5) fails the guard above, so the label
    // never reads 6/5.
    m_dialog->setValue(static_cast<int>(m_index));
    m_dialog->setLabelText(
        u"Copying table %1/%2: %3..."_s.arg(m_index + 1).arg(m_tableCount).arg(m_tableName));
}

void TableCopy::onFinished(const JobOutcome &outcome)
{
    if (m_dialog) {
        m_dialog->close();
        m_dialog->deleteLater();
    }
    UserPrompts &prompts = UserPrompts::instance();
    m_report = outcome.reportAs<TableCopyReport>();
    if (outcome.isCancelled()) {
        showStatus(u"Copy cancelled."_s);
    } else if (outcome.isFailed()) {
        prompts.warning(m_window, u"Copy Error"_s,
                        u"Failed to copy any tables.\n\n"_s + outcome.error);
    } else if (m_report.tablesCopied == 0) {
        ClipboardFileStore::remove(m_report.filePath);
        prompts.warning(m_window, u"Copy Error"_s,
                        u"Failed to copy any tables.\n\n"_s + m_report.notCopied.join(u'\n'));
    } else {
        deliverDocument();
    }
    emit finished();
    deleteLater();
}

void TableCopy::deliverDocument()
{
    UserPrompts &prompts = UserPrompts::instance();
    const QString path = m_report.filePath;
    // At or above the inline limit the clipboard gets only the prefix and the file's path, and the
    // file is kept for the paste to read.
    if (m_report.bytes >= TableClipboardFormat::inlineLimit) {
        // Other stored copy files are removed, leaving just the one the clipboard now names.
        ClipboardFileStore::removeAllBut(path);
        ClipboardText::write(TableClipboardFormat::filePrefix + path.toUtf8());
        // Example: 78,643,200 bytes / 1024 / 1024 gives "75.00".
        const QString megabytes = QString::number(double(m_report.bytes) / 1024 / 1024, 'f', 2);
        showStatus(
            u"Copied %1 tables (using temp file due to size: %2 MB)"_s.arg(m_report.tablesCopied)
                .arg(megabytes));
        prompts.information(m_window, u"Copy Complete"_s,
                            u"Copied %1 tables.\n\nData size: %2 MB\nUsing temporary file due to "
                            "clipboard size limit."_s.arg(m_report.tablesCopied)
                                .arg(megabytes));
    } else {
        // The document goes inline, so its file is no longer needed.
        ClipboardFileStore::remove(path);
        ClipboardText::write(m_report.document);
        showStatus(u"Copied %1 tables to clipboard."_s.arg(m_report.tablesCopied));
    }
    // Runs after either kind of delivery, so a partial copy is already on the clipboard when the
    // warning lists the tables left out.
    reportLeftOut();
}

void TableCopy::reportLeftOut()
{
    if (m_report.notCopied.isEmpty())
        return;
    UserPrompts::instance().warning(
        m_window, u"Copy Incomplete"_s,
        u"Copied %1 of %2 tables. Not copied:\n\n"_s.arg(m_report.tablesCopied).arg(m_tableCount) +
            m_report.notCopied.join(u'\n'));
}
