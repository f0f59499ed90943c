#include "BackupDialog.h"
#include "BackupFolder.h"
#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "JobRunnerBlockade.h"
#include "ScriptedPrompts.h"
#include "StopGestures.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 120000; // generous for sanitizer builds; never a measure of speed

bool writeFile(const QString &path, const QByteArray &content, const QDateTime &modified)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    // Written out first: a write at closing would set the time again.
    return file.flush() && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QString checksum(DatabaseBridge &bridge, const QString &database, const QString &table)
{
    const QueryResult result =
        bridge.executeNativeQuerySync(u"CHECKSUM TABLE `%1`.`%2`"_s.arg(database, table));
    return result.error.isEmpty() ? result.rows.value(0).value(1).toString() : result.error;
}

QString sshFixture(const QString &name)
{
    QFile file(qEnvironmentVariable("VADREL_TEST_SSH_DIR") + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// The restore's question as its box shows it, with the database named as in the list.
QString restoreQuestion(const QString &database)
{
    return u"Warning: You are about to restore backup to database: %1.\n\nThis will overwrite "
           "all current data in %1. This action cannot be undone.\n\nAre you sure you want "
           "to proceed?"_s.arg(database);
}

// What a message box shows of `text`: rich text as it renders, other text as it is.
QString shownText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// `entry` with the text after its `fields` leading fields ("kind", "title") as the box shows it.
QString withTextShown(const QString &entry, int fields)
{
    const qsizetype textStart = entry.section(u'|', 0, fields - 1).size() + 1;
    return entry.left(textStart) + shownText(entry.mid(textStart));
}

// The prompts' log ("kind|title|text"), each text as its box shows it.
QStringList shownLog(const ScriptedPrompts &prompts)
{
    QStringList entries;
    for (const QString &entry : prompts.log)
        entries.append(withTextShown(entry, 2));
    return entries;
}

// The entries of one kind ("title|text"), each text as its box shows it.
QStringList shownEntries(const ScriptedPrompts &prompts, const QString &kind)
{
    QStringList entries;
    for (const QString &entry : prompts.entries(kind))
        entries.append(withTextShown(entry, 1));
    return entries;
}

// Prompts that show the questions as real message boxes, built as the program's own prompts
// build them (the buttons and the default button asked for, or the one the box picks), and press
// `key` in them: the button that key chose is the answer. Without a key, the scripted answer.
class KeyedPrompts final : public ScriptedPrompts
{
public:
    std::optional<Qt::Key> key;
    QMessageBox::StandardButton pressed = QMessageBox::NoButton;

    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        const QMessageBox::StandardButton scripted =
            ScriptedPrompts::question(parent, title, text, buttons, defaultButton);
        return key ? press(QMessageBox::Question, parent, title, text, buttons, defaultButton)
                   : scripted;
    }

    QMessageBox::StandardButton warningQuestion(QWidget *parent, const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) override
    {
        const QMessageBox::StandardButton scripted =
            ScriptedPrompts::warningQuestion(parent, title, text, buttons, defaultButton);
        return key ? press(QMessageBox::Warning, parent, title, text, buttons, defaultButton)
                   : scripted;
    }

private:
    QMessageBox::StandardButton press(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                      const QString &text, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton)
    {
        QMessageBox box(icon, title, text, buttons, parent);
        if (defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(defaultButton);
        box.show();
        if (!QTest::qWaitForWindowActive(&box))
            return pressed = QMessageBox::NoButton;
        QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, *key);
        pressed =
            box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::NoButton;
        return pressed;
    }
};

// `name` with `ending` added, inside the closing backtick of a name shown quoted.
QString withEnding(const QString &name, const QString &ending)
{
    if (name.endsWith(u'`'))
        return name.chopped(1) + ending + u'`';
    return name + ending;
}

// A database whose name makes the same file name as that of `sameFolder` ("a_b_..."): "a/b_...",
// so that the two share one backup folder.
ScratchDatabase::ExactName twinOf(const ScratchDatabase &sameFolder)
{
    return {u"a/b"_s + sameFolder.name().mid(3)};
}

} // namespace

// The backup manager against the real server, its prompts answered by a script.
class tst_BackupDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsTheBackupFolder();
    void backupChangeRestore();
    void backupsNameTheirServer();
    void tunnelledBackupKeepsItsServer();
    void restoreAsksWhereTheHeaderNamesAnotherPlace_data();
    void restoreAsksWhereTheHeaderNamesAnotherPlace();
    void backupOfAnotherDatabaseInTheSameFolder();
    void backupsGoByTheExactName_data();
    void backupsGoByTheExactName();
    void restoreQuestionShowsTheNameAsItIs_data();
    void restoreQuestionShowsTheNameAsItIs();
    void backupLeavesOutBrokenViews();
    void restoreStopsAtItsFirstError_data();
    void restoreStopsAtItsFirstError();
    void restoreStaysInItsDatabase();
    void restoredProgramsKeepThePlainMode();
    void backupRestoresTriggerModes();
    void killedDuringRestore();
    void restoreCancelledWhileWaitingForAThread();
    void closingDuringBackupCancels();
    void restoreBarFollowsTheStatementsRun();
    void escapeAndCloseAskBeforeStopping_data();
    void escapeAndCloseAskBeforeStopping();

private:
    QPushButton *button(const BackupDialog &dialog, const QString &text) const;
    QString status(const BackupDialog &dialog) const;
    // Waits for the box that ends an operation; its log entry.
    QString waitForOutcome(ScriptedPrompts &prompts);
    // Chooses the backup at `path` and clicks "Restore", each question answered with `answer`.
    void restoreFile(BackupDialog &dialog, ScriptedPrompts &prompts, const QString &path,
                     QMessageBox::StandardButton answer = QMessageBox::Yes);
    QString scalar(const QString &sql) { return m_bridge.executeScalar(sql).toString(); }

    DatabaseBridge m_bridge;
};

void tst_BackupDialog::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
}

QPushButton *tst_BackupDialog::button(const BackupDialog &dialog, const QString &text) const
{
    for (QPushButton *each : dialog.findChildren<QPushButton *>()) {
        if (each->text() == text)
            return each;
    }
    return nullptr;
}

QString tst_BackupDialog::status(const BackupDialog &dialog) const
{
    // The labels in layout order: the header's four, "Backup Versions:", the status, the time.
    return dialog.findChildren<QLabel *>().value(5)->text();
}

QString tst_BackupDialog::waitForOutcome(ScriptedPrompts &prompts)
{
    const auto ended = [&prompts] {
        return !prompts.entries(u"information"_s).isEmpty() ||
               !prompts.entries(u"warning"_s).isEmpty() ||
               !prompts.entries(u"critical"_s).isEmpty();
    };
    if (!QTest::qWaitFor(ended, kWaitMs))
        return u"no outcome"_s;
    const QString outcome = prompts.log.last();
    prompts.log.clear();
    return outcome;
}

void tst_BackupDialog::restoreFile(BackupDialog &dialog, ScriptedPrompts &prompts,
                                   const QString &path, QMessageBox::StandardButton answer)
{
    dialog.updateBackupList();
    auto *list = dialog.findChild<QListWidget *>();
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole).toString() == path)
            list->setCurrentRow(row);
    }
    prompts.questionAnswers = {answer};
    button(dialog, u"Restore"_s)->click();
}

