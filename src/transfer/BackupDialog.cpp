/*
 * Runs the backup dialog of one database. setupUI builds the header, the version list, the status
 * and time labels, the progress bar, the log and the buttons, and applyTheme sets a sheet built
 * from AppTheme values. A new backup or a restore goes through startOperation, which sets the busy
 * flag, disables the buttons and starts the clock, and then starts a JobRunner job that follow()
 * ties to the status and the bar. The job's finished signal reaches onBackupFinished or
 * onRestoreFinished, and both end in endOperation, which clears the busy flag and reloads the
 * list. While busy, Close, Escape and the window's close control lead to cancelJob or the stop
 * question instead of closing.
 */
#include "BackupDialog.h"

#include "AppTheme.h"
#include "BackupFolder.h"
#include "BackupJob.h"
#include "BackupOrigin.h"
#include "ButtonStyle.h"
#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "JobStopQuestion.h"
#include "LeftOutViewsText.h"
#include "OneLineNames.h"
#include "ScriptRunJob.h"
#include "StyleRules.h"
#include "ThemeManager.h"
#include "TransferLog.h"
#include "UserPrompts.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The time label is refreshed ten times a second while a job runs, though it only shows whole
// seconds.
constexpr int kTimerIntervalMs = 100;

// Property names shared by many rules below, so each is spelled once.
const auto backgroundColor = QLatin1StringView("background-color");
const auto color = QLatin1StringView("color");

// Rules by widget type for the whole dialog: the surface, the list with its selected and hovered
// items, the log's text edit, the progress bar with a success-coloured chunk, and the look shared
// by all the buttons.
void addPanelRules(StyleRules &sheet)
{
    using namespace AppTheme;
    sheet.rule(u"QDialog"_s)
        .set(backgroundColor, bgSurface)
        .set(color, textPrimary)
        .setText(u"font-family: 'Segoe UI', sans-serif;"_s);
    sheet.rule(u"QListWidget"_s)
        .set(backgroundColor, bgBase)
        .set(color, textPrimary)
        .setText(u"border: none; font-size: 13px; outline: none;"_s);
    sheet.rule(u"QListWidget::item"_s).setText(u"padding: 4px 8px; border: none;"_s);
    sheet.rule(u"QListWidget::item:selected"_s)
        .set(backgroundColor, selectionBg)
        .set(color, selectionText);
    sheet.rule(u"QListWidget::item:hover:!selected"_s).set(backgroundColor, bgControl);
    sheet.rule(u"QTextEdit"_s)
        .set(backgroundColor, bgBase)
        .set(color, textPrimary)
        .set(QLatin1StringView("border"), solidBorder(bgControl))
        .setText(u"font-family: Consolas, monospace; font-size: 11px;"_s);
    sheet.rule(u"QProgressBar"_s)
        .set(QLatin1StringView("border"), solidBorder(bgControl))
        .set(QLatin1StringView("background"), bgBase)
        .setText(u"height: 18px;"_s)
        .set(color, textPrimary)
        .setText(u"text-align: center;"_s);
    sheet.rule(u"QProgressBar::chunk"_s).set(backgroundColor, colorText(success));
    addButtonRules(sheet, {.normal = {.background = bgControl,
                                      .color = textPrimary,
                                      .border = solidBorder(borderLight),
                                      .padding = u"6px 12px"_s,
                                      .radius = 3,
                                      .minWidth = 80},
                           .hover = {.background = bgHover},
                           .disabled = {.background = bgSurface, .color = textDisabled}});
}

// The header over the list with the server and the database, and the labels around the list.
void addLabelRules(StyleRules &sheet)
{
    using namespace AppTheme;
    sheet.rule(u"#backupDialogHeader"_s)
        .set(backgroundColor, bgControl)
        .setText(u"border-radius: 4px;"_s);
    sheet.rule(u"QLabel#backupDialogCaption"_s)
        .set(color, textMuted)
        .setText(u"font-size: 11px; font-weight: bold;"_s);
    sheet.rule(u"QLabel#backupDialogServer"_s)
        .setText(u"font-weight: bold;"_s)
        .set(color, textPrimary)
        .setText(u"font-size: 13px;"_s);
    sheet.rule(u"QLabel#backupDialogDatabase"_s)
        .setText(u"font-weight: bold;"_s)
        .set(color, colorText(accentHover))
        .setText(u"font-size: 13px;"_s);
    sheet.rule(u"QLabel#backupDialogVersions"_s)
        .setText(u"font-weight: bold; font-size: 12px; margin-top: 10px;"_s)
        .set(color, textSecondary);
    sheet.rule(u"QLabel#backupDialogTime"_s).set(color, textMuted);
}

