#include "DatabaseBridge.h"
#include "ExecuteSqlDialog.h"
#include "JobRunner.h"
#include "JobRunnerBlockade.h"
#include "ScriptedPrompts.h"
#include "SqlTextHelpers.h"
#include "StopGestures.h"
#include "TestDatabase.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <sys/stat.h>

#include <csignal>
#include <future>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 120000; // generous for sanitizer builds; never a measure of speed

} // namespace

// The script window driven as a user would, against the real server.
class tst_ExecuteSqlDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runsAndReports();
    void failureStopsAndSaysWhatStays_data();
    void failureStopsAndSaysWhatStays();
    void brokenConnectionIsNamed();
    void unreadableFile();
    void closingWhileRunningCancels();
    void cancelledWhileWaitingForAThread();
    void destroyedWhileRunning();

private:
    QString writeScript(const QByteArray &script);
    static QStringList logLines(const ExecuteSqlDialog &dialog);
    static QString value(const ExecuteSqlDialog &dialog, int row);
    QString scalar(const QString &sql) { return m_bridge.executeScalar(sql).toString(); }

    DatabaseBridge m_bridge;
    QTemporaryDir m_folder;
    int m_scripts = 0;
};

void tst_ExecuteSqlDialog::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
}

QString tst_ExecuteSqlDialog::writeScript(const QByteArray &script)
{
    const QString path = m_folder.filePath(u"script%1.sql"_s.arg(++m_scripts));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(script) == script.size() ? path
                                                                                  : QString();
}

QStringList tst_ExecuteSqlDialog::logLines(const ExecuteSqlDialog &dialog)
{
    return dialog.findChild<QTextEdit *>()->toPlainText().split(u'\n');
}

// The value of a row of the grid: Server, Database, file, Statements, Success, Errors, Time.
QString tst_ExecuteSqlDialog::value(const ExecuteSqlDialog &dialog, int row)
{
    QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    // Captions and values alternate, in the grid's order.
    return labels.value(2 * row + 1) ? labels.value(2 * row + 1)->text() : QString();
}

void tst_ExecuteSqlDialog::runsAndReports()
{
    ScratchDatabase db(u"execute"_s);
    ExecuteSqlDialog dialog(db.name(), &m_bridge, nullptr);
    QCOMPARE(dialog.windowTitle(), u"0% - Execute SQL File"_s);
    QCOMPARE(value(dialog, 0), u"127.0.0.1"_s);
    QSignalSpy finished(&dialog, &ExecuteSqlDialog::executionFinished);
    const QString path = writeScript("CREATE TABLE t (a INT);\nINSERT INTO t VALUES (1), (2);\n"
                                     "USE somewhere_else;\nUPDATE t SET a = a + 10;\n"
                                     "DROP DATABASE IF EXISTS somewhere_else;\n");
    dialog.show();
    dialog.startExecution(path);
    QCOMPARE(dialog.findChild<QPushButton *>(u"closeButton"_s)->text(), u"Cancel"_s);
    QVERIFY(finished.wait(kWaitMs));

    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(dialog.windowTitle(), u"100% - Execute SQL File"_s);
    QCOMPARE(value(dialog, 2), path);
    QCOMPARE(value(dialog, 3), u"3"_s);
    QCOMPARE(value(dialog, 4), u"3"_s);
    QCOMPARE(value(dialog, 5), u"0"_s);
    const QStringList log = logLines(dialog);
    QVERIFY(log.value(0).startsWith(u"[SQL] Execution Started ("_s));
    QCOMPARE(log.value(1), u"[SQL] Reading file..."_s);
    QVERIFY(log.contains(u"[SQL] Found 3 statements."_s));
    QVERIFY(log.contains(u"[SQL] Skipped 1 USE/CREATE DATABASE statement(s), 1 DROP DATABASE "
                         "statement(s); using target database '%1'."_s.arg(db.name())));
    QCOMPARE(log.value(log.size() - 2), u"[SQL] Execution completed successfully."_s);
    QCOMPARE(log.last(), QString(50, u'-'));
    QCOMPARE(dialog.findChild<QPushButton *>(u"closeButton"_s)->text(), u"Close"_s);
    QVERIFY(dialog.findChild<QPushButton *>(u"openButton"_s)->isEnabled());
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(a ORDER BY a) FROM %1.t"_s.arg(db.quotedName())),
             u"11,12"_s);
}

