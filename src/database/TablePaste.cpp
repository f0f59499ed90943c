#include "TablePaste.h"

#include "ClipboardFileStore.h"
#include "ClipboardText.h"
#include "TableClipboardFormat.h"

#include "BridgeSession.h"
#include "ConfirmingProgressDialog.h"
#include "DatabaseBridge.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "UserPrompts.h"
#include "WhenFinished.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString kPasteError = u"Paste Error"_s;
// How long the check of the document may run before its window shows.
constexpr int kCheckWindowDelayMs = 400;

// The first free name for `source` in the target database, looked up on the user's connection.
FreeNameResult freeTableName(BridgeSession &session, const QString &database, const QString &source)
{
    return findFreeTableName(source, [&session, &database](const QString &candidate) {
        return session.scalar(tableNameTakenQuery(database, candidate));
    });
}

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
    auto file = std::make_shared<QFile>(path);
    if (!file->exists()) {
        source.error = u"Temporary clipboard file not found. Data may have been cleared."_s;
        return source;
    }
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        source.error = u"Failed to read temporary clipboard file."_s;
        return source;
    }
    source.file = std::move(file);
    source.filePath = path;
    return source;
}

TablePaste *TablePaste::start(QWidget *window, const QString &database, BridgeLookup bridge,
                              std::function<void()> onDone, StatusSink status, BatchHook afterBatch)
{
    ClipboardDocumentSource source = readClipboardDocument();
    if (source.empty)
        return nullptr;
    if (!source.error.isEmpty()) {
        UserPrompts::instance().warning(window, kPasteError, source.error);
        return nullptr;
    }
    auto *paste = new TablePaste(window, database, std::move(bridge), std::move(source));
    paste->m_request.afterBatch = std::move(afterBatch);
    paste->m_onDone = std::move(onDone);
    paste->m_status = std::move(status);
    paste->checkDocument();
    return paste;
}

TablePaste::TablePaste(QWidget *window, const QString &database, BridgeLookup bridge,
                       ClipboardDocumentSource source)
    : QObject(window)
    , m_window(window)
    , m_database(database)
    , m_bridge(std::move(bridge))
    , m_filePath(source.filePath)
{
    m_request.database = database;
    m_request.json = std::move(source.json);
    m_request.file = std::move(source.file);
    // A check that takes a while (a large file) shows this window, a busy bar with Cancel,
    // after a moment; a quick one never shows it. It goes before anything is asked.
    m_checkWindow = new ConfirmingProgressDialog(u"Pasting tables..."_s, u"Cancel"_s, 0, 0, window);
    m_checkWindow->setWindowModality(Qt::WindowModal);
    m_checkWindow->setMinimumDuration(kCheckWindowDelayMs);
}

TablePaste::~TablePaste()
{
    // Deleted, not closed: while the paste job runs the window refuses a close (it asks whether
    // to stop the job), and the job ends with this object anyway.
    delete m_checkWindow;
    delete m_dialog;
}

