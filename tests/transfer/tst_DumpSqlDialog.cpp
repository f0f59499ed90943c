#include "DatabaseBridge.h"
#include "DatabaseDumpJob.h"
#include "DumpSqlDialog.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunnerBlockade.h"
#include "ScriptRunJob.h"
#include "ScriptedPrompts.h"
#include "SmallFilesystem.h"
#include "StopGestures.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 120000; // generous for sanitizer builds; never a measure of speed

} // namespace

// The dump window and its file, against the real server: the file restores to what was dumped.
class tst_DumpSqlDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void databaseRoundTrip();
    void layoutOfTheFile();
    void oneTableAndOneView();
    void brokenViewsAreLeftOut();
    void failedCountLeavesOnlyTheTotalOut();
    void killedConnectionLeavesTheOldFile();
    void fullDiskSaysSoAndStopsReading();
    void closingWhileRunningCancels();
    void escapeAndCloseAskBeforeStopping_data();
    void escapeAndCloseAskBeforeStopping();
    void folderThatDoesNotExist();
    void manyDumpsWaitTheirTurn();

private:
    // Runs a dump window to its end; its log.
    QStringList dump(DumpSqlDialog &dialog, const QString &path);
    static QStringList logLines(const DumpSqlDialog &dialog);
    static QByteArray readFile(const QString &path);
    QString scalar(const QString &sql) { return m_bridge.executeScalar(sql).toString(); }
    JobOutcome restore(const QString &database, const QString &path);

    DatabaseBridge m_bridge;
    QTemporaryDir m_folder;
};

void tst_DumpSqlDialog::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
}

QStringList tst_DumpSqlDialog::logLines(const DumpSqlDialog &dialog)
{
    return dialog.findChild<QTextEdit *>()->toPlainText().split(u'\n');
}

QStringList tst_DumpSqlDialog::dump(DumpSqlDialog &dialog, const QString &path)
{
    dialog.startDump(path);
    const auto *close = dialog.findChild<QPushButton *>(u"closeButton"_s);
    if (!QTest::qWaitFor([close] { return close->text() == u"Close"_s; }, kWaitMs))
        return {u"the dump did not end"_s};
    return logLines(dialog);
}

QByteArray tst_DumpSqlDialog::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

JobOutcome tst_DumpSqlDialog::restore(const QString &database, const QString &path)
{
    ScriptRunRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = database;
    request.filePath = path;
    JobContext job;
    return runSqlScript(job, request);
}