// A failed statement stops the run, or is passed over when the user chose to continue; the run
// is rolled back, and the log tells what the server kept: nothing, or what it had committed by
// then (DDL commits, and so do the file's own COMMIT, its transaction and autocommit turned on).
void tst_ExecuteSqlDialog::failureStopsAndSaysWhatStays_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<QString>("rolledBack"); // the log's line on the rollback
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QString>("rowsLeft");
    const QString rolledBack = u"[SQL] Transaction rolled back due to errors."_s;
    const QString nothingLeft = u"[SQL] Nothing to roll back after the errors."_s;
    const QString keptAll =
        u"[SQL] Execution finished with errors (1). Nothing was rolled back: the server had "
        "committed every statement that ran (the file's COMMIT or autocommit, or statements "
        "that commit implicitly: CREATE, ALTER, DROP, ...)."_s;
    const auto keptUpTo = [](int statement) {
        return u"[SQL] Execution finished with errors (1). Changes were rolled back, except "
               "those of statements 1 to %1, which the server had committed (the file's COMMIT "
               "or autocommit, or statements that commit implicitly: CREATE, ALTER, DROP, ...)."_s
                   .arg(statement);
    };
    QTest::newRow("rows only") << QByteArray("USE elsewhere;\nINSERT INTO t VALUES (1);\n"
                                             "INSERT INTO nowhere VALUES (1);\n"
                                             "INSERT INTO t VALUES (2);\n")
                               << false << rolledBack
                               << u"[SQL] Execution finished with errors (1). Changes were "
                                  "rolled back."_s
                               << QString();
    QTest::newRow("after DDL") << QByteArray("INSERT INTO t VALUES (1);\nCREATE TABLE u (a INT);\n"
                                             "USE elsewhere;\nINSERT INTO nowhere VALUES (1);\n")
                               << false << nothingLeft << keptAll << u"1"_s;
    QTest::newRow("rows after DDL")
        << QByteArray("USE elsewhere;\nINSERT INTO t VALUES (1);\nCREATE TABLE u (a INT);\n"
                      "INSERT INTO t VALUES (2);\nINSERT INTO nowhere VALUES (1);\n")
        << false << rolledBack << keptUpTo(2) << u"1"_s;
    // The file turns autocommit on: every row is committed as it is written, and a failed one
    // leaves the others, before and after it.
    QTest::newRow("autocommit turned on")
        << QByteArray("USE elsewhere;\nSET autocommit = 1;\nINSERT INTO t VALUES (1);\n"
                      "INSERT INTO t VALUES (2);\nINSERT INTO t VALUES (1);\n"
                      "INSERT INTO t VALUES (3);\n")
        << true << nothingLeft << keptAll << u"1,2,3"_s;
    QTest::newRow("commit in the middle")
        << QByteArray("USE elsewhere;\nINSERT INTO t VALUES (1);\nCOMMIT;\n"
                      "INSERT INTO t VALUES (2);\nINSERT INTO t VALUES (1);\n")
        << false << rolledBack << keptUpTo(2) << u"1"_s;
    QTest::newRow("own transaction")
        << QByteArray("USE elsewhere;\nSTART TRANSACTION;\nINSERT INTO t VALUES (1);\n"
                      "INSERT INTO t VALUES (2);\nCOMMIT;\nINSERT INTO t VALUES (1);\n")
        << true << nothingLeft << keptAll << u"1,2"_s;
    const auto keptOnly = [](const QString &statements) {
        return u"[SQL] Execution finished with errors (1). Changes were rolled back, except "
               "those of %1, which the server had committed (the file's COMMIT or autocommit, or "
               "statements that commit implicitly: CREATE, ALTER, DROP, ...)."_s.arg(statements);
    };
    // The file's own ROLLBACK undid its row: never named as kept.
    QTest::newRow("rolled back by the file")
        << QByteArray("USE elsewhere;\nCREATE TABLE u (a INT);\nSTART TRANSACTION;\n"
                      "INSERT INTO t VALUES (1);\nROLLBACK;\nINSERT INTO nowhere VALUES (1);\n")
        << false << rolledBack << keptOnly(u"statement 1"_s) << QString();
    // What a ROLLBACK TO undid is not kept by the COMMIT after it.
    QTest::newRow("rolled back to a savepoint by the file")
        << QByteArray("USE elsewhere;\nSTART TRANSACTION;\nINSERT INTO t VALUES (1);\n"
                      "SAVEPOINT s1;\nINSERT INTO t VALUES (2);\nSAVEPOINT s2;\n"
                      "INSERT INTO t VALUES (3);\nROLLBACK TO SAVEPOINT S1;\nCOMMIT;\n"
                      "INSERT INTO nowhere VALUES (1);\n")
        << false << rolledBack << keptOnly(u"statements 1 to 3 and 7 to 8"_s) << u"1"_s;
    // START TRANSACTION commits what was open before it.
    QTest::newRow("rows before the file's transaction")
        << QByteArray("USE elsewhere;\nINSERT INTO t VALUES (1);\nSTART TRANSACTION;\n"
                      "INSERT INTO t VALUES (2);\nINSERT INTO nowhere VALUES (1);\n")
        << false << rolledBack << keptOnly(u"statement 1"_s) << u"1"_s;
    // The session refuses the run's own putting back of its mode after the rows (a trigger
    // spoilt what it had saved): named by the file's statement it goes with.
    QTest::newRow("run's own statement refused")
        << QByteArray("USE elsewhere;\nCREATE TRIGGER spoil AFTER INSERT ON t FOR EACH ROW "
                      "SET @vadrel_mode_before_rows = 'NO_SUCH_MODE';\n"
                      "INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2);\n")
        << false << rolledBack << keptOnly(u"statement 1"_s) << QString();
    // A transaction ended inside a statement that the run does not read: what was open until
    // then is neither named as kept nor as rolled back.
    const auto unclear = [](const QString &kept, const QString &statements, const char *them) {
        return u"[SQL] Execution finished with errors (1). Changes were rolled back%1 The run "
               "cannot tell what %2 left: a transaction ended inside %3 (a CALL, a chunk, or a "
               "prepared or immediate statement), by a COMMIT or a ROLLBACK that it does not "
               "see."_s.arg(kept.isEmpty()
                                ? u"."_s
                                : u", except those of %1, which the server had committed (the "
                                  "file's COMMIT or autocommit, or statements that commit "
                                  "implicitly: CREATE, ALTER, DROP, ...)."_s.arg(kept),
                            statements, QString::fromLatin1(them));
    };
    QTest::newRow("rolled back inside a call")
        << QByteArray("USE elsewhere;\nCREATE PROCEDURE pr() ROLLBACK;\n"
                      "INSERT INTO t VALUES (1);\nCALL pr();\nINSERT INTO t VALUES (2);\n"
                      "INSERT INTO nowhere VALUES (1);\n")
        << false << rolledBack << unclear(u"statement 1"_s, u"statements 2 to 3"_s, "them")
        << QString();
    QTest::newRow("rolled back inside a chunk")
        << QByteArray("USE elsewhere;\nDELIMITER //\nINSERT INTO t VALUES (1); ROLLBACK//\n"
                      "DELIMITER ;\nINSERT INTO t VALUES (2);\nINSERT INTO nowhere VALUES (1);\n")
        << false << rolledBack << unclear(QString(), u"statement 1"_s, "it") << QString();
    QTest::newRow("rolled back by an immediate statement")
        << QByteArray("USE elsewhere;\nINSERT INTO t VALUES (1);\nEXECUTE IMMEDIATE 'ROLLBACK';\n"
                      "INSERT INTO t VALUES (2);\nINSERT INTO nowhere VALUES (1);\n")
        << false << rolledBack << unclear(QString(), u"statements 1 to 2"_s, "them") << QString();
    QTest::newRow("rolled back by a prepared statement")
        << QByteArray("USE elsewhere;\nCREATE TABLE u (a INT);\nPREPARE r FROM 'ROLLBACK';\n"
                      "INSERT INTO t VALUES (1);\nEXECUTE r;\nINSERT INTO t VALUES (2);\n"
                      "INSERT INTO nowhere VALUES (1);\n")
        << false << rolledBack << unclear(u"statement 1"_s, u"statements 2 to 4"_s, "them")
        << QString();
    // A chunk that failed after its first statement had written a row: the rollback undid it.
    QTest::newRow("chunk failed after a row")
        << QByteArray("USE elsewhere;\nCREATE TABLE u (a INT);\nDELIMITER //\n"
                      "INSERT INTO t VALUES (1); INSERT INTO nowhere VALUES (1)//\n")
        << false << rolledBack << keptOnly(u"statement 1"_s) << QString();
    // A CALL inside the run's transaction leaves it open: what it wrote is rolled back.
    QTest::newRow("call inside the transaction")
        << QByteArray("USE elsewhere;\nCREATE PROCEDURE pi() INSERT INTO t VALUES (5);\n"
                      "INSERT INTO t VALUES (1);\nCALL pi();\nINSERT INTO nowhere VALUES (1);\n")
        << false << rolledBack << keptOnly(u"statement 1"_s) << QString();
    // COMMIT AND CHAIN, and a COMMIT under completion_type CHAIN, open the next transaction at
    // once: what came before them is kept.
    QTest::newRow("commit and chain")
        << QByteArray("USE elsewhere;\nINSERT INTO t VALUES (1);\nCOMMIT AND CHAIN;\n"
                      "INSERT INTO t VALUES (2);\nINSERT INTO t VALUES (1);\n")
        << false << rolledBack << keptUpTo(2) << u"1"_s;
    QTest::newRow("commit that chains")
        << QByteArray("USE elsewhere;\nSET completion_type = 1;\nINSERT INTO t VALUES (1);\n"
                      "COMMIT;\nINSERT INTO t VALUES (2);\nINSERT INTO t VALUES (1);\n")
        << false << rolledBack << keptUpTo(3) << u"1"_s;
}

