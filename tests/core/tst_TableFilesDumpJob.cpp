/*
 * Runs the table dump job against a live test server and checks the files it writes: their text,
 * that replaying them through the client gives equal tables, and how the job ends when a table is
 * missing, a folder does not exist, the job is cancelled, its connection is killed or the disk
 * fills. initTestCase connects one shared bridge that is used only to read results back. Each test
 * makes its own scratch database and folder and calls dumpTablesToFiles, either directly with a
 * JobContext or on the runner through a JobHandle. It then checks the JobOutcome's state, error
 * text and counts. In the blocking cases a second connection holds a write lock, so the job's read
 * waits at a known point.
 */
#include "DatabaseBridge.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "SmallFilesystem.h"
#include "SqlTextHelpers.h"
#include "TableFilesDumpJob.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Tables dumped one file each by the job, read back through the mariadb client.
class tst_TableFilesDumpJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filesReplayToEqualTables();
    void failedTableLeavesOldFileAndOthersGoOn();
    void cancelledDumpLeavesTheOldFile();
    void lostConnectionEndsTheJob();
    void fullDiskSaysSoAndStopsReading();

private:
    // A file that cannot be opened, or does not exist, reads as an empty array, so the contains
    // and startsWith checks fail on it instead of raising an error.
    static QByteArray readFile(const QString &path);
    // Runs the query on the shared bridge and gives its single value as text, for comparing with a
    // GROUP_CONCAT or a counter.
    QString scalar(const QString &sql) { return m_bridge.executeScalar(sql).toString(); }

    // Connected once in initTestCase; the job never uses it, since it is given only the connection
    // profile and opens its own session.
    DatabaseBridge m_bridge;
};

void tst_TableFilesDumpJob::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
}

QByteArray tst_TableFilesDumpJob::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_TableFilesDumpJob::filesReplayToEqualTables()
{
    ScratchDatabase source("dumpsrc");
    QVERIFY(ValueTable::create(source));
    // Table g holds what a plain INSERT dump gets wrong: a VIRTUAL generated column that the
    // INSERT must leave out, an INVISIBLE column that it must name to keep its value, and a
    // trigger whose two steps each add 1 to counter.
    QVERIFY(source.exec("CREATE TABLE g (a INT PRIMARY KEY, doubled INT AS (a * 2) VIRTUAL, "
                        "hidden INT INVISIBLE DEFAULT 7, counter INT DEFAULT 0);"
                        "INSERT INTO g (a, hidden) VALUES (1, 10), (2, 20), (3, 30);"
                        "CREATE TRIGGER g_bump BEFORE INSERT ON g FOR EACH ROW "
                        "BEGIN SET NEW.counter = NEW.counter + 1; SET NEW.counter = "
                        "NEW.counter + 1; END;"
                        "CREATE VIEW v AS SELECT a, doubled FROM g WHERE a > 1;"));
    QTemporaryDir folder;
    // The order matters: targets[2] and targets[3] are read back below as the files of g and v.
    const QList<TableDumpTarget> targets = {{ValueTable::name(), folder.filePath("values.sql")},
                                            {ValueTable::latin1Name(), folder.filePath("l1.sql")},
                                            {"g", folder.filePath("g.sql")},
                                            {"v", folder.filePath("v.sql")}};
    JobContext job;
    const JobOutcome outcome =
        dumpTablesToFiles(job, TestDatabase::connectionInfo(), source.name(), targets);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    // One item per target, the view included.
    QCOMPARE(outcome.counts.items, 4);
    // Three rows of g are added and none for v, whose file holds no INSERT (checked below).
    QCOMPARE(outcome.counts.rows, ValueTable::rowCount() + ValueTable::latin1RowCount() + 3);

    const QByteArray g = readFile(targets[2].filePath);
    // The header lines end in CRLF and the Date value changes from run to run, so the text is
    // compared only up to "Date: ".
    const QByteArray header =
        "/*\r\n Dump SQL File\r\n Host: 127.0.0.1\r\n Database: " + source.name().toUtf8() +
        "\r\n Date: ";
    QVERIFY(g.startsWith(header));
    QVERIFY(g.contains("SET NAMES utf8mb4;\n"));
    QVERIFY(g.contains("-- Table structure for g\r\n-- ----------------------------\r\n"
                       "DROP TABLE IF EXISTS `g`;\r\nCREATE TABLE `g`"));
    // The column list leaves out doubled. hidden is 10 from the source, not its default 7. counter
    // is 0 because the trigger was made only after the rows were inserted.
    QVERIFY(g.contains("\r\nINSERT INTO `g` (`a`, `hidden`, `counter`) VALUES (1, 10, 0)"));
    // DELIMITER ;; lets the client pass the trigger's BEGIN ... END body, with its inner
    // semicolons, as one statement.
    QVERIFY(g.contains("DELIMITER ;;\r\nCREATE DEFINER="));
    const QByteArray v = readFile(targets[3].filePath);
    QVERIFY(v.contains("DROP VIEW IF EXISTS `v`;\r\nCREATE "));
    QVERIFY(!v.contains("INSERT INTO"));
    // Its statement names the table without the database, so the file reads into another one.
    QVERIFY(!v.mid(v.indexOf("DROP VIEW")).contains(source.name().toUtf8()));

    // Replayed in a session of another time zone: TIMESTAMPs do not move.
    ScratchDatabase copy("dumpcopy");
    // Each file is replayed after the session's time zone is set; on failure the client's output
    // is shown with the table's name.
    for (const TableDumpTarget &target : targets) {
        QString output;
        QVERIFY2(TestDatabase::runClient(copy.name(),
                                         "SET time_zone = '+09:30';\n" + readFile(target.filePath),
                                         &output),
                 qPrintable(target.table + ": " + output));
    }
    // An empty text from compare means the tables matched; any difference would come back as the
    // failure message.
    QCOMPARE(ValueTable::compare(m_bridge, source.name(), ValueTable::name(), copy.name(),
                                 ValueTable::name()),
             QString());
    QCOMPARE(ValueTable::compare(m_bridge, source.name(), ValueTable::latin1Name(), copy.name(),
                                 ValueTable::latin1Name()),
             QString());
    QCOMPARE(ValueTable::checksum(m_bridge, copy.name(), "g"),
             ValueTable::checksum(m_bridge, source.name(), "g"));
    // hidden is INVISIBLE, so it is named outright to show that 10, 20 and 30 came across, not the
    // default 7.
    QCOMPARE(scalar("SELECT GROUP_CONCAT(a, ':', hidden) FROM " + copy.quotedName() + ".g"),
             QString("1:10,2:20,3:30"));
    // The trigger came along after the rows (it adds 2 to each new row only) and the view reads
    // the copy's table.
    QVERIFY(copy.exec("INSERT INTO g (a) VALUES (4);"));
    // The new row starts at DEFAULT 0, and the replayed trigger's two steps add 1 each: 0 + 1 + 1
    // = 2.
    QCOMPARE(scalar("SELECT counter FROM " + copy.quotedName() + ".g WHERE a = 4"), QString("2"));
    // The view keeps a > 1, so rows 2, 3 and the new 4 give doubled values 4, 6 and 8; it reads
    // the copy's g, the new row included.
    QCOMPARE(scalar("SELECT GROUP_CONCAT(doubled ORDER BY a) FROM " + copy.quotedName() + ".v"),
             QString("4,6,8"));
}