// A database with every kind of value, names with backticks and quotes, a generated and an
// invisible column, a trigger and views (one reading another) is dumped, restored into an
// empty database and also replayed by the standard client: every table is the same, and the
// views and the trigger are there and work.
void tst_DumpSqlDialog::databaseRoundTrip()
{
    ScratchDatabase source(u"dumpsrc"_s);
    QVERIFY(ValueTable::create(source, true));
    // `a_outer` reads `z_inner`, which the server lists after it.
    QVERIFY(source.exec(u"CREATE TABLE `g``'s` (a INT PRIMARY KEY, doubled INT AS (a * 2) VIRTUAL, "
                        "hidden INT INVISIBLE DEFAULT 7, bumped INT DEFAULT 0);"
                        "INSERT INTO `g``'s` (a, hidden) VALUES (1, 10), (2, 20), (3, 30);"
                        "CREATE TRIGGER `g_bump` BEFORE INSERT ON `g``'s` FOR EACH ROW "
                        "BEGIN SET NEW.bumped = NEW.bumped + 1; SET NEW.bumped = NEW.bumped + 1; "
                        "END;"
                        "CREATE VIEW `z_inner` AS SELECT a, doubled FROM `g``'s`;"
                        "CREATE VIEW `a_outer` AS SELECT a FROM `z_inner` WHERE a > 1;"_s));
    // A trigger named with its database, whose body reads only under its own sql_mode.
    QVERIFY(source.exec(u"SET SESSION sql_mode = 'ANSI_QUOTES,STRICT_ALL_TABLES';"
                        "CREATE TRIGGER %1.\"g_raise\" BEFORE UPDATE ON %1.\"g`'s\" FOR EACH ROW "
                        "SET NEW.\"bumped\" = OLD.\"bumped\" + 10;"_s.arg(source.name())));
    const QString path = m_folder.filePath(u"database.sql"_s);
    DumpSqlDialog dialog(source.name(), QString(), &m_bridge, nullptr);
    const QStringList log = dump(dialog, path);
    QCOMPARE(log.value(log.size() - 2), u"[DMP] Finished successfully."_s);
    QCOMPARE(dialog.windowTitle(), u"100% - Dump SQL File"_s);

    ScratchDatabase restored(u"dumpdst"_s);
    const JobOutcome outcome = restore(restored.name(), path);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    ScratchDatabase replayed(u"dumpcli"_s);
    QString output;
    // In a session of another time zone: TIMESTAMPs do not move.
    QVERIFY2(TestDatabase::runClient(replayed.name(),
                                     "SET time_zone = '+09:30';\n" + readFile(path), &output),
             qPrintable(output));

    for (const ScratchDatabase *copy : {&restored, &replayed}) {
        for (const QString &table : {ValueTable::name(), ValueTable::latin1Name()})
            QCOMPARE(ValueTable::compare(m_bridge, source.name(), table, copy->name(), table),
                     QString());
        QCOMPARE(ValueTable::checksum(m_bridge, copy->name(), u"g`'s"_s),
                 ValueTable::checksum(m_bridge, source.name(), u"g`'s"_s));
        QCOMPARE(scalar(u"SELECT GROUP_CONCAT(a, ':', hidden ORDER BY a) FROM %1.`g``'s`"_s.arg(
                     copy->quotedName())),
                 u"1:10,2:20,3:30"_s);
        QCOMPARE(
            scalar(u"SELECT GROUP_CONCAT(a ORDER BY a) FROM %1.a_outer"_s.arg(copy->quotedName())),
            u"2,3"_s);
        QVERIFY(copy->exec(u"INSERT INTO `g``'s` (a) VALUES (4); UPDATE `g``'s` SET a = 5 WHERE "
                           "a = 4"_s));
        QCOMPARE(scalar(u"SELECT bumped FROM %1.`g``'s` WHERE a = 5"_s.arg(copy->quotedName())),
                 u"12"_s);
        const QString mode = u"SELECT SQL_MODE FROM information_schema.TRIGGERS WHERE "
                             "TRIGGER_SCHEMA = '%1' AND TRIGGER_NAME = 'g_raise'"_s;
        QCOMPARE(scalar(mode.arg(copy->name())), scalar(mode.arg(source.name())));
    }
}

