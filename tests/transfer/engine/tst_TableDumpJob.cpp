#include "TableDumpJob.h"

#include "DatabaseBridge.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "SmallFilesystem.h"
#include "SqlTextHelpers.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_TableDumpJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valueTablesReplayUnchanged_data();
    void valueTablesReplayUnchanged();
    void triggersReplayAfterTheRows();
    void layoutOfTheFile();
    void viewIsDumpedAsView();
    void cancelLeavesNoFile();
    void lostConnectionFailsTheDump();
    void fullDiskSaysSoAndStopsReading();
    void failureLeavesAnOlderFileAlone();

private:
    JobOutcome dump(const QString &database, const QString &table, const QString &path);
    qulonglong waitingSession(DatabaseBridge &observer) const;
    QString quoted(const QString &name) const { return u'`' + sqlEscapeIdentifier(name) + u'`'; }

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<DatabaseBridge> m_bridge;
    QTemporaryDir m_files;
};

void tst_TableDumpJob::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(m_files.isValid());
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("dump"));
    QVERIFY(m_db->isValid());
    QVERIFY(ValueTable::create(*m_db, true));
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
}

JobOutcome tst_TableDumpJob::dump(const QString &database, const QString &table,
                                  const QString &path)
{
    TableDumpRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = database;
    request.table = table;
    request.filePath = path;
    JobContext job;
    return dumpTableToFile(job, request);
}

void tst_TableDumpJob::valueTablesReplayUnchanged_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("rows");
    // Every kind of value: NULL beside '' and X'', all byte values, 4-byte UTF-8, extremes of
    // every number type, rows past the statement size limit; a name with a backtick.
    QTest::newRow("utf8mb4") << ValueTable::name() << ValueTable::rowCount() + 3;
    // latin1 text in a UTF-8 file: the file says so, and the server converts it back.
    QTest::newRow("latin1") << ValueTable::latin1Name() << ValueTable::latin1RowCount();
}

// The file replayed by the standard client into another database gives the same table, also
// in a session of another time zone: TIMESTAMPs do not move, FLOATs keep every digit.
void tst_TableDumpJob::valueTablesReplayUnchanged()
{
    QFETCH(QString, table);
    QFETCH(int, rows);
    const QString path = m_files.filePath(QStringLiteral("value.sql"));
    const JobOutcome outcome = dump(m_db->name(), table, path);
    QCOMPARE(outcome.error, QString());
    QVERIFY(outcome.isDone());
    QCOMPARE(outcome.counts.rows, rows);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray script = file.readAll();
    QVERIFY(script.startsWith("SET NAMES utf8mb4;\n"));
    ScratchDatabase copy(QStringLiteral("replay"));
    QString output;
    QVERIFY2(TestDatabase::runClient(copy.name(), "SET time_zone = '-03:00';\n" + script, &output),
             qPrintable(output));
    QCOMPARE(ValueTable::compare(*m_bridge, m_db->name(), table, copy.name(), table), QString());
}

// The triggers come after the rows: replayed, the rows keep their values (the trigger does not
// fire on them again), and the trigger is there and fires on new rows.
void tst_TableDumpJob::triggersReplayAfterTheRows()
{
    QVERIFY(m_db->exec(
        QStringLiteral("CREATE TABLE scaled (id INT PRIMARY KEY, v INT, note VARCHAR(10));"
                       "CREATE TRIGGER `sca``le` BEFORE INSERT ON scaled FOR EACH ROW BEGIN "
                       "SET NEW.v = NEW.v * 10; SET NEW.note = 'a;b'; END;"
                       "INSERT INTO scaled (id, v) VALUES (1, 2), (2, 3)")));
    const QString path = m_files.filePath(QStringLiteral("triggers.sql"));
    const JobOutcome outcome = dump(m_db->name(), QStringLiteral("scaled"), path);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.indexOf(QLatin1String("INSERT INTO")) <
            text.indexOf(QLatin1String("DELIMITER ;;\r\nCREATE ")));

    ScratchDatabase copy(QStringLiteral("replay"));
    QString output;
    QVERIFY2(TestDatabase::runClient(copy.name(), text.toUtf8(), &output), qPrintable(output));
    QVERIFY(copy.exec(QStringLiteral("INSERT INTO scaled (id, v) VALUES (3, 4)")));
    const QueryResult rows = m_bridge->executeNativeQuerySync(
        QStringLiteral("SELECT CONCAT_WS('|', id, v, note) FROM %1.scaled ORDER BY id")
            .arg(copy.quotedName()));
    QCOMPARE(rows.error, QString());
    QStringList read;
    for (const QList<QVariant> &row : rows.rows)
        read.append(row.value(0).toString());
    QCOMPARE(read, QStringList({"1|20|a;b", "2|30|a;b", "3|40|a;b"}));
    QCOMPARE(m_bridge
                 ->executeScalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TRIGGERS "
                                                "WHERE TRIGGER_SCHEMA = %1 AND TRIGGER_NAME = "
                                                "'sca`le'")
                                     .arg(toSqlLiteral(copy.name())))
                 .toInt(),
             1);
}