// The folder's backups newest first, with their labels, dates and sizes; files of other
// databases left out; a name that would leave the folder kept inside it.
void tst_BackupDialog::listsTheBackupFolder()
{
    const BackupFolder folder(u"my_db"_s);
    const QString path = folder.path();
    QVERIFY(path.endsWith(u"/backups/my_db"_s));
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(writeFile(path + u"/my_db_2024-03-05_140709.sql"_s, QByteArray(300, 'x'),
                      now.addSecs(-30)));
    QVERIFY(writeFile(path + u"/backup_2023-01-01_000000.sql"_s, QByteArray(3 << 20, 'x'),
                      now.addSecs(-60)));
    QVERIFY(writeFile(path + u"/my_dbx_2024-03-05_140709.sql"_s, "x", now));
    QVERIFY(writeFile(path + u"/my_db_2024-03-06_090000-2.sql"_s, "x", now.addSecs(-10)));
    QCOMPARE(folder.entries().size(), 3);
    // Files made before backups named their server say so.
    QCOMPARE(folder.entries().value(0).text,
             u"my_db 2024-03-06 09:00:00-2 (0.00 MB) - server not recorded"_s);
    QCOMPARE(folder.entries().value(1).text,
             u"my_db 2024-03-05 14:07:09 (0.00 MB) - server not recorded"_s);
    QCOMPARE(folder.entries().value(2).text,
             u"backup 2023-01-01 00:00:00 (3.00 MB) - server not recorded"_s);

    // A second backup in the same second gets a name of its own.
    const QDateTime taken(QDate(2024, 3, 5), QTime(14, 7, 9));
    QCOMPARE(folder.newBackupPath(taken), path + u"/my_db_2024-03-05_140709-2.sql"_s);

    BackupDialog dialog(u"my_db"_s, u"local"_s, &m_bridge, nullptr);
    QCOMPARE(dialog.windowTitle(), u"Database Backup - my_db"_s);
    QCOMPARE(dialog.findChild<QListWidget *>()->count(), 3);
    QVERIFY(button(dialog, u"Restore"_s)->isEnabled());

    const BackupFolder empty(u"../../escape"_s);
    QVERIFY(empty.path().endsWith(u"/backups/___.._escape"_s));
    BackupDialog none(u"../../escape"_s, u"local"_s, &m_bridge, nullptr);
    QVERIFY(!button(none, u"Restore"_s)->isEnabled());
    QVERIFY(!button(none, u"Delete"_s)->isEnabled());
}

// Backup, change the data and the schema, restore: everything is back as it was.
void tst_BackupDialog::backupChangeRestore()
{
    ScratchDatabase reference(u"reference"_s);
    ScratchDatabase live(u"live"_s);
    QVERIFY(ValueTable::create(reference));
    QVERIFY(ValueTable::create(live));
    QVERIFY(live.exec(u"CREATE TABLE t (a INT, b INT DEFAULT 0);"
                      "CREATE TRIGGER t_b BEFORE INSERT ON t FOR EACH ROW SET NEW.b = NEW.a + 1;"
                      "CREATE VIEW v AS SELECT a FROM t;"_s));
    ScriptedPrompts prompts;
    BackupDialog dialog(live.name(), u"local"_s, &m_bridge, nullptr);
    dialog.show();
    button(dialog, u"New Backup"_s)->click();
    QCOMPARE(waitForOutcome(prompts), u"information|Success|Backup completed successfully."_s);
    // A finished backup shows a full bar, whatever the row estimate it started from.
    QCOMPARE(dialog.findChild<QProgressBar *>()->value(), 100);
    QCOMPARE(status(dialog), u"Completed"_s);
    auto *list = dialog.findChild<QListWidget *>();
    QCOMPARE(list->count(), 1);
    const QString backup = list->item(0)->data(Qt::UserRole).toString();
    QVERIFY(backup.contains(u"/backups/%1/%1_"_s.arg(live.name())));

    QVERIFY(live.exec(u"DELETE FROM `%1` WHERE id > 100; DROP VIEW v; DROP TRIGGER t_b;"
                      "DROP TABLE t;"_s.arg(ValueTable::name().replace(u'`', u"``"_s))));
    restoreFile(dialog, prompts, backup);
    QCOMPARE(shownEntries(prompts, u"question"_s).value(0),
             u"Restore Backup|"_s + restoreQuestion(live.name()));
    const QString outcome = waitForOutcome(prompts);
    QVERIFY2(outcome.startsWith(u"information|Success|Restore finished ("_s), qPrintable(outcome));
    QVERIFY(outcome.endsWith(u" statements OK) in database '%1'."_s.arg(live.name())));
    for (const QString &table : {ValueTable::name(), ValueTable::latin1Name()})
        QCOMPARE(ValueTable::compare(m_bridge, reference.name(), table, live.name(), table),
                 QString());
    QVERIFY(live.exec(u"INSERT INTO t (a) VALUES (4)"_s));
    QCOMPARE(scalar(u"SELECT b FROM %1.v JOIN %1.t USING (a)"_s.arg(live.quotedName())), u"5"_s);
}

