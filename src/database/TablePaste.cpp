#include "TablePaste.h"

#include "ClipboardFileStore.h"
#include "ClipboardText.h"
#include "FutureWait.h"
#include "TableClipboardFormat.h"
#include "TableClipboardReader.h"
#include "TablePasteJob.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "UserPrompts.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kPasteError = u"Paste Error"_s;

// The name the one-table prompt offers: the first free one in the target database, asked on
// the user's connection (a failed check offers the name as it is; creating the table then
// fails with the server's reason).
QString suggestedName(DatabaseBridge *bridge, const QString &database, const QString &source)
{
    const QString name =
        waitForFuture(bridge->runExclusive([database, source](BridgeSession &session) {
            QString error;
            return findFreeTableName(
                source,
                [&session, &database](const QString &candidate,
                                      QString *checkError) -> std::optional<bool> {
                    const QVariant count = session.scalar(tableNameTakenQuery(database, candidate));
                    if (!count.isValid()) {
                        *checkError = session.lastError();
                        return std::nullopt;
                    }
                    return count.toLongLong() > 0;
                },
                &error);
        }));
    return name.isEmpty() ? source : name;
}

class PasteDialog
{
public:
    PasteDialog(QWidget *window, int tableCount)
        : m_dialog(new QProgressDialog(u"Pasting tables..."_s, u"Cancel"_s, 0, tableCount, window))
        , m_tableCount(tableCount)
    {
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setValue(0);
        m_dialog->show();
    }
    ~PasteDialog()
    {
        if (m_dialog)
            m_dialog->close();
    }
    PasteDialog(const PasteDialog &) = delete;
    PasteDialog &operator=(const PasteDialog &) = delete;

    QProgressDialog *dialog() const { return m_dialog; }

    void showTable(qint64 index, const QString &name)
    {
        if (!m_dialog || index >= m_tableCount)
            return;
        m_dialog->setValue(static_cast<int>(index));
        if (!name.isEmpty())
            m_dialog->setLabelText(u"Pasting "_s + name + u"..."_s);
    }
    void finish()
    {
        if (m_dialog)
            m_dialog->setValue(m_tableCount);
    }

private:
    QPointer<QProgressDialog> m_dialog;
    int m_tableCount;
};

} // namespace

ClipboardDocumentSource readClipboardDocument()
{
    ClipboardDocumentSource source;
    const QByteArray text = ClipboardText::read();
    if (text.isEmpty()) {
        source.empty = true;
        return source;
    }
    const QByteArrayView prefix(TableClipboardFormat::filePrefix);
    if (!text.startsWith(prefix)) {
        source.json = text;
        return source;
    }
    const QString path = QString::fromUtf8(text.mid(prefix.size()));
    if (!ClipboardFileStore::isStoreFile(path)) {
        source.error = u"The clipboard names a file that was not written by a copy of this "
                       "program. It was not read."_s;
        return source;
    }
    QFile file(path);
    if (!file.exists()) {
        source.error = u"Temporary clipboard file not found. Data may have been cleared."_s;
        return source;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        source.error = u"Failed to read temporary clipboard file."_s;
        return source;
    }
    source.json = file.readAll();
    source.filePath = path;
    return source;
}

bool TablePaste::run(QWidget *window, const QString &database, DatabaseBridge *bridge,
                     const std::function<void()> &onDone, const StatusSink &status,
                     const BatchHook &afterBatch)
{
    UserPrompts &prompts = UserPrompts::instance();
    const ClipboardDocumentSource source = readClipboardDocument();
    if (source.empty)
        return false;
    if (!source.error.isEmpty()) {
        prompts.warning(window, kPasteError, source.error);
        return false;
    }
    TableClipboardContent content = TableClipboardReader::read(source.json);
    if (!content.isValid()) {
        prompts.warning(window, kPasteError, content.error);
        return false;
    }
    const int tableCount = static_cast<int>(content.tables.size());
    if (tableCount == 0 || !bridge)
        return false;
    if (const QString refused = checkPasteTables(content.tables); !refused.isEmpty()) {
        prompts.critical(window, kPasteError, refused);
        return false;
    }
    if (tableCount > 1 &&
        prompts.question(
            window, u"Paste Tables"_s,
            u"Are you sure you want to paste %1 tables into database '%2'?"_s.arg(tableCount)
                .arg(database),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;

    const QPointer<QWidget> guard(window);
    PasteDialog progress(window, tableCount);
    TablePasteRequest request;
    request.profile = bridge->connectionInfo();
    request.database = database;
    request.afterBatch = afterBatch;
    if (tableCount == 1) {
        const ClipboardTable &table = content.tables.first();
        progress.showTable(0, table.name);
        const std::optional<QString> answer = prompts.getText(
            window, u"Paste Table"_s,
            u"Paste table '%1' (%2 rows) as:"_s.arg(table.name, QString::number(table.rowCount)),
            suggestedName(bridge, database, table.name));
        if (!answer || answer->isEmpty()) {
            progress.finish();
            prompts.critical(window, kPasteError, u"Paste cancelled."_s);
            return false;
        }
        request.singleTargetName = *answer;
    }
    request.json = source.json;
    request.tables = std::move(content.tables);

    auto report = std::make_shared<TablePasteReport>();
    QEventLoop loop;
    JobHandle *job = JobRunner::instance()->start(
        u"Paste Tables"_s,
        [request = std::move(request), report](JobContext &context) {
            return pasteTablesJob(context, request, *report);
        },
        &loop);
    qint64 index = 0;
    QObject::connect(job, &JobHandle::progressChanged, &loop, [&](qint64 value) {
        index = value;
        progress.showTable(index, QString());
    });
    QObject::connect(job, &JobHandle::logged, &loop,
                     [&](const QStringList &lines) { progress.showTable(index, lines.last()); });
    QObject::connect(progress.dialog(), &QProgressDialog::canceled, job, &JobHandle::cancel);
    QObject::connect(job, &JobHandle::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // The program quitting ends the loop early (the job is then cancelled with its handle), and
    // so may the window going: neither is an outcome to report.
    if (job->isRunning() || (window && !guard))
        return false;
    const JobOutcome outcome = job->outcome();
    progress.finish();

    if (!outcome.isDone()) {
        const QString what = outcome.isCancelled() ? u"Operation cancelled."_s : outcome.error;
        prompts.critical(window, kPasteError,
                         what + u"\n\n"_s + describePasteLeftovers(database, *report));
        return false;
    }
    if (!source.filePath.isEmpty())
        ClipboardFileStore::remove(source.filePath);
    if (status)
        status(u"Pasted %1 tables."_s.arg(report->pasted.size()));
    if (onDone)
        onDone();
    return true;
}