// The file's lines: the header, the preamble, a section per table with its INSERT statements of
// at most 200 rows, the blank line before each table's last statement and its triggers after
// the rows, the views after the tables, the epilogue. The window counts the rows.
void tst_DumpSqlDialog::layoutOfTheFile()
{
    ScratchDatabase db(u"layout"_s);
    QVERIFY(db.exec(u"CREATE TABLE a (id INT PRIMARY KEY); INSERT INTO a SELECT seq FROM "
                    "seq_1_to_450; CREATE TABLE b (id INT); CREATE VIEW v AS SELECT id FROM a;"
                    "CREATE TRIGGER a_t BEFORE UPDATE ON a FOR EACH ROW SET NEW.id = OLD.id;"_s));
    const QString path = m_folder.filePath(u"layout.sql"_s);
    DumpSqlDialog dialog(db.name(), QString(), &m_bridge, nullptr);
    const QStringList log = dump(dialog, path);
    QCOMPARE(log.value(1), u"[DMP] 0> Getting tables"_s);
    QCOMPARE(log.mid(2, 5),
             (QStringList{u"[DMP] Fetching table list..."_s, u"[DMP] Calculating total rows..."_s,
                          u"[DMP] Dumping table: a"_s, u"[DMP] Dumping table: b"_s,
                          u"[DMP] Dumping table: v"_s}));
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    QCOMPARE(labels.value(7)->text(), u"450"_s);  // Processed
    QCOMPARE(labels.value(9)->text(), u"0"_s);    // Errors
    QCOMPARE(labels.value(11)->text(), u"450"_s); // Transferred

    QString text = QString::fromUtf8(readFile(path));
    text.replace(QRegularExpression(u"CREATE TABLE `(\\w)` \\(.*?\\) ENGINE=[^;]*"_s,
                                    QRegularExpression::DotMatchesEverythingOption),
                 u"<create \\1>"_s);
    text.replace(QRegularExpression(u"CREATE [^\\n]*VIEW `v` AS [^\\n]*;"_s), u"<view>;"_s);
    text.replace(QRegularExpression(u"CREATE [^\\n]*TRIGGER `?a_t`? [^\\n]*;;"_s),
                 u"<trigger>;;"_s);
    text.replace(QRegularExpression(u" Date: [0-9: -]{19}"_s), u" Date: <date>"_s);
    text.replace(
        QRegularExpression(u"(@@SESSION.sql_mode;\r\n)SET SESSION sql_mode = '[A-Z_,]*';"_s),
        u"\\1<mode>;"_s);
    auto inserts = [](int from, int to) -> QString {
        QString values;
        for (int i = from; i <= to; ++i)
            values += (i > from ? u", ("_s : u"("_s) + QString::number(i) + u')';
        return u"INSERT INTO `a` (`id`) VALUES "_s + values + u";\n"_s;
    };
    const QString rule = u"-- ----------------------------\r\n"_s;
    QCOMPARE(text.left(text.indexOf(u"SET FOREIGN_KEY_CHECKS = 0;"_s)),
             u"/*\r\n Dump SQL File\r\n Host: 127.0.0.1\r\n Database: %1\r\n Date: <date>\r\n*/"
             "\r\n\r\nSET NAMES utf8mb4;\nSET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\n"_s.arg(
                 db.name()));
    const QString tables =
        rule + u"-- Table structure for a\r\n"_s + rule + u"DROP TABLE IF EXISTS `a`;\r\n"_s +
        u"<create a>;\r\n\r\n"_s + inserts(1, 200) + inserts(201, 400) + u"\r\n"_s +
        inserts(401, 450) +
        u"SET @saved_sql_mode = @@SESSION.sql_mode;\r\n<mode>;\r\nDELIMITER ;;\r\n<trigger>;;"
        "\r\nDELIMITER ;\r\nSET SESSION sql_mode = @saved_sql_mode;\r\n"_s +
        rule + u"-- Table structure for b\r\n"_s + rule +
        u"DROP TABLE IF EXISTS `b`;\r\n<create b>;\r\n\r\n\r\n"_s + rule +
        u"-- View structure for v\r\n"_s + rule + u"DROP VIEW IF EXISTS `v`;\r\n<view>;\r\n\r\n"_s;
    QVERIFY2(text.contains(tables), qPrintable(text.mid(text.indexOf(u"(450)"_s))));
    // The file's session takes the TIMESTAMPs in UTC, as they were read, and gets its zone back.
    QVERIFY(text.contains(u"SET FOREIGN_KEY_CHECKS = 0;\n\nSET @saved_time_zone = "
                          "@@SESSION.time_zone;\nSET SESSION time_zone = '+00:00';\n\n"_s +
                          rule + u"-- Table structure for a\r\n"_s));
    QVERIFY(text.endsWith(tables +
                          u"SET SESSION time_zone = @saved_time_zone;\n\nSET FOREIGN_KEY_CHECKS = "
                          "1;\nSET SESSION sql_mode = @@GLOBAL.sql_mode;\n"_s));
}