void tst_ExecuteSqlDialog::failureStopsAndSaysWhatStays()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, goOn);
    QFETCH(QString, rolledBack);
    QFETCH(QString, closing);
    QFETCH(QString, rowsLeft);
    ScratchDatabase db(u"execute"_s);
    QVERIFY(db.exec(u"CREATE TABLE t (a INT PRIMARY KEY)"_s));
    ExecuteSqlDialog dialog(db.name(), &m_bridge, nullptr);
    dialog.findChild<QCheckBox *>()->setChecked(goOn);
    QSignalSpy finished(&dialog, &ExecuteSqlDialog::executionFinished);
    dialog.startExecution(writeScript(script));
    QVERIFY(finished.wait(kWaitMs));

    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(value(dialog, 5), u"1"_s);
    const QStringList log = logLines(dialog);
    QVERIFY(std::any_of(log.cbegin(), log.cend(), [](const QString &line) {
        return line.startsWith(u"[SQL] Error at statement "_s) &&
               line.contains(u": Query failed: "_s);
    }));
    QVERIFY(log.contains(u"[SQL] Skipped 1 USE/CREATE DATABASE statement(s); using target "
                         "database '%1'."_s.arg(db.name())));
    QVERIFY2(log.contains(rolledBack), qPrintable(log.join(u'\n')));
    QCOMPARE(log.value(log.size() - 2), closing);
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(a ORDER BY a) FROM %1.t"_s.arg(db.quotedName())),
             rowsLeft);
}