// Two servers that both hold a database of one name share its backup folder. A backup names the
// server it was made from, in the list and, when that is not the connection's own, in the
// restore's question: No leaves the data as it was, Yes restores. A backup of the connection's
// own server is restored after the usual question alone; a file that names no server is asked
// about too.
void tst_BackupDialog::backupsNameTheirServer()
{
    ConnectionInfo zoned = TestDatabase::zonedServer();
    if (zoned.port <= 0)
        QSKIP("the second test server is not running (run through ctest)");
    // A line break in the profile's name stays out of the header's comment line.
    zoned.displayName = u"zoned\nserver"_s;
    DatabaseBridge other;
    QVERIFY(other.connectSync(zoned).ok());
    ScratchDatabase shop(u"shop"_s);
    QVERIFY(other.executeScriptSync(
        u"CREATE DATABASE %1; CREATE TABLE %1.clients (id INT PRIMARY KEY, name VARCHAR(20));"
        "INSERT INTO %1.clients VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cy');"
        "CREATE TABLE %1.notes (n INT);"_s.arg(shop.quotedName()),
        false));
    auto dropOther = qScopeGuard(
        [&] { other.executeScriptSync(u"DROP DATABASE %1"_s.arg(shop.quotedName()), false); });
    QVERIFY(shop.exec(u"CREATE TABLE clients (id INT PRIMARY KEY, name VARCHAR(20));"
                      "INSERT INTO clients VALUES (1, 'Strict-Ann'), (2, 'Bob');"_s));
    const QString zonedServer = u"zoned server (127.0.0.1:%1)"_s.arg(zoned.port);
    const QString thisServer =
        u"test server (127.0.0.1:%1)"_s.arg(TestDatabase::connectionInfo().port);
    const QString question = u"Restore Backup|"_s + restoreQuestion(shop.name());

    ScriptedPrompts prompts;
    QString fromZoned;
    {
        BackupDialog there(shop.name(), u"zoned server"_s, &other, nullptr);
        button(there, u"New Backup"_s)->click();
        QCOMPARE(waitForOutcome(prompts), u"information|Success|Backup completed successfully."_s);
        fromZoned = there.findChild<QListWidget *>()->item(0)->data(Qt::UserRole).toString();
    }
    QFile file(fromZoned);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readLine(), "-- Vadrel Backup\n");
    QCOMPARE(QString::fromUtf8(file.readLine()), u"-- Server: %1\n"_s.arg(zonedServer));
    file.close();

    BackupDialog here(shop.name(), u"test server"_s, &m_bridge, nullptr);
    auto *list = here.findChild<QListWidget *>();
    QCOMPARE(list->count(), 1);
    QVERIFY2(list->item(0)->text().endsWith(u" - from "_s + zonedServer),
             qPrintable(list->item(0)->text()));
    const QString before = checksum(m_bridge, shop.name(), u"clients"_s);
    const QString otherServerQuestion =
        u"Restore Backup|This backup names another server than this connection.\n\nBackup made "
        "from: %1\nRestore into: %2\n\n"_s.arg(zonedServer, thisServer) +
        restoreQuestion(shop.name());
    list->setCurrentRow(0);
    prompts.questionAnswers = {QMessageBox::No};
    button(here, u"Restore"_s)->click();
    QCOMPARE(shownLog(prompts), QStringList{u"warningQuestion|"_s + otherServerQuestion});
    QCOMPARE(status(here), u"Ready"_s);
    QCOMPARE(checksum(m_bridge, shop.name(), u"clients"_s), before);
    prompts.log.clear();

    restoreFile(here, prompts, fromZoned);
    QCOMPARE(shownEntries(prompts, u"warningQuestion"_s), QStringList{otherServerQuestion});
    QString outcome = waitForOutcome(prompts);
    QVERIFY2(outcome.startsWith(u"information|Success|Restore finished ("_s), qPrintable(outcome));
    const QString restored = checksum(other, shop.name(), u"clients"_s);
    QCOMPARE(checksum(m_bridge, shop.name(), u"clients"_s), restored);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.notes"_s.arg(shop.quotedName())), u"0"_s);

    // This server's own backup: the usual question alone.
    button(here, u"New Backup"_s)->click();
    QCOMPARE(waitForOutcome(prompts), u"information|Success|Backup completed successfully."_s);
    QCOMPARE(list->count(), 2);
    QVERIFY2(list->item(0)->text().endsWith(u" - from "_s + thisServer),
             qPrintable(list->item(0)->text()));
    const QString ownBackup = list->item(0)->data(Qt::UserRole).toString();
    QVERIFY(shop.exec(u"UPDATE clients SET name = 'changed'"_s));
    restoreFile(here, prompts, ownBackup);
    QCOMPARE(shownLog(prompts), QStringList{u"question|"_s + question});
    outcome = waitForOutcome(prompts);
    QVERIFY2(outcome.startsWith(u"information|Success|Restore finished ("_s), qPrintable(outcome));
    QCOMPARE(checksum(m_bridge, shop.name(), u"clients"_s), restored);

    // A file from before backups named their server is listed and asked about.
    const QString older = BackupFolder(shop.name()).path() + u"/backup_2024-01-01_000000.sql"_s;
    QVERIFY(
        writeFile(older,
                  "-- Vadrel Backup\n-- Database: " + shop.name().toUtf8() +
                      "\n-- Date: Mon Jan 1 00:00:00 2024\n\nUPDATE clients SET name = 'old';\n",
                  QDateTime::currentDateTime().addDays(-1)));
    here.updateBackupList();
    QCOMPARE(list->count(), 3);
    QVERIFY2(list->item(2)->text().endsWith(u" - server not recorded"_s),
             qPrintable(list->item(2)->text()));
    list->setCurrentRow(2);
    prompts.questionAnswers = {QMessageBox::No};
    button(here, u"Restore"_s)->click();
    QCOMPARE(shownLog(prompts), QStringList{u"warningQuestion|Restore Backup|This backup names no "
                                            "server.\n\nBackup made from: unknown server\nRestore "
                                            "into: %1\n\n"_s.arg(thisServer) +
                                            restoreQuestion(shop.name())});
    QCOMPARE(checksum(m_bridge, shop.name(), u"clients"_s), restored);

    // The mariadb client reads the other server's backup as a plain script.
    ScratchDatabase copy(u"copy"_s);
    QFile backup(fromZoned);
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QString output;
    QVERIFY2(TestDatabase::runClient(copy.name(), backup.readAll(), &output), qPrintable(output));
    QCOMPARE(checksum(m_bridge, copy.name(), u"clients"_s), restored);
}

// Through an SSH tunnel a backup names the server as the SSH host reaches it, beside the SSH
// host, never the tunnel's local port: connected again, on another local port, the profile
// restores its backup after the usual question alone. Reached without the tunnel the address
// differs, and the question names both.
void tst_BackupDialog::tunnelledBackupKeepsItsServer()
{
    const int sshPort = sshFixture(u"port"_s).toInt();
    if (sshPort <= 0)
        QSKIP("the test sshd is not running (run through ctest)");
    ScratchDatabase db(u"tunnelled"_s);
    QVERIFY(db.exec(u"CREATE TABLE t (a INT); INSERT INTO t VALUES (1), (2);"_s));
    ConnectionInfo profile = TestDatabase::connectionInfo();
    profile.displayName = u"through ssh"_s;
    profile.useSsh = true;
    profile.sshHost = u"127.0.0.1"_s;
    profile.sshPort = sshPort;
    profile.sshUser = sshFixture(u"user"_s);
    profile.sshAuthMethod = u"Password"_s;
    profile.sshPassword = sshFixture(u"password"_s);
    const QString tunnelled =
        u"through ssh (127.0.0.1:%1 via SSH 127.0.0.1:%2)"_s.arg(profile.port).arg(sshPort);

    ScriptedPrompts prompts;
    QString path;
    {
        DatabaseBridge first;
        const ConnectResult connected = first.connectSync(profile);
        QVERIFY2(connected.ok(), qPrintable(connected.error));
        BackupDialog dialog(db.name(), profile.displayName, &first, nullptr);
        button(dialog, u"New Backup"_s)->click();
        QCOMPARE(waitForOutcome(prompts), u"information|Success|Backup completed successfully."_s);
        auto *list = dialog.findChild<QListWidget *>();
        QCOMPARE(list->item(0)->text().section(u" - from "_s, 1), tunnelled);
        path = list->item(0)->data(Qt::UserRole).toString();
    }
    QVERIFY(db.exec(u"DELETE FROM t"_s));
    {
        DatabaseBridge again;
        const ConnectResult connected = again.connectSync(profile);
        QVERIFY2(connected.ok(), qPrintable(connected.error));
        BackupDialog dialog(db.name(), profile.displayName, &again, nullptr);
        restoreFile(dialog, prompts, path);
        QCOMPARE(shownLog(prompts),
                 QStringList{u"question|Restore Backup|"_s + restoreQuestion(db.name())});
        const QString outcome = waitForOutcome(prompts);
        QVERIFY2(outcome.startsWith(u"information|Success|Restore finished ("_s),
                 qPrintable(outcome));
    }
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(db.quotedName())), u"2"_s);

    BackupDialog direct(db.name(), u"test server"_s, &m_bridge, nullptr);
    direct.findChild<QListWidget *>()->setCurrentRow(0);
    prompts.questionAnswers = {QMessageBox::No};
    button(direct, u"Restore"_s)->click();
    QCOMPARE(prompts.entries(u"warningQuestion"_s).size(), 1);
    QVERIFY(
        shownEntries(prompts, u"warningQuestion"_s)
            .value(0)
            .contains(u"\n\nBackup made from: %1\nRestore into: test server (127.0.0.1:%2)\n\n"_s
                          .arg(tunnelled)
                          .arg(profile.port)));
}

