// The Cancel of every job window while the server does not answer: a job's statement waits for a
// lock held by another session, the server's process is then held still (as a dropped network
// leaves it) and the window's Cancel is pressed. The window says that the stop waits for the
// server; a server that answers again has the statement stopped and the window reports the
// job cancelled, and a server that does not lets the window's close end the job by closing its
// connection, naming what the server may still finish on its own.
#include "BackupDialog.h"
#include "BackupFolder.h"
#include "DumpSqlDialog.h"
#include "ExecuteSqlDialog.h"
#include "ExportDialog.h"
#include "ImportSource.h"
#include "ImportWizard.h"
#include "TableDumpProgress.h"

#include "JobProgressDialog.h"
#include "TableActions.h"
#include "TableCopy.h"
#include "TablePaste.h"

#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "PrivateServer.h"
#include "RecordingTableHost.h"
#include "ScreenshotFolder.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "StopGestures.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every qWaitFor, signal wait and QTRY macro here uses this as its ceiling. They return as soon as
// their condition holds, so a passing run never waits it out.
constexpr int kWaitMs = 60000; // generous for sanitizer builds; never a measure of speed

// Matched as a substring of everything shownTexts gathers, so the window may show it among other
// text, but the wording must be exact.
const QString kStopWaits = u"Cancelling... The server does not answer; the stop keeps trying."_s;

// One value per job window under test. jobWindows gives each a data row, and start switches on it
// to build the window, its inputs and the lock its statement waits behind.
enum class Job {
    Backup,
    Restore,
    Dump,
    ScriptFile,
    Export,
    Import,
    Duplicate,
    TableDump,
    Copy,
    Paste
};

// Creates the parent folders first, so a path in a folder that does not exist yet still works.
// Returns false when the file cannot be opened or fewer bytes than given were written, and start
// then gives up with an empty Started.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Searches all descendants, not only direct children, and matches the text exactly, trailing
// spaces included, as in the export wizard's "Next  " and "Start  ". Returns null when nothing
// matches.
QPushButton *button(const QWidget *window, const QString &text)
{
    for (QPushButton *found : window->findChildren<QPushButton *>()) {
        if (found->text() == text)
            return found;
    }
    return nullptr;
}