void tst_TableFilesDumpJob::failedTableLeavesOldFileAndOthersGoOn()
{
    ScratchDatabase source("dumpfail");
    QVERIFY(source.exec("CREATE TABLE t (id INT); INSERT INTO t VALUES (1);"));
    QTemporaryDir folder;
    const QString old = folder.filePath("missing.sql");
    {
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old dump");
    }
    const QList<TableDumpTarget> targets = {
        {"missing", old}, {"t", folder.filePath("t.sql")}, {"t", folder.filePath("no/such/t.sql")}};
    JobContext job;
    const JobOutcome outcome =
        dumpTablesToFiles(job, TestDatabase::connectionInfo(), source.name(), targets);
    QVERIFY(outcome.isFailed());
    // One line per failed target, in target order, each starting with its table's name.
    const QStringList lines = outcome.error.split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("missing: ") && lines[0].contains("doesn't exist"),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith("t: "), qPrintable(lines[1]));
    QCOMPARE(outcome.counts.items, 1);
    QCOMPARE(outcome.counts.failures, 2);
    // The failed target's earlier file is left byte for byte.
    QCOMPARE(readFile(old), QByteArray("old dump"));
    QVERIFY(readFile(folder.filePath("t.sql")).contains("INSERT INTO `t` (`id`) VALUES (1);"));
}

void tst_TableFilesDumpJob::cancelledDumpLeavesTheOldFile()
{
    ScratchDatabase source("dumpcancel");
    QVERIFY(source.exec("CREATE TABLE t (id INT); INSERT INTO t VALUES (1), (2);"));
    QTemporaryDir folder;
    const QString path = folder.filePath("t.sql");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old dump");
    }
    // Another session holds the table, so the dump's SELECT waits until the cancel stops it.
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker));
    // With a WRITE lock held by another session, the job's read of t waits.
    QVERIFY(locker.executeUpdateSync("LOCK TABLES " + source.quotedName() + ".t WRITE", {}));

    const ConnectionInfo profile = TestDatabase::connectionInfo();
    const QString database = source.name();
    // Started on the runner so that the test thread stays free to cancel it while it is blocked;
    // the closure captures copies of the profile, the database and the path.
    JobHandle *job = JobRunner::instance()->start(
        "dump",
        [profile, database, path](JobContext &context) {
            return dumpTablesToFiles(context, profile, database, {{"t", path}});
        },
        this);
    QSignalSpy logged(job, &JobHandle::logged);
    QSignalSpy finished(job, &JobHandle::finished);
    // Cancel comes only after the job has logged something, so it has already started; each wait
    // is bounded at 20 s.
    QVERIFY(logged.wait(20000));
    job->cancel();
    QVERIFY(finished.wait(20000));
    // The lock is let go only after finished, so the job cannot have ended by getting through its
    // read.
    QVERIFY(locker.executeUpdateSync("UNLOCK TABLES", {}));
    QVERIFY(job->outcome().isCancelled());
    QCOMPARE(readFile(path), QByteArray("old dump"));
    // No partial or temporary file is left next to t.sql.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"t.sql"});
    delete job;
}