// The connection breaks while the run waits for the rest of the file, between two batches: the
// statement whose batch finds it gone (with the run's own mode around its rows) is named and
// counted. The file is a pipe, so that the test decides when the rest arrives.
void tst_ExecuteSqlDialog::brokenConnectionIsNamed()
{
    ScratchDatabase db(u"execute"_s);
    QVERIFY(db.exec(u"CREATE TABLE t (a INT PRIMARY KEY);"
                    "CREATE TABLE counter (n INT) ENGINE=Aria TRANSACTIONAL=0;"
                    "INSERT INTO counter VALUES (0);"
                    "CREATE PROCEDURE bump() UPDATE counter SET n = n + 1"_s));
    const QString path = m_folder.filePath(u"pipe%1.sql"_s.arg(++m_scripts));
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // A run that stops reading early closes the pipe: the writer's write then fails, and no
    // signal ends the test.
    std::signal(SIGPIPE, SIG_IGN);
    // The CALL runs alone, at once; the comments after it fill more than the part of the file
    // the run reads at a time, so that it then waits for the rest.
    QByteArray head = "CALL bump();\n";
    while (head.size() < (3 << 20))
        head += "-- " + QByteArray(76, '.') + '\n';
    std::promise<void> rest;
    std::thread writer([&path, &head, restWritten = rest.get_future()]() mutable {
        QFile pipe(path);
        if (!pipe.open(QIODevice::WriteOnly))
            return;
        pipe.write(head);
        pipe.flush();
        restWritten.wait();
        pipe.write("INSERT INTO t VALUES (1);\n");
    });
    bool restSent = false;
    const auto writerDone = qScopeGuard([&] {
        if (!restSent)
            rest.set_value();
        writer.join();
    });
    ExecuteSqlDialog dialog(db.name(), &m_bridge, nullptr);
    QSignalSpy finished(&dialog, &ExecuteSqlDialog::executionFinished);
    dialog.startExecution(path);
    QTRY_COMPARE_WITH_TIMEOUT(scalar(u"SELECT n FROM %1.counter"_s.arg(db.quotedName())), u"1"_s,
                              kWaitMs);
    const qulonglong session =
        m_bridge
            .executeScalar(u"SELECT ID FROM information_schema.PROCESSLIST WHERE DB = %1 AND "
                           "ID <> CONNECTION_ID()"_s.arg(toSqlLiteral(db.name())))
            .toULongLong();
    QVERIFY(session != 0);
    QVERIFY(TestDatabase::endSession(m_bridge, session));
    rest.set_value();
    restSent = true;
    QVERIFY(finished.wait(kWaitMs));

    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(value(dialog, 5), u"1"_s);
    const QStringList log = logLines(dialog);
    QVERIFY2(log.filter(u"[SQL] Error at statement 2: Query failed: "_s).size() == 1,
             qPrintable(log.join(u'\n')));
    QVERIFY2(log.value(log.size() - 2).startsWith(u"[SQL] Execution finished with errors (1)."_s),
             qPrintable(log.join(u'\n')));
}