// The dialog's one sheet: its parts are found by object name, after the rules of the whole.
QString dialogStyle()
{
    StyleRules sheet;
    addPanelRules(sheet);
    addLabelRules(sheet);
    return sheet.text();
}

// Returns the same label, so that naming can wrap its creation inside addWidget; the name is what
// the #backupDialog... selectors in addLabelRules match.
QLabel *namedLabel(QLabel *label, const QString &objectName)
{
    label->setObjectName(objectName);
    return label;
}

// Used for text from outside the program (the connection's name, the database, job log lines), so
// that a '<' in it shows as written instead of being read as rich text.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// What the rollback of a restore that did not finish undid, as the server's reports of the
// session tell: what it had committed by then stays.
QString rollbackNote(const ScriptRunReport &report)
{
    // keptAll is checked first: when the server committed every statement, the rollback undid
    // nothing.
    if (report.keptAll())
        return u"Nothing was rolled back: the server had committed every statement that ran "
               "(DROP TABLE, CREATE TABLE, the file's COMMIT, ...): the database may be "
               "incomplete."_s;
    // No kept and no unclear statements means the rollback undid everything the run did.
    if (report.kept.isEmpty() && report.unclear.isEmpty())
        return u"Nothing was changed: the transaction was rolled back."_s;
    // Otherwise one clause is added for each kind that is present, joined with ", and": with both
    // present the text reads "rolled back, but the server had committed what ... did, and the
    // restore cannot tell what ... left".
    QList<QString> left;
    if (!report.kept.isEmpty())
        left.append(u"the server had committed what %1 did (DROP TABLE, CREATE TABLE, the "
                    "file's COMMIT, ...)"_s.arg(report.keptStatements()));
    if (!report.unclear.isEmpty())
        left.append(u"the restore cannot tell what %1 left (a transaction ended inside %2, in a "
                    "CALL, a chunk, or a prepared or immediate statement)"_s.arg(
                        report.unclearStatements(), report.unclearIsOne() ? u"it"_s : u"them"_s));
    return u"The transaction was rolled back, but "_s + left.join(u", and "_s) +
           u": the database may be incomplete."_s;
}

// The message is picked by how far the restore got: cancelled before it started, file not opened,
// transaction not started, commit failed, and otherwise the counts with a finished or stopped
// head.
QString restoreMessage(const ScriptRunReport &report, const JobOutcome &outcome,
                       const QString &database)
{
    // A restore cancelled before it ran has no report at all.
    if (!report.transactionStarted && outcome.isCancelled())
        return u"Restore cancelled."_s;
    if (!report.fileOpened)
        return u"Failed to open backup file."_s;
    if (!report.transactionStarted)
        return u"Failed to start restore transaction: "_s + outcome.error;
    // section(": ", 1) keeps everything after the first ": ", e.g. "Commit: lost connection" gives
    // "lost connection".
    if (report.commitFailed)
        return u"Restore commit failed: "_s + outcome.error.section(u": "_s, 1);
    // Only nonzero extras are named: 12 succeeded, 0 failed and 2 skipped switches give "12
    // statements OK, skipped 2 USE/CREATE DATABASE".
    QString counts = u"%1 statements OK"_s.arg(report.succeeded);
    if (report.failed > 0)
        counts += u", %1 error(s)"_s.arg(report.failed);
    if (report.skippedSwitches > 0)
        counts += u", skipped %1 USE/CREATE DATABASE"_s.arg(report.skippedSwitches);
    if (report.skippedDrops > 0)
        counts += u", skipped %1 DROP DATABASE"_s.arg(report.skippedDrops);
    if (outcome.isDone())
        return u"Restore finished (%1) in database '%2'."_s.arg(counts, database);
    // Not done and not cancelled means the run stopped at a failing statement; both cases add the
    // rollback note.
    const QString head =
        outcome.isCancelled() ? u"Restore cancelled"_s : u"Restore stopped at its first error"_s;
    QString message =
        u"%1 (%2) in database '%3'. %4"_s.arg(head, counts, database, rollbackNote(report));
    // A cancel has no error of its own to show. Otherwise the report's error is preferred, and the
    // outcome's is used when the report has none.
    if (!outcome.isCancelled())
        message += u"\nLast error: "_s + (report.error.isEmpty() ? outcome.error : report.error);
    return message;
}