// The question a restore asks, by what the backup's header names (its server line, its database
// line) and where the dialog restores (its connection, its database): the usual question alone
// where the header names both as they are, else a question with a warning that says what the
// header names and where the backup was made and where it goes, as far as they differ. The
// databases "a/b" and "a_b" share one backup folder; the list names the database a backup was
// made from where it is not the dialog's. No leaves the data as it was.
void tst_BackupDialog::restoreAsksWhereTheHeaderNamesAnotherPlace_data()
{
    QTest::addColumn<QString>("server");   // "this", "other", "none" (no line), "no header"
    QTest::addColumn<QString>("database"); // the header's database line: "a_b" or "a/b"
    QTest::addColumn<QString>("dialog");   // the dialog's database: "a_b" or "a/b"
    QTest::addColumn<QString>("profile");  // the name of the dialog's connection
    QTest::addColumn<QString>("label");    // the list's label
    // Before the usual question; empty: the usual question alone. {ab} and {slash} stand for the
    // two databases, {this}, {renamed} and {other} for the servers.
    QTest::addColumn<QString>("note");

    const QString test = u"test server"_s;
    QTest::newRow("own backup") << u"this"_s << u"a_b"_s << u"a_b"_s << test << u"{ab}"_s
                                << QString();
    QTest::newRow("a/b backup in a_b's dialog")
        << u"this"_s << u"a/b"_s << u"a_b"_s << test << u"{slash}"_s
        << u"This backup names another database.\n\nBackup made from: database '{slash}'\n"
           "Restore into: database '{ab}'"_s;
    QTest::newRow("a_b backup in a/b's dialog")
        << u"this"_s << u"a_b"_s << u"a/b"_s << test << u"{ab}"_s
        << u"This backup names another database.\n\nBackup made from: database '{ab}'\n"
           "Restore into: database '{slash}'"_s;
    QTest::newRow("another server")
        << u"other"_s << u"a_b"_s << u"a_b"_s << test << u"{ab}"_s
        << u"This backup names another server than this connection.\n\nBackup made from: "
           "{other}\nRestore into: {this}"_s;
    QTest::newRow("a renamed connection to the same server")
        << u"this"_s << u"a_b"_s << u"a_b"_s << u"renamed"_s << u"{ab}"_s
        << u"This backup names another server than this connection.\n\nBackup made from: "
           "{this}\nRestore into: {renamed}"_s;
    QTest::newRow("a connection whose name holds markup signs")
        << u"this"_s << u"a_b"_s << u"a_b"_s << u"<b>renamed</b> &amp;"_s << u"{ab}"_s
        << u"This backup names another server than this connection.\n\nBackup made from: "
           "{this}\nRestore into: <b>renamed</b> &amp; (127.0.0.1:{port})"_s;
    QTest::newRow("another server and database")
        << u"other"_s << u"a/b"_s << u"a_b"_s << test << u"{slash}"_s
        << u"This backup names another server than this connection, and another "
           "database.\n\nBackup made from: database '{slash}' on {other}\nRestore into: "
           "database '{ab}' on {this}"_s;
    QTest::newRow("no server line")
        << u"none"_s << u"a_b"_s << u"a_b"_s << test << u"{ab}"_s
        << u"This backup names no server.\n\nBackup made from: unknown server\nRestore into: "
           "{this}"_s;
    QTest::newRow("no server line, another database")
        << u"none"_s << u"a/b"_s << u"a_b"_s << test << u"{slash}"_s
        << u"This backup names no server, and another database.\n\nBackup made from: database "
           "'{slash}' on unknown server\nRestore into: database '{ab}' on {this}"_s;
    QTest::newRow("no header")
        << u"no header"_s << QString() << u"a_b"_s << test << u"{ab}"_s
        << u"This backup names no server.\n\nBackup made from: unknown server\nRestore into: "
           "{this}"_s;
}

void tst_BackupDialog::restoreAsksWhereTheHeaderNamesAnotherPlace()
{
    QFETCH(QString, server);
    QFETCH(QString, database);
    QFETCH(QString, dialog);
    QFETCH(QString, profile);
    QFETCH(QString, label);
    QFETCH(QString, note);
    ScratchDatabase ab(u"a_b"_s);
    ScratchDatabase slash(twinOf(ab));
    const QString table = u"CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20));"
                          "INSERT INTO t VALUES (1, 'one'), (2, 'two');"_s;
    QVERIFY(ab.exec(table));
    QVERIFY(slash.exec(table));
    const int port = TestDatabase::connectionInfo().port;
    const auto fill = [&](QString text) {
        return text.replace(u"{ab}"_s, ab.name())
            .replace(u"{slash}"_s, slash.name())
            .replace(u"{this}"_s, u"test server (127.0.0.1:%1)"_s.arg(port))
            .replace(u"{renamed}"_s, u"renamed (127.0.0.1:%1)"_s.arg(port))
            .replace(u"{port}"_s, QString::number(port))
            .replace(u"{other}"_s, u"staging (10.0.0.5:3306)"_s);
    };
    const QString into = fill(u'{' + (dialog == u"a_b"_s ? u"ab"_s : u"slash"_s) + u'}');

    QString header;
    if (server != u"no header"_s) {
        header = u"-- Vadrel Backup\n"_s;
        if (server != u"none"_s)
            header += u"-- Server: {"_s + server + u"}\n"_s;
        header += u"-- Database: {"_s + (database == u"a_b"_s ? u"ab"_s : u"slash"_s) +
                  u"}\n-- Date: Mon Jan 1 00:00:00 2024\n\n"_s;
    }
    const QString path = BackupFolder(into).path() +
                         u"/%1_2024-01-01_000000.sql"_s.arg(ab.name()); // the same for both names
    QVERIFY(writeFile(path, (fill(header) + u"DELETE FROM t;\n"_s).toUtf8(),
                      QDateTime::currentDateTime()));

    ConnectionInfo connection = TestDatabase::connectionInfo();
    connection.displayName = profile;
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(connection).ok());
    ScriptedPrompts prompts;
    BackupDialog restore(into, profile, &bridge, nullptr);
    auto *list = restore.findChild<QListWidget *>();
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text().section(u' ', 0, 0), fill(label));
    const QString before = checksum(m_bridge, into, u"t"_s);
    restoreFile(restore, prompts, path, QMessageBox::No);
    const QString usual = u"Restore Backup|"_s + restoreQuestion(into);
    QCOMPARE(shownLog(prompts), note.isEmpty()
                                    ? QStringList{u"question|"_s + usual}
                                    : QStringList{u"warningQuestion|Restore Backup|"_s +
                                                  fill(note) + u"\n\n"_s + restoreQuestion(into)});
    QCOMPARE(status(restore), u"Ready"_s);
    QCOMPARE(checksum(m_bridge, into, u"t"_s), before);
}