// A dump of one table holds that table; a view asked for alone is written as a view.
void tst_DumpSqlDialog::oneTableAndOneView()
{
    ScratchDatabase db(u"one"_s);
    QVERIFY(db.exec(u"CREATE TABLE a (id INT); INSERT INTO a VALUES (1), (2);"
                    "CREATE TABLE other (id INT); CREATE VIEW v AS SELECT id FROM a;"_s));
    const QString tablePath = m_folder.filePath(u"a.sql"_s);
    DumpSqlDialog table(db.name(), u"a"_s, &m_bridge, nullptr);
    const QStringList log = dump(table, tablePath);
    QVERIFY(!log.contains(u"[DMP] Calculating total rows..."_s));
    QVERIFY(!log.contains(u"[DMP] Fetching table list..."_s));
    const QByteArray tableText = readFile(tablePath);
    QVERIFY(tableText.contains("INSERT INTO `a` (`id`) VALUES (1), (2);"));
    QVERIFY(!tableText.contains("other"));

    const QString viewPath = m_folder.filePath(u"v.sql"_s);
    DumpSqlDialog view(db.name(), u"v"_s, &m_bridge, nullptr);
    dump(view, viewPath);
    const QByteArray viewText = readFile(viewPath);
    QVERIFY(viewText.contains("DROP VIEW IF EXISTS `v`;"));
    QVERIFY(!viewText.contains("DROP TABLE"));
    QVERIFY(!viewText.contains("INSERT"));
}

// A view that reads a dropped table: the server reports it broken, and running the file would
// drop the database's own view, stop at making it again and never make the views after it. The
// dump leaves it out, and the view that reads it, says so with the server's words instead of
// success, and writes the rest: Execute SQL File and the standard client run the file to its
// end, in an empty database and in the one dumped, which keeps those views.
void tst_DumpSqlDialog::brokenViewsAreLeftOut()
{
    ScratchDatabase db(u"bvdump"_s);
    QVERIFY(db.exec(u"CREATE TABLE t (a INT); INSERT INTO t VALUES (1), (2);"
                    "CREATE TABLE t2 (x INT); CREATE VIEW v AS SELECT x FROM t2;"
                    "CREATE VIEW w AS SELECT x FROM v; CREATE VIEW z_after AS SELECT a FROM t;"
                    "DROP TABLE t2;"_s));
    const QString path = m_folder.filePath(u"bvdump.sql"_s);
    DumpSqlDialog dialog(db.name(), QString(), &m_bridge, nullptr);
    const QStringList log = dump(dialog, path);
    const QString broken = u"View '%1.%2' references invalid table(s) or column(s) or "
                           "function(s) or definer/invoker of view lack rights to use them"_s;
    QCOMPARE(log.mid(log.size() - 5),
             QStringList({u"[DMP] Dump incomplete: the server reports 2 views broken, and the "
                          "dump leaves them out (running the file would stop at them):"_s,
                          u"`v`: "_s + broken.arg(db.name(), u"v"_s),
                          u"`w`: "_s + broken.arg(db.name(), u"w"_s),
                          u"Running the file leaves those views as the database it runs in has "
                          "them."_s,
                          QString(50, u'-')}));
    QCOMPARE(dialog.findChildren<QLabel *>().value(9)->text(), u"2"_s); // Errors
    QCOMPARE(dialog.windowTitle(), u"100% - Dump SQL File"_s);

    const QByteArray text = readFile(path);
    QVERIFY(!text.contains("DROP VIEW IF EXISTS `v`"));
    QVERIFY(!text.contains("DROP VIEW IF EXISTS `w`"));
    QVERIFY(text.contains("DROP VIEW IF EXISTS `z_after`;\r\nCREATE "));
    QVERIFY(text.contains(u"\r\n-- View `w` left out: the server reports it broken: %1\r\n"_s
                              .arg(broken.arg(db.name(), u"w"_s))
                              .toUtf8()));
    ScratchDatabase executed(u"bvrun"_s);
    const JobOutcome outcome = restore(executed.name(), path);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    ScratchDatabase replayed(u"bvcli"_s);
    for (const ScratchDatabase *target : {&replayed, &db}) {
        QString output;
        QVERIFY2(TestDatabase::runClient(target->name(), text, &output), qPrintable(output));
    }
    for (const ScratchDatabase *target : {&executed, &replayed, &db}) {
        QCOMPARE(scalar(u"SELECT GROUP_CONCAT(a ORDER BY a) FROM %1.z_after"_s.arg(
                     target->quotedName())),
                 u"1,2"_s);
    }
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM "
                    "information_schema.VIEWS WHERE TABLE_SCHEMA = '%1'"_s.arg(db.name())),
             u"v,w,z_after"_s);
}