// Returns the first visible progress dialog among the owner's descendants, or null. start falls
// back to it for jobs whose start call returns no window, such as copy and paste.
QProgressDialog *shownProgress(const QWidget *owner)
{
    for (QProgressDialog *dialog : owner->findChildren<QProgressDialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// What a window shows in words: its labels and its logs.
QString shownTexts(const QWidget *window)
{
    // Takes every label and text edit beneath the window, hidden or not, so a message counts as
    // shown once it is set on any of them.
    QStringList texts;
    for (const QLabel *label : window->findChildren<QLabel *>())
        texts.append(label->text());
    for (const QTextEdit *log : window->findChildren<QTextEdit *>())
        texts.append(log->toPlainText());
    return texts.join(u'\n');
}

// A session other than the observer's whose statement waits for a lock.
struct Waiting
{
    // Process-list ID of the waiting session. Zero means none was found, and start's polling loop
    // reads that as not waiting yet.
    qulonglong session = 0;
    // The statement as the process list reports it. The closing test looks for its first 60
    // characters, whitespace collapsed, in the notice.
    QString statement;
};

// Finds a running query in another session whose state names a lock wait. Exactly one row is
// required, so an error, no row or two waiting sessions all give the empty Waiting, and start
// keeps polling.
Waiting waitingStatement(DatabaseBridge &observer)
{
    const QueryResult result = observer.executeNativeQuerySync(
        u"SELECT ID, INFO FROM information_schema.PROCESSLIST WHERE COMMAND = 'Query' AND "
        "ID <> CONNECTION_ID() AND STATE LIKE 'Waiting for %lock%' AND INFO IS NOT NULL"_s);
    if (!result.error.isEmpty() || result.rows.size() != 1)
        return {};
    // Column 0 is ID and column 1 is INFO, in the SELECT's order.
    return {result.rows.first().value(0).toULongLong(), result.rows.first().value(1).toString()};
}

// One table of the clipboard's document, as a copy writes it.
QByteArray pastedDocument()
{
    // A single table named pasted with one INT column and one row holding 1. start answers the
    // paste's name question with the same name.
    const QJsonObject table{{u"table_name"_s, u"pasted"_s},
                            {u"create_sql"_s, u"CREATE TABLE `pasted` (id INT)"_s},
                            {u"data"_s, QJsonArray{QJsonArray{1}}}};
    // The table is wrapped in an object with a type tag and a tables array, then serialized to the
    // JSON text that start puts on the clipboard.
    return QJsonDocument(
               QJsonObject{{u"type"_s, u"vadrel_tables"_s}, {u"tables"_s, QJsonArray{table}}})
        .toJson();
}

// The window of a job and what the test holds of it.
struct Started
{
    // QPointer members turn null when their object is deleted, so a window or job that goes away
    // when the job ends reads as null rather than dangling. The tests check them before each use.
    QPointer<QWidget> window;
    // If several JobHandles under the owner are running, start keeps the last one it finds.
    QPointer<JobHandle> job;
    // What the test presses to cancel: the progress dialog's button, the import wizard's cancel
    // button, or the window's closeButton or Cancel button.
    QPointer<QAbstractButton> cancel;
};

} // namespace

// Lets QTest::addColumn and QFETCH carry Job values in the data rows.
Q_DECLARE_METATYPE(Job)

class tst_JobCancelRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    // Both tests run over the same ten rows from jobWindows.
    void cancelGoesOnUntilTheServerAnswers_data() { jobWindows(); }
    void cancelGoesOnUntilTheServerAnswers();
    void closingEndsAJobTheServerHolds_data() { jobWindows(); }
    void closingEndsAJobTheServerHolds();

private:
    static void jobWindows();
    // Starts `job` in its window, holds the server still once its statement waits for the lock,
    // and presses the window's Cancel; checks that the window says that the stop waits for the
    // server. A failure is the current test's.
    Started cancelWhileTheServerIsPaused(Job job);
    // Opens the window of `job`, takes the lock that its statement will wait for, and starts it;
    // the window once the statement waits.
    Started start(Job job);
    // The export wizard's and the import wizard's pages up to their Start.
    bool exportReadyToStart(ExportDialog &dialog);
    bool importReadyToStart(ImportWizard &wizard, const QString &source);
    // Takes, in m_locker's own session, the lock the job's statement will wait behind. It lasts
    // until cleanup's UNLOCK TABLES. Returns whether the script succeeded.
    bool lock(Job job);
    // What the user was told outside the window: the prompts' log and the status messages.
    QString toldElsewhere() const;
    // Saves a PNG of the window into the screenshot folder under name. A failed save fails the
    // current test.
    void shoot(QWidget *window, const QString &name);

    // freeze holds the server's process still and thaw lets it run again. cleanup always thaws.
    std::unique_ptr<PrivateServer> m_server;
    // Records the statements the server receives, so the cancel test can count the KILL QUERY sent
    // for the waiting session.
    std::unique_ptr<ServerQueryLog> m_log;
    // Saved once per run. cancelWhileTheServerIsPaused lowers the timeout to 1 and cleanup
    // restores this value after each row.
    unsigned int m_connectTimeout = 0;
    // Of one row.
    std::unique_ptr<ScratchDatabase> m_db;
    // The session the job windows run their statements through.
    std::unique_ptr<DatabaseBridge> m_user;
    // Holds the table lock or the global read lock.
    std::unique_ptr<DatabaseBridge> m_locker;
    // Connected without a database name; it only polls the process list.
    std::unique_ptr<DatabaseBridge> m_observer;
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Parent of every job window. Resetting it in cleanup deletes, as Qt children, the windows
    // still open.
    std::unique_ptr<QWidget> m_owner;
    std::shared_ptr<RecordingTableHost> m_host;
    // Status messages from the table dump, copy and paste callbacks, read back by toldElsewhere.
    QStringList m_statuses;
    // Set by start's polling loop once the job's statement waits.
    Waiting m_waiting;
};

void tst_JobCancelRoads::initTestCase()
{
    // Test mode sends QStandardPaths locations to test folders apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    m_server = std::make_unique<PrivateServer>();
    QVERIFY(m_server->isValid());
    m_server->useForTests();
    m_log = std::make_unique<ServerQueryLog>();
    QVERIFY(m_log->isValid());
    m_connectTimeout = DatabaseBridge::connectTimeout();
}

void tst_JobCancelRoads::cleanupTestCase()
{
    m_log.reset();
    m_server.reset();
}