// What the restore question says first when the backup names another server (or none) or
// another database than the restore's: what the header names, and where the backup was made and
// where it goes, as far as they differ. Empty when it names both as they are.
QString otherOriginNote(const BackupOrigin &backup, const BackupOrigin &target)
{
    // Compares the optionals themselves, so a backup that names no server differs from any target
    // that has one, and gets "no server".
    const bool otherServer = backup.server != target.server;
    // A file that names no database was not made by the program and names no server either: it
    // is asked about for that.
    const bool otherDatabase = backup.database && backup.database != target.database;
    if (!otherServer && !otherDatabase)
        return {};
    QStringList names;
    if (otherServer)
        names.append(backup.server ? u"another server than this connection"_s : u"no server"_s);
    if (otherDatabase)
        names.append(u"another database"_s);
    // Names only the parts that differ. For example, a backup of 'shop' with no server, restored
    // into 'sales' on this connection, gives "database 'shop' on unknown server" for the backup
    // side.
    const auto place = [otherServer, otherDatabase](const BackupOrigin &origin) {
        QStringList parts;
        if (otherDatabase)
            parts.append(u"database '%1'"_s.arg(oneLineName(origin.database.value_or(QString()))));
        if (otherServer)
            parts.append(origin.server.value_or(u"unknown server"_s));
        return parts.join(u" on "_s);
    };
    return u"This backup names %1.\n\nBackup made from: %2\nRestore into: %3"_s.arg(
        names.join(u", and "_s), place(backup), place(target));
}

// The restore's question as rich text, so that the database's name stands out in bold. Every
// text from elsewhere is escaped, so that a sign in a name or a profile's name ("<b>x", "&amp;")
// shows as it is, and the text keeps its line breaks and blanks as plain text would.
QString restoreQuestion(const QString &note, const QString &database)
{
    // oneLineName runs before escaping, so control characters become escapes first; escaping then
    // keeps '<' or '&' in the name as text inside the bold tags.
    const QString name = u"<b>"_s + oneLineName(database).toHtmlEscaped() + u"</b>"_s;
    QString question =
        u"Warning: You are about to restore backup to database: %1.\n\nThis will overwrite all "
        "current data in %1. This action cannot be undone.\n\nAre you sure you want to "
        "proceed?"_s.arg(name);
    // The escaped note goes before the warning, parted from it by a blank line.
    if (!note.isEmpty())
        question.prepend(note.toHtmlEscaped() + u"\n\n"_s);
    return u"<div style=\"white-space: pre-wrap\">"_s + question + u"</div>"_s;
}

} // namespace

// bridge may be null; the profile is then a default ConnectionInfo. The stop question is handed
// cancelJob as the action it runs to stop the job.
BackupDialog::BackupDialog(const QString &database, const QString &connectionName,
                           DatabaseBridge *bridge, QWidget *parent)
    : QDialog(parent)
    , m_database(database)
    , m_connectionName(connectionName)
    , m_profile(bridge ? bridge->connectionInfo() : ConnectionInfo())
    , m_stopQuestion(new JobStopQuestion(this, this, [this] { cancelJob(); }))
{
    setWindowTitle(u"Database Backup - "_s + database);
    resize(550, 500);
    setupUI();
    // applyTheme rebuilds the sheet from AppTheme's values on each reload, and once here for the
    // first show.
    ThemeManager::bindThemeReload(this, [this] { applyTheme(); });
    applyTheme();
    // The timer only runs between startOperation and endOperation.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &BackupDialog::updateTimer);
    // Filling the list also enables Restore and Delete only when at least one version exists.
    updateBackupList();
}

// A running job is cancelled with its handle; the job runner waits for it.
BackupDialog::~BackupDialog() = default;

// Builds a fresh BackupFolder from the database name on each call; nothing is cached.
QString BackupDialog::getBackupDir() const
{
    return BackupFolder(m_database).path();
}