// Databases "a/b" and "a_b" share one backup folder. A backup of "a/b" is listed in the Backup
// dialog of "a_b" under its own name, and restoring it there asks first, naming both databases,
// No the default: Enter, Escape and Space keep a_b's rows. Yes replaces them with those of a/b,
// as the user chose.
void tst_BackupDialog::backupOfAnotherDatabaseInTheSameFolder()
{
    ScratchDatabase ab(u"a_b"_s);
    ScratchDatabase slash(twinOf(ab));
    QVERIFY(ab.exec(u"CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20));"
                    "INSERT INTO t VALUES (1, 'a_b one'), (2, 'a_b two');"_s));
    QVERIFY(slash.exec(u"CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20));"
                       "INSERT INTO t VALUES (1, 'a/b one');"_s));
    KeyedPrompts prompts;
    QString path;
    {
        BackupDialog there(slash.name(), u"test server"_s, &m_bridge, nullptr);
        button(there, u"New Backup"_s)->click();
        QCOMPARE(waitForOutcome(prompts), u"information|Success|Backup completed successfully."_s);
        path = there.findChild<QListWidget *>()->item(0)->data(Qt::UserRole).toString();
    }
    QVERIFY(path.contains(u"/backups/%1/%1_"_s.arg(ab.name())));

    BackupDialog here(ab.name(), u"test server"_s, &m_bridge, nullptr);
    here.show();
    QVERIFY(QTest::qWaitForWindowExposed(&here));
    auto *list = here.findChild<QListWidget *>();
    QCOMPARE(list->count(), 1);
    const QString thisServer =
        u"test server (127.0.0.1:%1)"_s.arg(TestDatabase::connectionInfo().port);
    QVERIFY2(list->item(0)->text().startsWith(slash.name() + u' ') &&
                 list->item(0)->text().endsWith(u" - from "_s + thisServer),
             qPrintable(list->item(0)->text()));
    const QString asked =
        u"warningQuestion|Restore Backup|This backup names another database.\n\nBackup made "
        "from: database '%1'\nRestore into: database '%2'\n\n"_s.arg(slash.name(), ab.name()) +
        restoreQuestion(ab.name());
    const QString before = checksum(m_bridge, ab.name(), u"t"_s);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space}) {
        prompts.key = key;
        prompts.log.clear();
        restoreFile(here, prompts, path, QMessageBox::Yes);
        QCOMPARE(shownLog(prompts), QStringList{asked});
        QCOMPARE(prompts.pressed, QMessageBox::No);
        QCOMPARE(status(here), u"Ready"_s);
        QCOMPARE(checksum(m_bridge, ab.name(), u"t"_s), before);
    }

    prompts.key.reset();
    prompts.log.clear();
    restoreFile(here, prompts, path, QMessageBox::Yes);
    QCOMPARE(prompts.entries(u"warningQuestion"_s).size(), 1);
    const QString outcome = waitForOutcome(prompts);
    QVERIFY2(outcome.startsWith(u"information|Success|Restore finished ("_s), qPrintable(outcome));
    QCOMPARE(checksum(m_bridge, ab.name(), u"t"_s), checksum(m_bridge, slash.name(), u"t"_s));
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t WHERE name = 'a_b two'"_s.arg(ab.quotedName())),
             u"0"_s);
}

// Backups go by the exact name of the database they were made of, whatever databases share
// their folder: "backup_x" is no file named "backup_...", and names that differ in a control
// character or in case are told apart. The list names each backup by its database, a control
// character shown as an escape; a backup of another database is restored only after the warning
// that names both (No keeps the rows), one of the dialog's own after the usual question.
void tst_BackupDialog::backupsGoByTheExactName_data()
{
    QTest::addColumn<QString>("madeOf");    // the database backed up
    QTest::addColumn<QString>("into");      // the dialog's database
    QTest::addColumn<QString>("label");     // the list's name of the backup's database
    QTest::addColumn<QString>("shownInto"); // the dialog's database as the question names it

    QTest::newRow("backup_x") << u"backup_x"_s << u"backup_x"_s << u"backup_x"_s << u"backup_x"_s;
    QTest::newRow("tab, own") << u"a\tb"_s << u"a\tb"_s << u"`a\\tb`"_s << u"`a\\tb`"_s;
    QTest::newRow("tab into line feed") << u"a\tb"_s << u"a\nb"_s << u"`a\\tb`"_s << u"`a\\nb`"_s;
    QTest::newRow("line feed into tab") << u"a\nb"_s << u"a\tb"_s << u"`a\\nb`"_s << u"`a\\tb`"_s;
    QTest::newRow("carriage return into tab")
        << u"a\rb"_s << u"a\tb"_s << u"`a\\rb`"_s << u"`a\\tb`"_s;
    QTest::newRow("another control character into tab")
        << u"a\x01"
           "b"_s
        << u"a\tb"_s << u"`a\\x01b`"_s << u"`a\\tb`"_s;
    QTest::newRow("tab into a_b") << u"a\tb"_s << u"a_b"_s << u"`a\\tb`"_s << u"a_b"_s;
    QTest::newRow("case only") << u"A_b"_s << u"a_b"_s << u"A_b"_s << u"a_b"_s;
}

void tst_BackupDialog::backupsGoByTheExactName()
{
    QFETCH(QString, madeOf);
    QFETCH(QString, into);
    QFETCH(QString, label);
    QFETCH(QString, shownInto);
    // The same ending for both names, and one that no other row uses; a quoted name ends in
    // its backtick.
    static int round = 0;
    const QString ending = u"_%1_x%2"_s.arg(QCoreApplication::applicationPid()).arg(++round);
    const auto named = [&ending](const QString &name) {
        return withEnding(name, ending);
    };
    ScratchDatabase source(ScratchDatabase::ExactName{madeOf + ending});
    std::optional<ScratchDatabase> other;
    if (into != madeOf)
        other.emplace(ScratchDatabase::ExactName{into + ending});
    const ScratchDatabase &target = other ? *other : source;
    const QString table = u"CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20));"_s;
    QVERIFY(source.exec(table + u"INSERT INTO t VALUES (1, 'made of'), (2, 'two');"_s));
    if (other)
        QVERIFY(other->exec(table + u"INSERT INTO t VALUES (1, 'into');"_s));

    KeyedPrompts prompts;
    QString path;
    {
        BackupDialog there(source.name(), u"test server"_s, &m_bridge, nullptr);
        button(there, u"New Backup"_s)->click();
        QCOMPARE(waitForOutcome(prompts), u"information|Success|Backup completed successfully."_s);
        path = there.findChild<QListWidget *>()->item(0)->data(Qt::UserRole).toString();
    }
    const QString backedUp = checksum(m_bridge, source.name(), u"t"_s);
    QVERIFY(source.exec(u"UPDATE t SET name = 'changed'"_s));
    // Names that differ in case have folders of their own here: the backup is put into the
    // dialog's folder under a name of the dialog's, so that only its header tells whose it is.
    const QString folder = BackupFolder(target.name()).path();
    if (QFileInfo(path).absolutePath() != folder) {
        const QString moved =
            BackupFolder(target.name()).newBackupPath(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        QVERIFY(QFile::rename(path, moved));
        path = moved;
    }

    BackupDialog here(target.name(), u"test server"_s, &m_bridge, nullptr);
    here.show();
    QVERIFY(QTest::qWaitForWindowExposed(&here));
    auto *list = here.findChild<QListWidget *>();
    QCOMPARE(list->count(), 1);
    QVERIFY2(list->item(0)->text().startsWith(named(label) + u' '),
             qPrintable(list->item(0)->text()));
    const QString before = checksum(m_bridge, target.name(), u"t"_s);
    // Return alone restores no other database's backup; the dialog's own is declined.
    if (other)
        prompts.key = Qt::Key_Return;
    restoreFile(here, prompts, path, QMessageBox::No);
    prompts.key.reset();
    // The question's own words are restoreQuestionShowsTheNameAsItIs's.
    const QStringList asked = shownLog(prompts);
    QCOMPARE(asked.size(), 1);
    const QString expected =
        other ? u"warningQuestion|Restore Backup|This backup names another database.\n\nBackup "
                "made from: database '%1'\nRestore into: database '%2'\n\n"_s.arg(named(label),
                                                                                  named(shownInto))
              : u"question|Restore Backup|"_s;
    QVERIFY2(asked.first().startsWith(expected), qPrintable(asked.first()));
    if (other)
        QCOMPARE(prompts.pressed, QMessageBox::No);
    QCOMPARE(status(here), u"Ready"_s);
    QCOMPARE(checksum(m_bridge, target.name(), u"t"_s), before);

    prompts.log.clear();
    restoreFile(here, prompts, path, QMessageBox::Yes);
    const QString outcome = waitForOutcome(prompts);
    QVERIFY2(outcome.startsWith(u"information|Success|Restore finished ("_s), qPrintable(outcome));
    QCOMPARE(checksum(m_bridge, target.name(), u"t"_s), backedUp);
}

// The restore question's database stands out in bold, without markup signs, and shows as it
// is: signs that markup would read, runs of blanks, a control character as an escape.
void tst_BackupDialog::restoreQuestionShowsTheNameAsItIs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << u"a_b"_s << u"a_b"_s;
    QTest::newRow("markup signs") << u"<b>x</b> &amp;"_s << u"<b>x</b> &amp;"_s;
    QTest::newRow("two blanks") << u"a  b"_s << u"a  b"_s;
    QTest::newRow("tab") << u"a\tb"_s << u"`a\\tb`"_s;
}