// A view whose table is gone cannot be counted: the log says why, and the view asked for alone
// is left out as broken.
void tst_DumpSqlDialog::failedCountLeavesOnlyTheTotalOut()
{
    ScratchDatabase db(u"uncounted"_s);
    QVERIFY(db.exec(u"CREATE TABLE base (id INT); CREATE VIEW broken AS SELECT id FROM base;"
                    "DROP TABLE base;"_s));
    const QString path = m_folder.filePath(u"broken.sql"_s);
    DumpSqlDialog dialog(db.name(), u"broken"_s, &m_bridge, nullptr);
    const QStringList log = dump(dialog, path);
    const QStringList counted = log.filter(u"[DMP] Could not count the rows: "_s);
    QCOMPARE(counted.size(), 1);
    QVERIFY2(counted.first().contains(u"references invalid table"_s), qPrintable(counted.first()));
    QVERIFY(log.contains(u"[DMP] Dump incomplete: the server reports a view broken, and the dump "
                         "leaves it out (running the file would stop at it):"_s));
    QCOMPARE(log.value(log.size() - 2),
             u"Running the file leaves that view as the database it runs in has it."_s);
    QVERIFY(!readFile(path).contains("DROP VIEW"));
}

// The job's connection killed while it reads a table: the dump fails, says so, and the file of
// that name from before is left as it was, with nothing beside it.
void tst_DumpSqlDialog::killedConnectionLeavesTheOldFile()
{
    ScratchDatabase db(u"killed"_s);
    QVERIFY(db.exec(u"CREATE TABLE first_table (id INT); INSERT INTO first_table VALUES (1);"
                    "CREATE TABLE killed_marker (id INT);"_s));
    QTemporaryDir folder;
    const QString path = folder.filePath(u"killed.sql"_s);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("the old dump") == 12);
    old.close();
    // The dump's SELECT of the locked table waits, so that its session can be killed there.
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, db.name()));
    QVERIFY(locker.executeScriptSync(u"LOCK TABLES killed_marker WRITE"_s, false));
    DumpSqlDialog dialog(db.name(), QString(), &m_bridge, nullptr);
    dialog.startDump(path);
    // The SELECT that the lock holds, not the SHOW CREATE TABLE before it, which the server
    // answers at once: a wait that saw that one could find it gone when it looks again.
    const QString held = u"FROM %1.`killed_marker`"_s.arg(db.quotedName());
    qulonglong session = 0;
    QTRY_VERIFY_WITH_TIMEOUT((session = TestDatabase::sessionRunning(m_bridge, held)) != 0,
                             kWaitMs);
    QVERIFY(TestDatabase::endSession(m_bridge, session));
    const auto *close = dialog.findChild<QPushButton *>(u"closeButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(close->text(), u"Close"_s, kWaitMs);
    QVERIFY(locker.executeScriptSync(u"UNLOCK TABLES"_s, false));

    const QStringList log = logLines(dialog);
    QVERIFY2(log.value(log.size() - 3).startsWith(u"[DMP] Error: killed_marker: "_s),
             qPrintable(log.join(u'\n')));
    QCOMPARE(log.value(log.size() - 2),
             u"[DMP] Finished with 1 error(s): the file was not written."_s);
    QCOMPARE(dialog.findChildren<QLabel *>().value(9)->text(), u"1"_s);
    QVERIFY(!dialog.findChild<QPushButton *>(u"openButton"_s)->isEnabled());
    QCOMPARE(readFile(path), QByteArray("the old dump"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"killed.sql"_s});
}