void tst_JobCancelRoads::init()
{
    // A fresh scratch database per row, with a two-row InnoDB table named big.
    m_db = std::make_unique<ScratchDatabase>(u"held"_s);
    QVERIFY(m_db->exec(u"CREATE TABLE big (id INT PRIMARY KEY, note VARCHAR(20)) ENGINE=InnoDB;"
                       "INSERT INTO big VALUES (1, 'a'), (2, 'b');"_s));
    m_user = std::make_unique<DatabaseBridge>();
    m_locker = std::make_unique<DatabaseBridge>();
    m_observer = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_user, m_db->name()));
    QVERIFY(TestDatabase::connect(*m_locker, m_db->name()));
    // m_user and m_locker open the scratch database. The observer needs only the server.
    QVERIFY(TestDatabase::connect(*m_observer));
    m_files = std::make_unique<QTemporaryDir>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_owner = std::make_unique<QWidget>();
    m_owner->resize(800, 500);
    // Shown so that the windows parented to it can be shown and exposed for screenshots.
    m_owner->show();
    m_statuses.clear();
    m_waiting = {};
}

// The server answers again and the lock goes before the windows close, whatever the row's end.
void tst_JobCancelRoads::cleanup()
{
    // The server must run again before the UNLOCK and the teardown below, which talk to it.
    m_server->thaw();
    DatabaseBridge::setConnectTimeout(m_connectTimeout);
    // UNLOCK TABLES releases either kind of lock that lock takes.
    if (m_locker)
        m_locker->executeScriptSync(u"UNLOCK TABLES"_s, false);
    // The owner and its windows go before the bridges they were given.
    m_owner.reset();
    m_host.reset();
    m_prompts.reset();
    m_observer.reset();
    m_locker.reset();
    m_user.reset();
    m_db.reset();
}

void tst_JobCancelRoads::jobWindows()
{
    QTest::addColumn<Job>("job");
    // What the window or its owner says of the job's end once the server answers again, and
    // whether the window stays then (the others go with their job).
    QTest::addColumn<QString>("cancelledSays");
    QTest::addColumn<bool>("stays");
    QTest::newRow("backup") << Job::Backup << u"[INFO] Backup cancelled: no file was written."_s
                            << true;
    QTest::newRow("restore") << Job::Restore << u"[INFO] Restore cancelled (0 statements OK)"_s
                             << true;
    QTest::newRow("dump") << Job::Dump << u"[DMP] Cancelled: the file was not written."_s << true;
    QTest::newRow("script_file") << Job::ScriptFile << u"[SQL] Execution cancelled."_s << true;
    QTest::newRow("export") << Job::Export << u"Export cancelled: no file was written."_s << true;
    QTest::newRow("import") << Job::Import << u"Import cancelled and rolled back."_s << true;
    QTest::newRow("duplicate") << Job::Duplicate << u"Duplicate cancelled: 0 of 1 tables copied."_s
                               << false;
    QTest::newRow("table_dump") << Job::TableDump << u"Dump cancelled: big.sql was not written."_s
                                << false;
    QTest::newRow("copy") << Job::Copy << u"Copy cancelled."_s << false;
    // A paste reports through a critical prompt, so toldElsewhere's prompt log carries this text
    // as kind|title|text.
    QTest::newRow("paste") << Job::Paste << u"critical|Paste Error|Operation cancelled."_s << false;
}

Started tst_JobCancelRoads::cancelWhileTheServerIsPaused(Job job)
{
    const Started started = start(job);
    // On any failure here the reason is recorded with qFail and an empty Started is returned.
    // Callers check currentTestFailed rather than the result.
    if (!started.window || !started.job || !started.cancel) {
        QTest::qFail("the job's window did not start it", __FILE__, __LINE__);
        return {};
    }
    // Connection attempts made while the server is held still then give up after the smallest
    // timeout setting.
    DatabaseBridge::setConnectTimeout(1);
    if (!m_server->freeze()) {
        QTest::qFail("the server could not be held still", __FILE__, __LINE__);
        return {};
    }
    // The click comes after the freeze, so the stop the window sends cannot be answered until
    // thaw.
    started.cancel->click();
    const auto says = [&started] {
        return started.window && started.window->isVisible() &&
               shownTexts(started.window).contains(kStopWaits);
    };
    if (!QTest::qWaitFor(says, kWaitMs)) {
        const QString shown = started.window ? shownTexts(started.window) : u"(gone)"_s;
        QTest::qFail(
            qPrintable(u"the window does not say that the stop waits for the server: "_s + shown),
            __FILE__, __LINE__);
        return {};
    }
    // The job must still be running. Had it ended here, it ended without the server's answer.
    if (!started.job || !started.job->isRunning()) {
        QTest::qFail("the job ended while the server was held still", __FILE__, __LINE__);
        return {};
    }
    return started;
}