void BackupDialog::setupUI()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(10);

    auto *headerBox = new QWidget(this);
    headerBox->setObjectName(u"backupDialogHeader"_s);
    auto *header = new QHBoxLayout(headerBox);
    header->setContentsMargins(12, 8, 12, 8);
    header->setSpacing(10);
    // Both captions share one object name, so one rule styles them.
    const QString caption = u"backupDialogCaption"_s;
    header->addWidget(namedLabel(new QLabel(u"SERVER:"_s, headerBox), caption));
    header->addWidget(namedLabel(plainLabel(m_connectionName, headerBox), u"backupDialogServer"_s));
    header->addSpacing(20);
    header->addWidget(namedLabel(new QLabel(u"DATABASE:"_s, headerBox), caption));
    // As the list and the questions name databases: a control character shows as an escape.
    header->addWidget(
        namedLabel(plainLabel(oneLineName(m_database), headerBox), u"backupDialogDatabase"_s));
    header->addStretch();
    layout->addWidget(headerBox);

    layout->addWidget(
        namedLabel(new QLabel(u"Backup Versions:"_s, this), u"backupDialogVersions"_s));
    m_list = new QListWidget(this);
    // An entry too long for the window (a long name, the server it came from) goes on to a
    // second line rather than out of sight.
    m_list->setWordWrap(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_list);
    m_status = plainLabel(u"Ready"_s, this);
    layout->addWidget(m_status);
    // Starts at 00:00 and keeps a finished run's time afterwards, because endOperation draws it
    // once more.
    m_time = namedLabel(new QLabel(u"00:00"_s, this), u"backupDialogTime"_s);
    layout->addWidget(m_time);
    // The bar and the log stay hidden until the first operation; startOperation shows them and
    // nothing here hides them again.
    m_progress = new QProgressBar(this);
    m_progress->hide();
    layout->addWidget(m_progress);
    m_log = new TransferLog(this);
    m_log->setFixedHeight(100);
    m_log->hide();
    layout->addWidget(m_log);

    auto *buttons = new QHBoxLayout;
    m_newButton = new QPushButton(u"New Backup"_s, this);
    m_restoreButton = new QPushButton(u"Restore"_s, this);
    m_deleteButton = new QPushButton(u"Delete"_s, this);
    m_closeButton = new QPushButton(u"Close"_s, this);
    buttons->addWidget(m_newButton);
    buttons->addWidget(m_restoreButton);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch();
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);
    connect(m_newButton, &QPushButton::clicked, this, &BackupDialog::handleNewBackup);
    connect(m_restoreButton, &QPushButton::clicked, this, &BackupDialog::handleRestore);
    connect(m_deleteButton, &QPushButton::clicked, this, &BackupDialog::handleDelete);
    connect(m_closeButton, &QPushButton::clicked, this, &BackupDialog::onCloseClicked);
}

void BackupDialog::applyTheme()
{
    setStyleSheet(dialogStyle());
}

void BackupDialog::updateBackupList()
{
    // Each item keeps its file's path under Qt::UserRole, which restore and delete read from the
    // current item; the order is the one BackupFolder::entries returns.
    m_list->clear();
    const QList<BackupFolder::Entry> entries = BackupFolder(m_database).entries();
    for (const BackupFolder::Entry &entry : entries) {
        auto *item = new QListWidgetItem(entry.text, m_list);
        item->setData(Qt::UserRole, entry.path);
    }
    // While a job runs the buttons stay disabled. endOperation clears m_busy and enables all of
    // them before calling this, so after a job the list's emptiness decides Restore and Delete
    // again.
    if (!m_busy) {
        m_restoreButton->setEnabled(!entries.isEmpty());
        m_deleteButton->setEnabled(!entries.isEmpty());
    }
}

// Close is left alone here; startOperation turns it into Cancel instead.
void BackupDialog::setButtonsEnabled(bool enabled)
{
    m_newButton->setEnabled(enabled);
    m_restoreButton->setEnabled(enabled);
    m_deleteButton->setEnabled(enabled);
}