void tst_BackupDialog::restoreQuestionShowsTheNameAsItIs()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    static int round = 0;
    const QString ending = u"_%1_q%2"_s.arg(QCoreApplication::applicationPid()).arg(++round);
    const auto named = [&ending](const QString &text) {
        return withEnding(text, ending);
    };
    ScratchDatabase db(ScratchDatabase::ExactName{name + ending});
    QVERIFY(db.isValid());
    ScriptedPrompts prompts;
    BackupDialog dialog(db.name(), u"test server"_s, &m_bridge, nullptr);
    button(dialog, u"New Backup"_s)->click();
    QCOMPARE(waitForOutcome(prompts), u"information|Success|Backup completed successfully."_s);
    restoreFile(dialog, prompts,
                dialog.findChild<QListWidget *>()->item(0)->data(Qt::UserRole).toString(),
                QMessageBox::No);
    const QStringList asked = prompts.entries(u"question"_s);
    QCOMPARE(asked.size(), 1);
    const QString text = asked.first().section(u'|', 1);

    // The box the program's prompts show, with the text as the label reads it.
    QMessageBox box(QMessageBox::Question, u"Restore Backup"_s, text,
                    QMessageBox::Yes | QMessageBox::No);
    auto *label = box.findChild<QLabel *>(u"qt_msgbox_label"_s);
    QVERIFY(label);
    QVERIFY(Qt::mightBeRichText(label->text()));
    QTextDocument document;
    document.setHtml(label->text());
    QCOMPARE(document.toPlainText(), restoreQuestion(named(shown)));
    for (qsizetype from = 0; (from = document.toPlainText().indexOf(named(shown), from)) >= 0;
         from += named(shown).size()) {
        for (qsizetype at = from; at < from + named(shown).size(); ++at) {
            QTextCursor cursor(&document);
            cursor.setPosition(int(at) + 1);
            QVERIFY2(cursor.charFormat().fontWeight() >= QFont::Bold,
                     qPrintable(QString::number(at)));
        }
    }
    QCOMPARE(document.toPlainText().count(named(shown)), 2);
}

// A view that reads a dropped table: the server reports it broken, and a restore would stop at
// it after dropping the database's own. The backup leaves it out, and the view that reads it,
// says so with the server's words instead of success, and writes the rest; its restore runs to
// its end and leaves those views as they are.
void tst_BackupDialog::backupLeavesOutBrokenViews()
{
    ScratchDatabase db(u"views"_s);
    QVERIFY(db.exec(u"CREATE TABLE base (x INT); CREATE TABLE t (a INT);"
                    "INSERT INTO t VALUES (1), (2), (3);"
                    "CREATE VIEW v AS SELECT x FROM base; CREATE VIEW w AS SELECT x FROM v;"
                    "CREATE VIEW fine AS SELECT a FROM t; DROP TABLE base;"_s));
    ScriptedPrompts prompts;
    BackupDialog dialog(db.name(), u"test server"_s, &m_bridge, nullptr);
    button(dialog, u"New Backup"_s)->click();
    const QString broken = u"View '%1.%2' references invalid table(s) or column(s) or "
                           "function(s) or definer/invoker of view lack rights to use them"_s;
    const QString message =
        u"Backup incomplete: the server reports 2 views broken, and the backup leaves them out "
        "(a restore would stop at them):\n`v`: %1\n`w`: %2\nA restore of this backup leaves "
        "those views as the database has them."_s.arg(broken.arg(db.name(), u"v"_s),
                                                      broken.arg(db.name(), u"w"_s));
    QCOMPARE(waitForOutcome(prompts), u"warning|Warning|"_s + message);
    QCOMPARE(status(dialog), u"Incomplete"_s);
    QVERIFY(dialog.findChild<QTextEdit *>()->toPlainText().endsWith(u"[WARN] "_s + message));
    auto *list = dialog.findChild<QListWidget *>();
    QCOMPARE(list->count(), 1);

    QFile file(list->item(0)->data(Qt::UserRole).toString());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    file.close();
    QVERIFY(written.contains(u"DROP VIEW IF EXISTS `fine`;\nCREATE "_s));
    QVERIFY(!written.contains(u"DROP VIEW IF EXISTS `v`"_s));
    QVERIFY(!written.contains(u"DROP VIEW IF EXISTS `w`"_s));
    QVERIFY(written.contains(u"\n-- View `v` left out: the server reports it broken: "_s +
                             broken.arg(db.name(), u"v"_s) + u'\n'));

    const QString rows = checksum(m_bridge, db.name(), u"t"_s);
    QVERIFY(db.exec(u"DELETE FROM t; DROP VIEW fine;"_s));
    prompts.log.clear();
    restoreFile(dialog, prompts, file.fileName());
    const QString outcome = waitForOutcome(prompts);
    QVERIFY2(outcome.startsWith(u"information|Success|Restore finished ("_s), qPrintable(outcome));
    QCOMPARE(checksum(m_bridge, db.name(), u"t"_s), rows);
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM "
                    "information_schema.VIEWS WHERE TABLE_SCHEMA = '%1'"_s.arg(db.name())),
             u"fine,v,w"_s);
}

// A failing statement ends the restore, which is rolled back; the message says what could not
// be undone, and what it cannot tell.
void tst_BackupDialog::restoreStopsAtItsFirstError_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message"); // after the database's name
    QTest::newRow("after DDL") << QByteArray("CREATE TABLE t (a INT);\nINSERT INTO t VALUES (1);\n"
                                             "INSERT INTO nowhere VALUES (1);\n"
                                             "INSERT INTO t VALUES (2);\n")
                               << u"2 statements OK, 1 error(s)) in database '%1'. The "
                                  "transaction was rolled back, but the server had committed "
                                  "what statement 1 did (DROP TABLE, CREATE TABLE, the file's "
                                  "COMMIT, ...): the database may be incomplete."_s;
    QTest::newRow("rolled back inside a call")
        << QByteArray("CREATE TABLE t (a INT);\nCREATE PROCEDURE pr() ROLLBACK;\n"
                      "INSERT INTO t VALUES (1);\nCALL pr();\nINSERT INTO nowhere VALUES (1);\n")
        << u"4 statements OK, 1 error(s)) in database '%1'. The transaction was rolled back, but "
           "the server had committed what statements 1 to 2 did (DROP TABLE, CREATE TABLE, the "
           "file's COMMIT, ...), and the restore cannot tell what statements 3 to 4 left (a "
           "transaction ended inside them, in a CALL, a chunk, or a prepared or immediate "
           "statement): the database may be incomplete."_s;
}