void tst_JobCancelRoads::cancelGoesOnUntilTheServerAnswers()
{
    QFETCH(Job, job);
    QFETCH(QString, cancelledSays);
    QFETCH(bool, stays);
    const Started started = cancelWhileTheServerIsPaused(job);
    if (QTest::currentTestFailed())
        return;
    // The spy exists before thaw, so a finish right after the server answers is not missed.
    QSignalSpy finished(started.job, &JobHandle::finished);
    QVERIFY(m_server->thaw());
    QVERIFY2(finished.wait(kWaitMs),
             "the job did not end once the server answered again: only a hang breaks this");
    // The first argument of the first finished emission carries the JobOutcome.
    QVERIFY(finished.first().first().value<JobOutcome>().isCancelled());
    // The stop must have reached the server as KILL QUERY aimed at the waiting session's ID.
    QVERIFY(m_log->timesSent(u"KILL QUERY %1"_s.arg(m_waiting.session)) > 0);
    QVERIFY(TestDatabase::waitUntilSessionEnded(*m_observer, m_waiting.session));
    // A window may change visibility only after finished, so this compare retries. Windows with
    // stays false must end hidden or deleted.
    QTRY_COMPARE_WITH_TIMEOUT(started.window && started.window->isVisible(), stays, kWaitMs);
    const QString told =
        (started.window ? shownTexts(started.window) : QString()) + u'\n' + toldElsewhere();
    QVERIFY2(told.contains(cancelledSays), qPrintable(told));
    // Cancel alone must not have asked the Stop Job question.
    QCOMPARE(m_prompts->entries(u"warningQuestion"_s).filter(u"Stop Job|"_s), QStringList());
}

void tst_JobCancelRoads::closingEndsAJobTheServerHolds()
{
    QFETCH(Job, job);
    const Started started = cancelWhileTheServerIsPaused(job);
    if (QTest::currentTestFailed())
        return;
    // The row's tag makes each screenshot name distinct.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    shoot(started.window, u"job-stop-waits-"_s + tag);
    const QString title = started.job->title();
    QSignalSpy finished(started.job, &JobHandle::finished);
    // Closing asks the Stop Job question, and the scripted Yes accepts ending the job.
    m_prompts->questionAnswers = {QMessageBox::Yes};
    performStopGesture(StopGesture::CloseControl, started.window, started.cancel);
    // Delivers events posted by the close, so the question is logged before the entries are read.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_prompts->entries(u"warningQuestion"_s).filter(u"Stop Job|"_s),
             QStringList{abandonQuestionEntry(title, true)});
    QVERIFY2(finished.wait(kWaitMs),
             "closing the window did not end the job: only a hang breaks this");
    QVERIFY(finished.first().first().value<JobOutcome>().isCancelled());
    QTRY_VERIFY_WITH_TIMEOUT(!started.window || !started.window->isVisible(), kWaitMs);
    // Warning entries containing the title followed by a bar. Exactly one is expected, as
    // title|text.
    const QStringList notices = m_prompts->entries(u"warning"_s).filter(title + u'|');
    QCOMPARE(notices.size(), 1);
    // For a title T, the notice must begin "T|T was cancelled by closing its connection. …"
    // followed by a blank line before the statement.
    const QString named =
        u"%1|%1 was cancelled by closing its connection. The server may still finish on its "
        "own what it was running:\n\n"_s.arg(title);
    QVERIFY2(notices.first().startsWith(named), qPrintable(notices.first()));
    QVERIFY2(notices.first().contains(m_waiting.statement.simplified().left(60)),
             qPrintable(notices.first() + u"\nwaiting: "_s + m_waiting.statement));

    // The question and the notice, as their boxes show them.
    const QStringList asked = abandonQuestionEntry(title, true).split(u'|');
    // The boxes are built from the logged entries, split at the bars into title and text, so they
    // can be shown and shot.
    QMessageBox question(QMessageBox::Warning, asked.first(), asked.last(),
                         QMessageBox::Yes | QMessageBox::No, m_owner.get());
    question.setDefaultButton(QMessageBox::No);
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    shoot(&question, u"job-stop-question-"_s + tag);
    QMessageBox notice(QMessageBox::Warning, title, notices.first().section(u'|', 1),
                       QMessageBox::Ok, m_owner.get());
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    shoot(&notice, u"job-stop-ended-"_s + tag);
}