// The job's connection killed while its SELECT waits for the first table: the job fails with
// the server's text instead of reading on over a new session that lacks its settings, and
// writes no file.
void tst_TableFilesDumpJob::lostConnectionEndsTheJob()
{
    ScratchDatabase source("dumplost");
    QVERIFY(source.exec("CREATE TABLE t (id INT); INSERT INTO t VALUES (1);"
                        "CREATE TABLE u (id INT); INSERT INTO u VALUES (2);"));
    QTemporaryDir folder;
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker));
    // The lock makes the job's first read wait in a metadata-lock state, which the PROCESSLIST
    // query below looks for.
    QVERIFY(locker.executeUpdateSync("LOCK TABLES " + source.quotedName() + ".t WRITE", {}));

    const ConnectionInfo profile = TestDatabase::connectionInfo();
    const QString database = source.name();
    const QList<TableDumpTarget> targets = {{"t", folder.filePath("t.sql")},
                                            {"u", folder.filePath("u.sql")}};
    JobHandle *job = JobRunner::instance()->start(
        "dump",
        [profile, database, targets](JobContext &context) {
            return dumpTablesToFiles(context, profile, database, targets);
        },
        this);
    QSignalSpy finished(job, &JobHandle::finished);
    const QString waiting =
        "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = " + toSqlLiteral(database) +
        " AND STATE LIKE '%metadata lock%'";
    qulonglong session = 0;
    // Polls until the query gives a nonzero ID, which is kept in session as the job's connection.
    QVERIFY(QTest::qWaitFor(
        [&] { return (session = locker.executeScalar(waiting).toULongLong()) != 0; }, 20000));
    // Kill comes before unlock, so the read cannot finish on the freed lock; the job's error has
    // to come from the kill.
    QVERIFY(locker.executeUpdateSync("KILL CONNECTION " + QString::number(session), {}));
    QVERIFY(locker.executeUpdateSync("UNLOCK TABLES", {}));
    QVERIFY(finished.wait(20000));

    const JobOutcome outcome = job->outcome();
    QVERIFY2(outcome.isFailed(), "the rows were read again on a new session");
    // Either wording is accepted: the server may report the kill, or the client may report the
    // lost connection.
    QVERIFY2(outcome.error.startsWith("t: ") &&
                 (outcome.error.contains("killed", Qt::CaseInsensitive) ||
                  outcome.error.contains("Lost connection")),
             qPrintable(outcome.error));
    // No newline means only t failed; a failure on u would have added a second line.
    QCOMPARE(outcome.error.count('\n'), 0);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    delete job;
}

// A full disk ends the job with what the system said as soon as a write failed: it stops
// reading the table, does not go on to the next one, and leaves no file behind.
void tst_TableFilesDumpJob::fullDiskSaysSoAndStopsReading()
{
    // 512 * 1024 = 524288 bytes, far less than the table's dump text.
    SmallFilesystem disk(512 * 1024);
    if (!disk.isValid())
        QSKIP("cannot mount a small filesystem here (needs root)");
    // About 40 MB of dump text, far more than the rows on their way to the disk at any time.
    constexpr int kRows = 40000;
    ScratchDatabase source("dumpfull");
    // seq_1_to_%1 is the server's sequence table, giving ids 1 to 40000, each with 1000 characters
    // of text.
    QVERIFY(source.exec(QString("CREATE TABLE roomy (id INT PRIMARY KEY, v TEXT);"
                                "INSERT INTO roomy SELECT seq, REPEAT('v', 1000) FROM "
                                "seq_1_to_%1;"
                                "CREATE TABLE small (id INT); INSERT INTO small VALUES (1);")
                            .arg(kRows)));
    JobContext job;
    const JobOutcome outcome = dumpTablesToFiles(
        job, TestDatabase::connectionInfo(), source.name(),
        {{"roomy", disk.filePath("roomy.sql")}, {"small", disk.filePath("small.sql")}});
    QVERIFY(outcome.isFailed());
    // The text is exactly the table's name and the system's message, with no line for small,
    // because the job stopped at roomy.
    QCOMPARE(outcome.error, QString("roomy: No space left on device"));
    // Fewer than 20000 rows read shows that reading stopped soon after the failed write instead of
    // running through the table.
    QVERIFY2(outcome.counts.rows < kRows / 2, qPrintable(QString::number(outcome.counts.rows)));
    // Neither table counts as done, since no file was finished.
    QCOMPARE(outcome.counts.items, 0);
    QCOMPARE(disk.files(), QStringList());
}

QTEST_MAIN(tst_TableFilesDumpJob)
#include "tst_TableFilesDumpJob.moc"