void tst_BackupDialog::restoreStopsAtItsFirstError()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    ScratchDatabase db(u"failing"_s);
    const QString path = BackupFolder(db.name()).path() + u"/backup_2024-01-01_000000.sql"_s;
    QVERIFY(writeFile(path, file, QDateTime::currentDateTime()));
    ScriptedPrompts prompts;
    BackupDialog dialog(db.name(), u"local"_s, &m_bridge, nullptr);
    restoreFile(dialog, prompts, path);
    const QString outcome = waitForOutcome(prompts);
    QVERIFY2(outcome.startsWith(u"critical|Error|Restore stopped at its first error ("_s +
                                message.arg(db.name()) + u"\nLast error: Query failed: "_s),
             qPrintable(outcome));
    QCOMPARE(status(dialog), u"Error"_s);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(db.quotedName())), u"0"_s);
}

// A file written for another database restores into the dialog's one: its DROP DATABASE,
// CREATE DATABASE and USE (before a line break) are left out and counted, and the other
// database keeps its table.
void tst_BackupDialog::restoreStaysInItsDatabase()
{
    ScratchDatabase db(u"restored"_s);
    ScratchDatabase other(u"other"_s);
    QVERIFY(other.exec(u"CREATE TABLE kept (a INT); INSERT INTO kept VALUES (1);"_s));
    const QString path = BackupFolder(db.name()).path() + u"/backup_2024-01-01_000000.sql"_s;
    const QString script = u"/*!40000 DROP DATABASE IF EXISTS %1*/;\n"
                           "CREATE DATABASE /*!32312 IF NOT EXISTS*/ %1;\nUSE\n%1;\n"
                           "CREATE TABLE landed (a INT);\nINSERT INTO landed VALUES (7);\n"_s;
    QVERIFY(writeFile(path, script.arg(other.quotedName()).toUtf8(), QDateTime::currentDateTime()));
    ScriptedPrompts prompts;
    BackupDialog dialog(db.name(), u"local"_s, &m_bridge, nullptr);
    restoreFile(dialog, prompts, path);
    QCOMPARE(waitForOutcome(prompts),
             u"information|Success|Restore finished (2 statements OK, skipped 2 USE/CREATE "
             "DATABASE, skipped 1 DROP DATABASE) in database '%1'."_s.arg(db.name()));
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.kept"_s.arg(other.quotedName())), u"1"_s);
    QCOMPARE(scalar(u"SELECT a FROM %1.landed"_s.arg(db.quotedName())), u"7"_s);
}

// A restore adds NO_AUTO_VALUE_ON_ZERO to its session for the rows it writes; the procedures and
// triggers a file without a mode of its own makes keep the mode of a plain session.
void tst_BackupDialog::restoredProgramsKeepThePlainMode()
{
    ScratchDatabase db(u"programs"_s);
    const QString path = BackupFolder(db.name()).path() + u"/backup_2024-01-01_000000.sql"_s;
    QVERIFY(writeFile(path,
                      "CREATE TABLE ai (id INT AUTO_INCREMENT PRIMARY KEY, v INT);\n"
                      "INSERT INTO ai VALUES (0, 0);\n"
                      "DELIMITER $$\n"
                      "CREATE PROCEDURE add_zero() BEGIN INSERT INTO ai VALUES (0, 1); END$$\n"
                      "CREATE TRIGGER ai_v BEFORE INSERT ON ai FOR EACH ROW SET NEW.v = 5$$\n"
                      "DELIMITER ;\n",
                      QDateTime::currentDateTime()));
    ScriptedPrompts prompts;
    BackupDialog dialog(db.name(), u"local"_s, &m_bridge, nullptr);
    restoreFile(dialog, prompts, path);
    const QString outcome = waitForOutcome(prompts);
    QVERIFY2(outcome.startsWith(u"information|Success|"_s), qPrintable(outcome));
    const QString plain = scalar(u"SELECT @@SESSION.sql_mode"_s);
    const QString where = u"_SCHEMA = '%1'"_s.arg(db.name());
    QCOMPARE(scalar(u"SELECT SQL_MODE FROM information_schema.ROUTINES WHERE ROUTINE"_s + where),
             plain);
    QCOMPARE(scalar(u"SELECT SQL_MODE FROM information_schema.TRIGGERS WHERE TRIGGER"_s + where),
             plain);
    // The file's own row keeps its 0; the procedure's rows get new ids.
    for (int call = 0; call < 2; ++call)
        QVERIFY(m_bridge.executeUpdateResultSync(u"CALL %1.add_zero()"_s.arg(db.quotedName()), {})
                    .ok());
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM %1.ai"_s.arg(db.quotedName())),
             u"0,1,2"_s);
}

// The program's own backup makes each trigger again under the mode it was made with, the flag
// of zeros included.
void tst_BackupDialog::backupRestoresTriggerModes()
{
    ScratchDatabase db(u"triggers"_s);
    QVERIFY(db.exec(u"CREATE TABLE t (a INT, b INT);"
                    "SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO,STRICT_ALL_TABLES';"
                    "CREATE TRIGGER t_zero BEFORE INSERT ON t FOR EACH ROW SET NEW.b = 0;"
                    "SET SESSION sql_mode = DEFAULT;"
                    "CREATE TRIGGER t_plain BEFORE UPDATE ON t FOR EACH ROW SET NEW.b = 1;"_s));
    const QString modes = u"SELECT GROUP_CONCAT(TRIGGER_NAME, ': ', SQL_MODE ORDER BY TRIGGER_NAME "
                          "SEPARATOR '; ') FROM information_schema.TRIGGERS "
                          "WHERE TRIGGER_SCHEMA = '%1'"_s.arg(db.name());
    const QString before = scalar(modes);
    QVERIFY2(before.contains(u"t_zero: NO_AUTO_VALUE_ON_ZERO,STRICT_ALL_TABLES"_s),
             qPrintable(before));
    ScriptedPrompts prompts;
    BackupDialog dialog(db.name(), u"local"_s, &m_bridge, nullptr);
    button(dialog, u"New Backup"_s)->click();
    QCOMPARE(waitForOutcome(prompts), u"information|Success|Backup completed successfully."_s);
    const QString backup =
        dialog.findChild<QListWidget *>()->item(0)->data(Qt::UserRole).toString();
    QVERIFY(db.exec(u"DROP TRIGGER t_zero; DROP TRIGGER t_plain;"_s));
    restoreFile(dialog, prompts, backup);
    const QString outcome = waitForOutcome(prompts);
    QVERIFY2(outcome.startsWith(u"information|Success|"_s), qPrintable(outcome));
    QCOMPARE(scalar(modes), before);
}