Started tst_JobCancelRoads::start(Job job)
{
    const QString database = m_db->name();
    QWidget *owner = m_owner.get();
    QPointer<QWidget> window;
    switch (job) {
    case Job::Backup:
    case Job::Restore: {
        auto *dialog = new BackupDialog(database, u"local"_s, m_user.get(), owner);
        dialog->show();
        window = dialog;
        if (job == Job::Backup) {
            if (!lock(job))
                return {};
            button(dialog, u"New Backup"_s)->click();
            break;
        }
        // A backup file dated a day back, holding one INSERT into big. updateBackupList then lists
        // it, and row 0 is selected for Restore.
        const QString path =
            BackupFolder(database).newBackupPath(QDateTime::currentDateTime().addDays(-1));
        if (!writeFile(path, "INSERT INTO big VALUES (100, 'restored');\n"))
            return {};
        dialog->updateBackupList();
        dialog->findChild<QListWidget *>()->setCurrentRow(0);
        // The Restore confirmation gets the scripted Yes.
        m_prompts->questionAnswers = {QMessageBox::Yes};
        if (!lock(job))
            return {};
        button(dialog, u"Restore"_s)->click();
        break;
    }
    case Job::Dump: {
        auto *dialog = new DumpSqlDialog(database, QString(), m_user.get(), owner);
        dialog->show();
        window = dialog;
        // In every case the lock is taken after the window and its inputs are ready and just
        // before the job starts, so the job's first statement on the table waits.
        if (!lock(job))
            return {};
        dialog->startDump(m_files->filePath(u"dump.sql"_s));
        break;
    }
    case Job::ScriptFile: {
        const QString path = m_files->filePath(u"script.sql"_s);
        if (!writeFile(path, "INSERT INTO big VALUES (100, 'run');\n"))
            return {};
        auto *dialog = new ExecuteSqlDialog(database, m_user.get(), owner);
        dialog->show();
        window = dialog;
        if (!lock(job))
            return {};
        dialog->startExecution(path);
        break;
    }
    case Job::Export: {
        // Points the saved export folder at the temporary folder.
        QSettings(u"Vadrel"_s, u"Vadrel"_s).setValue(u"lastExportFolder"_s, m_files->path());
        auto *dialog = new ExportDialog(database, u"big"_s, m_user.get(), owner);
        dialog->show();
        window = dialog;
        if (!exportReadyToStart(*dialog) || !lock(job))
            return {};
        button(dialog, u"Start  "_s)->click();
        break;
    }
    case Job::Import: {
        const QString source = m_files->filePath(u"rows.json"_s);
        if (!writeFile(source, R"([{"id": 7, "note": "x"}])"))
            return {};
        auto *wizard = new ImportWizard(database, u"big"_s, m_user.get(), owner);
        wizard->show();
        window = wizard;
        if (!importReadyToStart(*wizard, source) || !lock(job))
            return {};
        wizard->mainButton()->click();
        break;
    }
    case Job::Duplicate: {
        m_host = std::make_shared<RecordingTableHost>(m_user.get());
        m_host->window = owner;
        // The name given when the duplicate asks for one.
        m_prompts->textAnswers = {u"big_copy"_s};
        if (!lock(job))
            return {};
        window = TableActions(m_host, database, [] {}).duplicate({u"big"_s}, true);
        break;
    }
    case Job::TableDump: {
        // The save path given when the table dump asks for a file.
        m_prompts->fileAnswers = {m_files->filePath(u"big.sql"_s)};
        if (!lock(job))
            return {};
        auto *progress =
            TableDumpProgress::start(m_user->connectionInfo(), database, u"big"_s, owner);
        if (progress)
            connect(progress, &TableDumpProgress::statusMessage, this,
                    [this](const QString &message) { m_statuses.append(message); });
        window = progress;
        break;
    }
    case Job::Copy:
        if (!lock(job))
            return {};
        // No window is returned here; shownProgress finds it after the wait.
        TableCopy::start(owner, database, {u"big"_s}, m_user.get(),
                         [this](const QString &message) { m_statuses.append(message); });
        break;
    case Job::Paste:
        QGuiApplication::clipboard()->setText(QString::fromUtf8(pastedDocument()));
        m_prompts->textAnswers = {u"pasted"_s};
        if (!lock(job))
            return {};
        TablePaste::start(
            owner, database, [this] { return m_user.get(); }, {},
            [this](const QString &message) { m_statuses.append(message); });
        break;
    }
    // Polls until exactly one other session waits on a lock. The assignment keeps that Waiting in
    // m_waiting, and a nonzero session ID ends the wait.
    if (!QTest::qWaitFor([this] { return (m_waiting = waitingStatement(*m_observer)).session; },
                         kWaitMs)) {
        qWarning() << "the job's statement never waited for the lock";
        return {};
    }
    if (!window)
        window = shownProgress(owner);
    if (!window)
        return {};
    Started started;
    started.window = window;
    // The job is the last running JobHandle among the owner's descendants.
    for (JobHandle *each : owner->findChildren<JobHandle *>()) {
        if (each->isRunning())
            started.job = each;
    }
    // The cancel control depends on the window's kind: a progress dialog's first button, the
    // import wizard's own cancel button, else closeButton or a button labelled Cancel.
    if (auto *progress = qobject_cast<QProgressDialog *>(window.data()))
        started.cancel = progress->findChild<QPushButton *>();
    else if (auto *wizard = qobject_cast<ImportWizard *>(window.data()))
        started.cancel = wizard->cancelButton();
    else
        started.cancel = window->findChild<QPushButton *>(u"closeButton"_s)
                             ? window->findChild<QPushButton *>(u"closeButton"_s)
                             : button(window, u"Cancel"_s);
    return started;
}