// The head, the structure with the handler's own CR LF lines, batches of 200 rows with a
// column list that leaves out generated columns, and the closing lines.
void tst_TableDumpJob::layoutOfTheFile()
{
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE `lay``out` (id INT PRIMARY KEY, v VARCHAR(10), "
        "twice INT AS (id * 2) VIRTUAL, kept INT AS (id + 1) STORED);"
        "INSERT INTO `lay``out` (id, v) SELECT seq, IF(seq % 2, NULL, '') FROM seq_1_to_450")));
    const QString path = m_files.filePath(QStringLiteral("layout.sql"));
    const JobOutcome outcome = dump(m_db->name(), QStringLiteral("lay`out"), path);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    QCOMPARE(outcome.counts.rows, 450);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());

    QVERIFY(text.startsWith(QLatin1String("SET NAMES utf8mb4;\n"
                                          "SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\n"
                                          "SET FOREIGN_KEY_CHECKS = 0;\n\n"
                                          "SET @saved_time_zone = @@SESSION.time_zone;\n"
                                          "SET SESSION time_zone = '+00:00';\n\n"
                                          "-- ----------------------------\r\n"
                                          "-- Table structure for lay`out\r\n"
                                          "-- ----------------------------\r\n"
                                          "DROP TABLE IF EXISTS `lay``out`;\r\n"
                                          "CREATE TABLE `lay``out` (")));
    QVERIFY(text.endsWith(QLatin1String(";\nSET SESSION time_zone = @saved_time_zone;\n"
                                        "\nSET FOREIGN_KEY_CHECKS = 1;\n"
                                        "SET SESSION sql_mode = @@GLOBAL.sql_mode;\n")));
    const QString insert = QStringLiteral("INSERT INTO `lay``out` (`id`, `v`) VALUES ");
    QCOMPARE(text.count(insert), 3);
    QList<qsizetype> tuples;
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(insert))
            tuples.append(line.count(QLatin1String("), (")) + 1);
    }
    QCOMPARE(tuples, QList<qsizetype>({200, 200, 50}));
    QVERIFY(text.contains(QLatin1String("(1, NULL), (2, '')")));

    ScratchDatabase copy(QStringLiteral("replay"));
    QString output;
    QVERIFY2(TestDatabase::runClient(copy.name(), text.toUtf8(), &output), qPrintable(output));
    // Rows compared as read: the server's CHECKSUM TABLE of a table with a virtual column
    // varies from one statement to the next.
    const auto rows = [this](const QString &database) {
        const QueryResult read = m_bridge->executeNativeQuerySync(
            QStringLiteral("SELECT id, v, twice, kept FROM %1.`lay``out` ORDER BY id")
                .arg(quoted(database)));
        return read.error.isEmpty() ? read.rows : QList<QList<QVariant>>();
    };
    const QList<QList<QVariant>> original = rows(m_db->name());
    QCOMPARE(original.size(), 450);
    QCOMPARE(rows(copy.name()), original);
}

void tst_TableDumpJob::viewIsDumpedAsView()
{
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE base (a INT); INSERT INTO base VALUES (1);"
                                      "CREATE VIEW shown AS SELECT a * 10 AS b FROM base")));
    const QString path = m_files.filePath(QStringLiteral("view.sql"));
    const JobOutcome outcome = dump(m_db->name(), QStringLiteral("shown"), path);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    QCOMPARE(outcome.counts.rows, 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(QLatin1String("DROP VIEW IF EXISTS `shown`;\r\nCREATE ")));
    QVERIFY(!text.contains(QLatin1String("INSERT")));
    QVERIFY2(!text.contains(m_db->name()), qPrintable(text)); // runs in any database

    ScratchDatabase copy(QStringLiteral("replay"));
    QVERIFY(copy.exec(QStringLiteral("CREATE TABLE base (a INT); INSERT INTO base VALUES (7)")));
    QString output;
    QVERIFY2(TestDatabase::runClient(copy.name(), text.toUtf8(), &output), qPrintable(output));
    const QueryResult shown = m_bridge->executeNativeQuerySync(
        QStringLiteral("SELECT b FROM %1.shown").arg(copy.quotedName()));
    QCOMPARE(shown.rows.value(0).value(0).toInt(), 70);
}

// The session of the job's connection that waits for a table lock; 0 while there is none.
qulonglong tst_TableDumpJob::waitingSession(DatabaseBridge &observer) const
{
    return observer
        .executeScalar(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE "
                                      "DB = %1 AND STATE LIKE '%metadata lock%'")
                           .arg(toSqlLiteral(m_db->name())))
        .toULongLong();
}