// The busy flag is set first, so the handlers return early. The range is 0..100 because follow()
// maps the job's progress to a percentage, and the clock restarts before the timer so the first
// tick counts from zero.
void BackupDialog::startOperation(const QString &status, const QString &logLine)
{
    m_busy = true;
    setButtonsEnabled(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->show();
    m_log->clear();
    m_log->show();
    m_status->setText(status);
    m_log->appendLine(logLine);
    m_clock.restart();
    m_timer->start(kTimerIntervalMs);
    m_closeButton->setText(u"Cancel"_s);
}

void BackupDialog::follow(JobHandle *job)
{
    // m_job is a QPointer, so it reads null once the handle is gone; cancelJob relies on that.
    m_job = job;
    connect(job, &JobHandle::logged, this, [this](const QStringList &lines) {
        if (!lines.isEmpty())
            m_status->setText(lines.last());
    });
    connect(job, &JobHandle::progressChanged, this, [this](qint64 value, qint64 maximum) {
        // For example, 250 of 1000 gives 25; a maximum of 0 or less keeps the bar at 0.
        m_progress->setValue(maximum > 0 ? int(double(value) / double(maximum) * 100.0) : 0);
    });
    // The stop question shows its own texts in the same status label.
    m_stopQuestion->follow(job, [this](const QString &text) { m_status->setText(text); });
}

void BackupDialog::handleNewBackup()
{
    if (m_busy)
        return;
    // The file's path is made from the current time before the job starts.
    const QString path = BackupFolder(m_database).newBackupPath(QDateTime::currentDateTime());
    startOperation(u"Backing up database: %1..."_s.arg(m_database),
                   u"[INFO] Starting backup for database: %1 to %2"_s.arg(
                       m_database, QFileInfo(path).fileName()));
    const BackupRequest request{m_profile, m_database, path};
    // The lambda holds its own copy of the request, so the job needs nothing from the dialog while
    // it runs.
    JobHandle *job = JobRunner::instance()->start(
        u"Backup"_s, [request](JobContext &context) { return backupDatabase(context, request); },
        this);
    follow(job);
    connect(job, &JobHandle::finished, this, &BackupDialog::onBackupFinished);
}

void BackupDialog::onBackupFinished(const JobOutcome &outcome)
{
    // A cancel is checked before a failure, and views left out only matter when the backup
    // finished.
    const QList<DumpWriter::BrokenView> broken = outcome.reportAs<BackupReport>().brokenViews;
    if (outcome.isCancelled())
        onCancelled(u"Backup cancelled: no file was written."_s);
    else if (!outcome.isDone())
        onOperationFinished(false, outcome.error);
    else if (!broken.isEmpty())
        onBackupIncomplete(leftOutViewsText(LeftOutOf::Backup, broken));
    else
        onOperationFinished(true, u"Backup completed successfully."_s);
}

void BackupDialog::onBackupIncomplete(const QString &message)
{
    // Everything else was written: the bar says the work is done, the status that it is not all.
    m_progress->setValue(100);
    endOperation(u"Incomplete"_s, u"[WARN] "_s + message);
    UserPrompts::instance().warning(this, u"Warning"_s, message);
}

void BackupDialog::handleRestore()
{
    if (m_busy)
        return;
    QListWidgetItem *item = m_list->currentItem();
    // With nothing selected, the click does nothing.
    if (!item)
        return;
    const QString path = item->data(Qt::UserRole).toString();
    if (!confirmRestore(path))
        return;
    startOperation(
        u"Restoring to database: %1..."_s.arg(m_database),
        u"[INFO] Restoring from %1 to database: %2"_s.arg(QFileInfo(path).fileName(), m_database));
    ScriptRunRequest request;
    request.profile = m_profile;
    request.database = m_database;
    request.filePath = path;
    JobHandle *job = JobRunner::instance()->start(
        u"Restore"_s, [request](JobContext &context) { return runSqlScript(context, request); },
        this);
    follow(job);
    connect(job, &JobHandle::finished, this, &BackupDialog::onRestoreFinished);
}

bool BackupDialog::confirmRestore(const QString &path)
{
    const QString note =
        otherOriginNote(BackupOrigin::readFrom(path), BackupOrigin::of(m_profile, m_database));
    const QString question = restoreQuestion(note, m_database);
    UserPrompts &prompts = UserPrompts::instance();
    // With no note, NoButton lets QMessageBox choose the default button itself.
    if (note.isEmpty()) {
        return prompts.markupQuestion(this, QMessageBox::Question, u"Restore Backup"_s, question,
                                      QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::NoButton) == QMessageBox::Yes;
    }
    // Asked with No as the default: Enter alone restores no other server's or database's data.
    return prompts.markupQuestion(this, QMessageBox::Warning, u"Restore Backup"_s, question,
                                  QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) == QMessageBox::Yes;
}

// A cancelled restore still gets the full message, which tells what the rollback left; a stop at
// an error is shown in an Error box.
void BackupDialog::onRestoreFinished(const JobOutcome &outcome)
{
    const QString message =
        restoreMessage(outcome.reportAs<ScriptRunReport>(), outcome, m_database);
    if (outcome.isCancelled())
        onCancelled(message);
    else
        onOperationFinished(outcome.isDone(), message);
}

// Unlike the other handlers this one has no m_busy guard; the Delete button is disabled while a
// job runs.
void BackupDialog::handleDelete()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    if (UserPrompts::instance().question(this, u"Delete Backup"_s,
                                         u"Are you sure you want to delete this backup version?"_s,
                                         QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The list is reloaded only when the file was removed, so on failure the item stays.
    if (QFile::remove(item->data(Qt::UserRole).toString()))
        updateBackupList();
    else
        UserPrompts::instance().warning(this, u"Delete Failed"_s,
                                        u"Could not delete backup file."_s);
}

// Shows minutes and seconds, with minutes wrapping at 60: 3,725,000 ms (1 h 2 min 5 s) shows
// 02:05. Before the clock first starts, it shows 00:00.
void BackupDialog::updateTimer()
{
    const qint64 elapsed = m_clock.isValid() ? m_clock.elapsed() : 0;
    m_time->setText(u"%1:%2"_s.arg((elapsed / 60000) % 60, 2, 10, QLatin1Char('0'))
                        .arg((elapsed / 1000) % 60, 2, 10, QLatin1Char('0')));
}

// The timer stops and the final time is drawn once more. m_job is cleared so cancelJob does
// nothing afterwards, and Close is enabled again after cancelJob disabled it.
void BackupDialog::endOperation(const QString &status, const QString &logLine)
{
    m_timer->stop();
    updateTimer();
    m_busy = false;
    m_job = nullptr;
    m_closeButton->setText(u"Close"_s);
    m_closeButton->setEnabled(true);
    setButtonsEnabled(true);
    m_status->setText(status);
    m_log->appendLine(logLine);
    // A finished backup heads the list; a failed one left no file.
    updateBackupList();
}

void BackupDialog::onOperationFinished(bool success, const QString &message)
{
    // A backup's bar follows estimated row counts; a finished run has done all of its work.
    if (success)
        m_progress->setValue(100);
    endOperation(success ? u"Completed"_s : u"Error"_s,
                 (success ? u"[SUCCESS] "_s : u"[ERROR] "_s) + message);
    if (success)
        UserPrompts::instance().information(this, u"Success"_s, message);
    else
        UserPrompts::instance().critical(this, u"Error"_s, message);
}

// A cancel shows no message box, only the status and a log line.
void BackupDialog::onCancelled(const QString &message)
{
    endOperation(u"Cancelled"_s, u"[INFO] "_s + message);
}

void BackupDialog::onCloseClicked()
{
    // While busy, the same button reads Cancel and stops the job instead of closing.
    if (m_busy)
        cancelJob();
    else
        close();
}

// Returns when there is no job, the handle is gone, or the job is not running. Close is disabled
// so that a second click cannot cancel again; endOperation enables it.
void BackupDialog::cancelJob()
{
    if (!m_job || !m_job->isRunning())
        return;
    m_closeButton->setEnabled(false);
    m_status->setText(u"Cancelling..."_s);
    m_job->cancel();
}

void BackupDialog::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        // The event is ignored so the window stays open while the job runs; the stop question
        // decides what happens next.
        event->ignore();
        m_stopQuestion->ask(m_job);
        return;
    }
    QDialog::closeEvent(event);
}

// Escape reaches reject, not closeEvent, so it is guarded in the same way.
void BackupDialog::reject()
{
    if (m_busy)
        m_stopQuestion->ask(m_job);
    else
        QDialog::reject();
}