// LOCK TABLES big WRITE stops other sessions' statements on big. A paste never touches big, so the
// global read lock is taken instead.
bool tst_JobCancelRoads::lock(Job job)
{
    // A paste makes a table of its own: the global read lock holds its CREATE TABLE.
    return m_locker->executeScriptSync(
        job == Job::Paste ? u"FLUSH TABLES WITH READ LOCK"_s : u"LOCK TABLES big WRITE"_s, false);
}

bool tst_JobCancelRoads::exportReadyToStart(ExportDialog &dialog)
{
    auto *pages = dialog.findChild<QStackedWidget *>();
    QPushButton *next = button(&dialog, u"Next  "_s);
    // Waits until the dialog's list shows two entries before paging on.
    if (!QTest::qWaitFor([&] { return dialog.findChild<QListWidget *>()->count() == 2; }, kWaitMs))
        return false;
    // Clicks Next page by page up to index 4, each time waiting for the page to advance and Next
    // to be enabled again. Any step that stalls returns false.
    while (pages->currentIndex() < 4) {
        const int from = pages->currentIndex();
        next->click();
        if (!QTest::qWaitFor([&] { return pages->currentIndex() == from + 1 && next->isEnabled(); },
                             kWaitMs))
            return false;
    }
    // Ready once the Start button on the last page is not hidden.
    return !button(&dialog, u"Start  "_s)->isHidden();
}

bool tst_JobCancelRoads::importReadyToStart(ImportWizard &wizard, const QString &source)
{
    // Chooses JSON and the source before stepping from page 0 to 3 with the main button, which
    // start then clicks once more to begin the import.
    wizard.formatCombo()->setCurrentIndex(int(ImportFormat::Json));
    wizard.pathField()->setText(source);
    while (wizard.pages()->currentIndex() < 3) {
        const int from = wizard.pages()->currentIndex();
        wizard.mainButton()->click();
        if (!QTest::qWaitFor([&] { return wizard.pages()->currentIndex() == from + 1; }, kWaitMs))
            return false;
    }
    return true;
}

QString tst_JobCancelRoads::toldElsewhere() const
{
    // Prompts first, then status messages, then the duplicate host's messages when a host exists.
    QStringList told = m_prompts->log + m_statuses;
    if (m_host)
        told += m_host->statusMessages;
    return told.join(u'\n');
}

void tst_JobCancelRoads::shoot(QWidget *window, const QString &name)
{
    // Processes pending events so the grab shows the latest text.
    QApplication::processEvents();
    QVERIFY(window->grab().save(screenshotFolder() + u'/' + name + u".png"_s));
}

QTEST_MAIN(tst_JobCancelRoads)
#include "tst_JobCancelRoads.moc"