void TablePaste::showProgressWindow()
{
    m_dialog = new ConfirmingProgressDialog(u"Pasting tables..."_s, u"Cancel"_s, 0, m_tableCount,
                                            m_window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->setValue(0);
    m_dialog->show();
}

void TablePaste::hideProgressWindow()
{
    // At its maximum the window resets and hides.
    if (m_dialog)
        m_dialog->setValue(m_tableCount);
}

void TablePaste::showTable(qint64 index, const QString &name)
{
    // A cancelled dialog says so until the paste has ended.
    if (!m_dialog || m_dialog->wasCanceled() || index >= m_tableCount)
        return;
    m_dialog->setValue(static_cast<int>(index));
    if (!name.isEmpty())
        m_dialog->setLabelText(u"Pasting "_s + name + u"..."_s);
}

void TablePaste::checkDocument()
{
    // Every table is read, and the whole document checked, before anything is sent; on the
    // runner's pool, since a large document takes a while to read through.
    JobHandle *job = JobRunner::instance()->start(
        u"Paste Tables"_s,
        [json = m_request.json, file = m_request.file](JobContext &context) {
            return context.done().withReport(file ? TableClipboardReader::read(*file)
                                                  : TableClipboardReader::read(json));
        },
        this);
    connect(m_checkWindow, &QProgressDialog::canceled, job, &JobHandle::cancel);
    m_checkWindow->setJob(job);
    connect(job, &JobHandle::finished, this, &TablePaste::onDocumentChecked);
}

void TablePaste::onDocumentChecked(const JobOutcome &outcome)
{
    UserPrompts &prompts = UserPrompts::instance();
    const bool cancelled = !m_checkWindow || m_checkWindow->wasCanceled();
    // Gone before any box: nothing shows progress while the user is told or asked something.
    delete m_checkWindow;
    if (cancelled) {
        finish(false);
        return;
    }
    TableClipboardContent content = outcome.reportAs<TableClipboardContent>();
    if (!content.ok()) {
        prompts.warning(m_window, kPasteError, content.error);
        finish(false);
        return;
    }
    m_tableCount = static_cast<int>(content.tables.size());
    if (m_tableCount == 0 || !m_bridge()) {
        finish(false);
        return;
    }
    if (const StatusResult checked = checkPasteTables(content.tables); !checked.ok()) {
        prompts.critical(m_window, kPasteError, checked.error);
        finish(false);
        return;
    }
    m_request.tables = std::move(content.tables);
    if (m_tableCount > 1 &&
        prompts.question(
            m_window, u"Paste Tables"_s,
            u"Are you sure you want to paste %1 tables into database '%2'?"_s.arg(m_tableCount)
                .arg(m_database),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        finish(false);
        return;
    }
    // Looked up again: the question let the event loop run, and the connection may be gone.
    DatabaseBridge *target = m_bridge();
    if (!target) {
        finish(false);
        return;
    }
    m_request.profile = target->connectionInfo();
    showProgressWindow();
    if (m_tableCount > 1) {
        startJob();
        return;
    }
    const QString firstName = m_request.tables.first().name;
    showTable(0, firstName);
    whenFinished(this,
                 target->runExclusive([database = m_database, firstName](BridgeSession &session) {
                     return freeTableName(session, database, firstName);
                 }),
                 [this, firstName](const FreeNameResult &free) {
                     // Only a suggestion: when the look-up failed the user starts from the
                     // table's own name, and the paste reports what the server says of it.
                     askTargetName(free.ok() ? free.name : firstName);
                 });
}

void TablePaste::askTargetName(const QString &suggested)
{
    const ClipboardTable &table = m_request.tables.first();
    const std::optional<QString> answer =
        (m_dialog && m_dialog->wasCanceled())
            ? std::nullopt
            : UserPrompts::instance().getText(m_window, u"Paste Table"_s,
                                              u"Paste table '%1' (%2 rows) as:"_s.arg(
                                                  table.name, QString::number(table.rowCount)),
                                              suggested);
    if (!answer || answer->isEmpty()) {
        hideProgressWindow();
        UserPrompts::instance().critical(m_window, kPasteError, u"Paste cancelled."_s);
        finish(false);
        return;
    }
    // The prompt let the event loop run: the connection may have been closed meanwhile, and
    // then there is nothing to paste into.
    if (!m_bridge()) {
        finish(false);
        return;
    }
    m_request.singleTargetName = *answer;
    startJob();
}

void TablePaste::startJob()
{
    JobHandle *job = JobRunner::instance()->start(
        u"Paste Tables"_s,
        [request = m_request](JobContext &context) { return pasteTablesJob(context, request); },
        this);
    connect(job, &JobHandle::progressChanged, this, [this](qint64 value) {
        m_index = value;
        showTable(m_index, QString());
    });
    connect(job, &JobHandle::logged, this,
            [this](const QStringList &lines) { showTable(m_index, lines.last()); });
    if (m_dialog) {
        connect(m_dialog, &QProgressDialog::canceled, job, &JobHandle::cancel);
        m_dialog->setJob(job);
    }
    connect(job, &JobHandle::finished, this, &TablePaste::onJobFinished);
}

void TablePaste::onJobFinished(const JobOutcome &outcome)
{
    hideProgressWindow();
    if (!outcome.isDone()) {
        const QString what = outcome.isCancelled() ? u"Operation cancelled."_s : outcome.error;
        UserPrompts::instance().critical(
            m_window, kPasteError,
            what + u"\n\n"_s +
                describePasteLeftovers(m_database, outcome.reportAs<TablePasteReport>()));
        finish(false);
        return;
    }
    if (!m_filePath.isEmpty())
        ClipboardFileStore::remove(m_filePath);
    if (m_status)
        m_status(u"Pasted %1 tables."_s.arg(outcome.reportAs<TablePasteReport>().pasted.size()));
    if (m_onDone)
        m_onDone();
    finish(true);
}

void TablePaste::finish(bool committed)
{
    if (m_dialog)
        m_dialog->close();
    emit finished(committed);
    deleteLater();
}