// A full disk ends the dump with what the system said as soon as a write failed: it stops
// reading the table, does not go on to the next one, and leaves no file behind.
void tst_DumpSqlDialog::fullDiskSaysSoAndStopsReading()
{
    SmallFilesystem disk(512 * 1024);
    if (!disk.isValid())
        QSKIP("cannot mount a small filesystem here (needs root)");
    // About 40 MB of dump text, far more than the rows on their way to the disk at any time.
    constexpr int kRows = 40000;
    ScratchDatabase db(u"full"_s);
    QVERIFY(db.exec(u"CREATE TABLE roomy (id INT PRIMARY KEY, v TEXT);"
                    "INSERT INTO roomy SELECT seq, REPEAT('v', 1000) FROM seq_1_to_%1;"
                    "CREATE TABLE small (id INT); INSERT INTO small VALUES (1);"_s.arg(kRows)));
    JobContext job;
    const JobOutcome outcome = dumpDatabaseToFile(
        job,
        {TestDatabase::connectionInfo(), db.name(), QString(), disk.filePath(u"full.sql"_s), {}});
    QVERIFY(outcome.isFailed());
    QCOMPARE(outcome.error, u"No space left on device"_s);
    QCOMPARE(outcome.reportAs<DatabaseDumpReport>().failedObject, u"roomy"_s);
    QVERIFY2(outcome.counts.rows < kRows / 2, qPrintable(QString::number(outcome.counts.rows)));
    QCOMPARE(disk.files(), QStringList());
}

// Closing the window while it dumps asks whether to stop the dump; Yes stops it instead of
// closing, and no file is written.
void tst_DumpSqlDialog::closingWhileRunningCancels()
{
    ScriptedPrompts prompts;
    prompts.questionAnswers = {QMessageBox::Yes};
    ScratchDatabase db(u"closed"_s);
    QVERIFY(db.exec(u"CREATE TABLE closing_marker (id INT);"_s));
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, db.name()));
    QVERIFY(locker.executeScriptSync(u"LOCK TABLES closing_marker WRITE"_s, false));
    QPointer<DumpSqlDialog> dialog = new DumpSqlDialog(db.name(), QString(), &m_bridge, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    const QString path = m_folder.filePath(u"closed.sql"_s);
    dialog->startDump(path);
    // The SELECT that the lock holds (as in killedConnectionLeavesTheOldFile).
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(
                                 m_bridge, u"FROM %1.`closing_marker`"_s.arg(db.quotedName())) != 0,
                             kWaitMs);
    QVERIFY(!dialog->close());
    const auto *close = dialog->findChild<QPushButton *>(u"closeButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(close->text(), u"Close"_s, kWaitMs);
    QCOMPARE(prompts.entries(u"warningQuestion"_s),
             QStringList{stopQuestionEntry(u"Dump SQL File"_s)});
    QVERIFY(locker.executeScriptSync(u"UNLOCK TABLES"_s, false));
    QVERIFY(logLines(*dialog).contains(u"[DMP] Cancelled: the file was not written."_s));
    QVERIFY(!QFile::exists(path));
    QVERIFY(dialog->close());
    QTRY_VERIFY(dialog.isNull());
}

void tst_DumpSqlDialog::escapeAndCloseAskBeforeStopping_data()
{
    addStopGestureRows();
}