// The restore's connection killed mid-way: it fails, and no statement runs a second time.
void tst_BackupDialog::killedDuringRestore()
{
    ScratchDatabase db(u"killed"_s);
    QVERIFY(db.exec(u"CREATE TABLE counter (n INT) ENGINE=Aria TRANSACTIONAL=0;"
                    "INSERT INTO counter VALUES (0);"_s));
    const QString path = BackupFolder(db.name()).path() + u"/backup_2024-01-01_000000.sql"_s;
    QVERIFY(writeFile(path,
                      "UPDATE counter SET n = n + 1;\nSELECT SLEEP(300) AS restore_marker;\n"
                      "UPDATE counter SET n = n + 1;\n",
                      QDateTime::currentDateTime()));
    ScriptedPrompts prompts;
    BackupDialog dialog(db.name(), u"local"_s, &m_bridge, nullptr);
    restoreFile(dialog, prompts, path);
    qulonglong session = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        (session = TestDatabase::sessionRunning(m_bridge, u"restore_marker"_s)) != 0, kWaitMs);
    QVERIFY(TestDatabase::endSession(m_bridge, session));
    const QString outcome = waitForOutcome(prompts);
    QVERIFY2(outcome.startsWith(u"critical|Error|Restore stopped at its first error (1 "
                                "statements OK, 1 error(s))"_s),
             qPrintable(outcome));
    QCOMPARE(scalar(u"SELECT n FROM %1.counter"_s.arg(db.quotedName())), u"1"_s);
}

// A restore cancelled while it waits for a thread of the busy job runner says it was cancelled,
// not that the backup file could not be opened; nothing ran.
void tst_BackupDialog::restoreCancelledWhileWaitingForAThread()
{
    ScratchDatabase db(u"waiting"_s);
    QVERIFY(db.exec(u"CREATE TABLE t (a INT);"_s));
    const QString path = BackupFolder(db.name()).path() + u"/backup_2024-01-01_000000.sql"_s;
    QVERIFY(writeFile(path, "INSERT INTO t VALUES (1);\n", QDateTime::currentDateTime()));
    JobRunnerBlockade blockade;
    ScriptedPrompts prompts;
    BackupDialog dialog(db.name(), u"local"_s, &m_bridge, nullptr);
    dialog.show();
    restoreFile(dialog, prompts, path);
    button(dialog, u"Cancel"_s)->click();
    blockade.release();
    QTRY_COMPARE_WITH_TIMEOUT(status(dialog), u"Cancelled"_s, kWaitMs);

    const QString log = dialog.findChild<QTextEdit *>()->toPlainText();
    QVERIFY2(log.endsWith(u"[INFO] Restore cancelled."_s), qPrintable(log));
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(db.quotedName())), u"0"_s);
    QVERIFY(prompts.entries(u"critical"_s).isEmpty());
}

// "Close" while a backup runs stops it: the window stays, and no backup file is left.
void tst_BackupDialog::closingDuringBackupCancels()
{
    ScratchDatabase db(u"closing"_s);
    QVERIFY(db.exec(u"CREATE TABLE closing_marker (a INT);"_s));
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, db.name()));
    QVERIFY(locker.executeScriptSync(u"LOCK TABLES closing_marker WRITE"_s, false));
    ScriptedPrompts prompts;
    BackupDialog dialog(db.name(), u"local"_s, &m_bridge, nullptr);
    dialog.show();
    button(dialog, u"New Backup"_s)->click();
    // The SELECT of the rows, which the lock holds: the SHOW CREATE TABLE before it names the
    // table too, but the server answers it at once, so that a wait that saw it could find it gone
    // when it looks again.
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(
                                 m_bridge, u"FROM %1.`closing_marker`"_s.arg(db.quotedName())) != 0,
                             kWaitMs);
    QVERIFY(!button(dialog, u"Close"_s));
    button(dialog, u"Cancel"_s)->click();
    QVERIFY(dialog.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(status(dialog), u"Cancelled"_s, kWaitMs);
    QVERIFY(locker.executeScriptSync(u"UNLOCK TABLES"_s, false));
    QCOMPARE(dialog.findChild<QListWidget *>()->count(), 0);
    QCOMPARE(QDir(dialog.getBackupDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(prompts.entries(u"critical"_s).isEmpty());
}

// A restore's bar follows the statements the server has run: held by a lock at the first
// statement of its second batch, it stands near the middle of a file whose first 150
// statements fill about half of it; once the restore is committed it is full.
void tst_BackupDialog::restoreBarFollowsTheStatementsRun()
{
    ScratchDatabase db(u"progress"_s);
    QVERIFY(db.exec(u"CREATE TABLE t (a INT);"_s));
    const QString lock = u"restore_progress_"_s + db.name();
    QByteArray script;
    for (int i = 1; i <= 300; ++i) {
        if (i == 151)
            script += "SELECT GET_LOCK('" + lock.toUtf8() + "', 300) AS restore_marker;\n";
        else
            script += "INSERT INTO t VALUES (1);\n";
    }
    const QString path = BackupFolder(db.name()).path() + u"/backup_2024-01-01_000000.sql"_s;
    QVERIFY(writeFile(path, script, QDateTime::currentDateTime()));
    QCOMPARE(scalar(u"SELECT GET_LOCK('%1', 0)"_s.arg(lock)), u"1"_s);
    auto release = qScopeGuard([&] { scalar(u"SELECT RELEASE_LOCK('%1')"_s.arg(lock)); });
    ScriptedPrompts prompts;
    BackupDialog dialog(db.name(), u"local"_s, &m_bridge, nullptr);
    restoreFile(dialog, prompts, path);
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(m_bridge, u"restore_marker"_s) != 0,
                             kWaitMs);
    auto *bar = dialog.findChild<QProgressBar *>();
    QSignalSpy moved(bar, &QProgressBar::valueChanged);
    QVERIFY(bar->value() > 0 || moved.wait(kWaitMs));
    QVERIFY2(bar->value() >= 40 && bar->value() <= 60, qPrintable(QString::number(bar->value())));

    release.dismiss();
    QCOMPARE(scalar(u"SELECT RELEASE_LOCK('%1')"_s.arg(lock)), u"1"_s);
    const QString outcome = waitForOutcome(prompts);
    QVERIFY2(outcome.startsWith(u"information|Success|Restore finished ("_s), qPrintable(outcome));
    QCOMPARE(bar->value(), 100);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(db.quotedName())), u"299"_s);
}

void tst_BackupDialog::escapeAndCloseAskBeforeStopping_data()
{
    addStopGestureRows();
}

// The window's Escape and close control ask before they stop its backup, its Cancel does not;
// the backup waits for a thread of the held job runner meanwhile.
void tst_BackupDialog::escapeAndCloseAskBeforeStopping()
{
    QFETCH(StopGesture, gesture);
    QFETCH(bool, stops);
    JobRunnerBlockade blockade;
    BackupDialog dialog(u"asked"_s, u"local"_s, &m_bridge, nullptr);
    dialog.show();
    button(dialog, u"New Backup"_s)->click();
    QPushButton *cancel = button(dialog, u"Cancel"_s);
    QVERIFY(cancel);
    checkStopGesture(gesture, stops, &dialog, dialog.findChild<JobHandle *>(), cancel);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(status(dialog), stops ? u"Cancelled"_s : u"Backing up database: asked..."_s);
    QCOMPARE(cancel->text(), stops ? u"Close"_s : u"Cancel"_s);
    QCOMPARE(dialog.findChild<QListWidget *>()->count(), 0);
}

QTEST_MAIN(tst_BackupDialog)
#include "tst_BackupDialog.moc"