// Cancelled while the server holds the rows back: the job ends cancelled and writes nothing.
void tst_TableDumpJob::cancelLeavesNoFile()
{
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE held (id INT PRIMARY KEY);"
                                      "INSERT INTO held VALUES (1)")));
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.executeScriptSync(QStringLiteral("LOCK TABLES held WRITE"), false));

    const QString path = m_files.filePath(QStringLiteral("held.sql"));
    TableDumpRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = m_db->name();
    request.table = QStringLiteral("held");
    request.filePath = path;
    JobRunner runner;
    JobHandle *job = runner.start(
        QStringLiteral("dump"),
        [request](JobContext &context) { return dumpTableToFile(context, request); }, nullptr);
    QSignalSpy finished(job, &JobHandle::finished);
    // The job's connection waits for the lock.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !locker
                        .executeNativeQuerySync(
                            QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE "
                                           "DB = %1 AND STATE LIKE '%metadata lock%'")
                                .arg(toSqlLiteral(m_db->name())))
                        .rows.isEmpty();
        },
        20000));
    job->cancel();
    QVERIFY(finished.wait(20000));
    QVERIFY(job->outcome().isCancelled());
    QVERIFY(locker.executeScriptSync(QStringLiteral("UNLOCK TABLES"), false));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(m_files.path()).entryList({QStringLiteral("held*")}, QDir::Files), QStringList());
}

// The job's connection killed while its SELECT waits for the table: the dump fails with the
// server's text and writes nothing. It does not read the rows again on a new session, which
// would lack the job's settings (the zone its TIMESTAMPs are read in).
void tst_TableDumpJob::lostConnectionFailsTheDump()
{
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE waited (id INT PRIMARY KEY, ts TIMESTAMP);"
                                      "INSERT INTO waited VALUES (1, '2024-03-31 01:30:00')")));
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.executeScriptSync(QStringLiteral("LOCK TABLES waited WRITE"), false));

    TableDumpRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = m_db->name();
    request.table = QStringLiteral("waited");
    request.filePath = m_files.filePath(QStringLiteral("waited.sql"));
    JobRunner runner;
    JobHandle *job = runner.start(
        QStringLiteral("dump"),
        [request](JobContext &context) { return dumpTableToFile(context, request); }, nullptr);
    QSignalSpy finished(job, &JobHandle::finished);
    qulonglong session = 0;
    QVERIFY(QTest::qWaitFor([&] { return (session = waitingSession(locker)) != 0; }, 20000));
    QVERIFY(TestDatabase::endSession(locker, session));
    QVERIFY(locker.executeScriptSync(QStringLiteral("UNLOCK TABLES"), false));
    QVERIFY(finished.wait(20000));

    const JobOutcome outcome = job->outcome();
    QVERIFY2(outcome.isFailed(), "the rows were read again on a new session");
    QVERIFY2(outcome.error.contains(QLatin1String("killed"), Qt::CaseInsensitive) ||
                 outcome.error.contains(QLatin1String("Lost connection")),
             qPrintable(outcome.error));
    QVERIFY(!QFile::exists(request.filePath));
}

// A dump into a full disk fails with what the system said, stops reading the table at the
// first failed write, and leaves no file behind.
void tst_TableDumpJob::fullDiskSaysSoAndStopsReading()
{
    SmallFilesystem disk(512 * 1024);
    if (!disk.isValid())
        QSKIP("cannot mount a small filesystem here (needs root)");
    // About 40 MB of dump text, far more than the rows on their way to the disk at any time.
    constexpr int kRows = 40000;
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE roomy (id INT PRIMARY KEY, v TEXT);"
                                      "INSERT INTO roomy SELECT seq, REPEAT('v', 1000) FROM "
                                      "seq_1_to_%1")
                           .arg(kRows)));
    const JobOutcome outcome =
        dump(m_db->name(), QStringLiteral("roomy"), disk.filePath(QStringLiteral("roomy.sql")));
    QVERIFY(outcome.isFailed());
    QVERIFY2(outcome.error.startsWith(QLatin1String("Cannot write the dump file.")) &&
                 outcome.error.contains(QLatin1String("No space left on device")),
             qPrintable(outcome.error));
    QVERIFY2(outcome.counts.rows < kRows / 2, qPrintable(QString::number(outcome.counts.rows)));
    QCOMPARE(disk.files(), QStringList());
}

void tst_TableDumpJob::failureLeavesAnOlderFileAlone()
{
    const QString path = m_files.filePath(QStringLiteral("older.sql"));
    QFile older(path);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("kept");
    older.close();
    const JobOutcome outcome = dump(m_db->name(), QStringLiteral("no_such_table"), path);
    QVERIFY(outcome.isFailed());
    QVERIFY2(outcome.error.contains(QLatin1String("doesn't exist")), qPrintable(outcome.error));
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("kept"));

    const JobOutcome unwritable =
        dump(m_db->name(), ValueTable::name(), m_files.filePath(QStringLiteral("no/such/dir.sql")));
    QVERIFY(unwritable.isFailed());
    QVERIFY(unwritable.error.startsWith(QLatin1String("Cannot create dump file.")));
}

QTEST_MAIN(tst_TableDumpJob)
#include "tst_TableDumpJob.moc"