// The window's Escape and close control ask before they stop its job, its Cancel does not; the
// dump waits for a thread of the held job runner meanwhile.
void tst_DumpSqlDialog::escapeAndCloseAskBeforeStopping()
{
    QFETCH(StopGesture, gesture);
    QFETCH(bool, stops);
    JobRunnerBlockade blockade;
    DumpSqlDialog dialog(u"any"_s, QString(), &m_bridge, nullptr);
    dialog.show();
    const QString path = m_folder.filePath(u"asked.sql"_s);
    dialog.startDump(path);
    auto *cancel = dialog.findChild<QPushButton *>(u"closeButton"_s);
    checkStopGesture(gesture, stops, &dialog, dialog.findChild<JobHandle *>(), cancel);
    if (QTest::currentTestFailed())
        return;
    const QStringList log = logLines(dialog);
    QCOMPARE(log.contains(u"Cancelling..."_s), stops);
    QCOMPARE(log.contains(u"[DMP] Cancelled: the file was not written."_s), stops);
    QCOMPARE(cancel->text(), stops ? u"Close"_s : u"Cancel"_s);
    QVERIFY(!QFile::exists(path));
}

void tst_DumpSqlDialog::folderThatDoesNotExist()
{
    DumpSqlDialog dialog(u"any"_s, QString(), &m_bridge, nullptr);
    const QStringList log = dump(dialog, m_folder.filePath(u"no/such/folder/x.sql"_s));
    QVERIFY(log.contains(u"Error: Cannot open file for writing."_s));
    QCOMPARE(dialog.windowTitle(), u"0% - Dump SQL File"_s);
}

// A window per table of many: their jobs take turns on the job runner's few threads, so the
// server never sees a connection per window. A window whose dump still waits for its turn is
// cancelled at once, and says so.
void tst_DumpSqlDialog::manyDumpsWaitTheirTurn()
{
    constexpr int kTables = 24;
    ScratchDatabase db(u"many"_s);
    QString tables;
    for (int i = 0; i < kTables; ++i)
        tables += u"CREATE TABLE t%1 (id INT); "_s.arg(i);
    QVERIFY(db.exec(tables + u"CREATE TABLE turn_marker (id INT);"_s));
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, db.name()));
    QVERIFY(locker.executeScriptSync(u"LOCK TABLES turn_marker WRITE"_s, false));
    std::vector<std::unique_ptr<DumpSqlDialog>> dialogs;
    for (int i = 0; i < kTables; ++i) {
        // Each dumps the held table last, and waits there.
        dialogs.push_back(
            std::make_unique<DumpSqlDialog>(db.name(), QString(), &m_bridge, nullptr));
        dialogs.back()->startDump(m_folder.filePath(u"many%1.sql"_s.arg(i)));
    }
    const QString sessions = u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = "
                             "'%1' AND ID <> %2"_s.arg(db.name())
                                 .arg(locker.serverConnectionId());
    const int threads = std::max(4, QThread::idealThreadCount());
    QTRY_COMPARE_WITH_TIMEOUT(scalar(sessions).toInt(), threads, kWaitMs);

    const std::unique_ptr<DumpSqlDialog> waiting = std::move(dialogs.back());
    dialogs.pop_back();
    waiting->show();
    auto *cancel = waiting->findChild<QPushButton *>(u"closeButton"_s);
    cancel->click();
    QTRY_COMPARE_WITH_TIMEOUT(cancel->text(), u"Close"_s, kWaitMs);
    const QStringList log = logLines(*waiting);
    QVERIFY2(log.contains(u"[DMP] Cancelled: the file was not written."_s),
             qPrintable(log.join(u'\n')));
    QVERIFY(!log.contains(u"Error: Cannot open file for writing."_s));
    QCOMPARE(scalar(sessions).toInt(), threads);

    QVERIFY(locker.executeScriptSync(u"UNLOCK TABLES"_s, false));
    for (const auto &dialog : dialogs) {
        const auto *close = dialog->findChild<QPushButton *>(u"closeButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(close->text(), u"Close"_s, kWaitMs);
        QVERIFY(scalar(sessions).toInt() <= threads);
    }
    QCOMPARE(QDir(m_folder.path()).entryList({u"many*.sql"_s}, QDir::Files).size(), kTables - 1);
    QVERIFY(!QFile::exists(m_folder.filePath(u"many%1.sql"_s.arg(kTables - 1))));
}

QTEST_MAIN(tst_DumpSqlDialog)
#include "tst_DumpSqlDialog.moc"