// A file that cannot be read stops at once, and the end is still announced.
void tst_ExecuteSqlDialog::unreadableFile()
{
    ExecuteSqlDialog dialog(u"any"_s, &m_bridge, nullptr);
    QSignalSpy finished(&dialog, &ExecuteSqlDialog::executionFinished);
    dialog.startExecution(m_folder.filePath(u"missing.sql"_s));
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(logLines(dialog).last(), u"Error: Cannot open file for reading."_s);
    QVERIFY(!dialog.findChild<QPushButton *>(u"openButton"_s)->isEnabled());
    QCOMPARE(dialog.windowTitle(), u"0% - Execute SQL File"_s);
}

// Closing the window while the script runs asks whether to stop the run; Yes stops it instead;
// the window stays until the run has ended, then closes.
void tst_ExecuteSqlDialog::closingWhileRunningCancels()
{
    ScriptedPrompts prompts;
    prompts.questionAnswers = {QMessageBox::Yes};
    ScratchDatabase db(u"execute"_s);
    QVERIFY(db.exec(u"CREATE TABLE t (a INT)"_s));
    QPointer<ExecuteSqlDialog> dialog = new ExecuteSqlDialog(db.name(), &m_bridge, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy finished(dialog.data(), &ExecuteSqlDialog::executionFinished);
    dialog->show();
    dialog->startExecution(
        writeScript("INSERT INTO t VALUES (1);\nSELECT SLEEP(300) AS closing_marker;\n"));
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(m_bridge, u"closing_marker"_s) != 0,
                             kWaitMs);
    QVERIFY(!dialog->close());
    QVERIFY(dialog->isVisible());
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(prompts.entries(u"warningQuestion"_s),
             QStringList{stopQuestionEntry(u"Execute SQL File"_s)});
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(logLines(*dialog).contains(u"[SQL] Execution cancelled."_s));
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(db.quotedName())), u"0"_s);
    QVERIFY(dialog->close());
    QTRY_VERIFY(dialog.isNull());
}

// A run cancelled while it waits for a thread of the busy job runner says it was cancelled, not
// that its file could not be read; nothing ran.
void tst_ExecuteSqlDialog::cancelledWhileWaitingForAThread()
{
    ScratchDatabase db(u"execute"_s);
    QVERIFY(db.exec(u"CREATE TABLE t (a INT)"_s));
    JobRunnerBlockade blockade;
    ExecuteSqlDialog dialog(db.name(), &m_bridge, nullptr);
    QSignalSpy finished(&dialog, &ExecuteSqlDialog::executionFinished);
    dialog.show();
    dialog.startExecution(writeScript("INSERT INTO t VALUES (1);\n"));
    auto *cancel = dialog.findChild<QPushButton *>(u"closeButton"_s);
    cancel->click();
    blockade.release();
    QVERIFY(finished.wait(kWaitMs));

    QCOMPARE(finished.first().first().toBool(), false);
    const QStringList log = logLines(dialog);
    QVERIFY2(log.contains(u"[SQL] Cancelled."_s), qPrintable(log.join(u'\n')));
    QVERIFY(!log.contains(u"Error: Cannot open file for reading."_s));
    QCOMPARE(cancel->text(), u"Close"_s);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(db.quotedName())), u"0"_s);
}

// The window destroyed with its parent while its job runs: the job is stopped, and nothing it
// reports reaches the window that is gone.
void tst_ExecuteSqlDialog::destroyedWhileRunning()
{
    ScratchDatabase db(u"execute"_s);
    auto *dialog = new ExecuteSqlDialog(db.name(), &m_bridge, nullptr);
    dialog->startExecution(writeScript("SELECT SLEEP(300) AS destroyed_marker;\n"));
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(m_bridge, u"destroyed_marker"_s) != 0,
                             kWaitMs);
    delete dialog;
    QTRY_COMPARE_WITH_TIMEOUT(JobRunner::instance()->runningJobCount(), 0, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(m_bridge, u"destroyed_marker"_s), 0ULL,
                              kWaitMs);
}

QTEST_MAIN(tst_ExecuteSqlDialog)
#include "tst_ExecuteSqlDialog.moc"
