#include "DatabaseBridge.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "PrivateServer.h"
#include "ScriptRunJob.h"
#include "ServerQueryLog.h"
#include "SqlTextHelpers.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 120000; // generous for sanitizer builds; never a measure of speed

} // namespace

// Script files run on a job connection of their own, against the real server.
class tst_ScriptRunJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failedStatementRunsOnce_data();
    void failedStatementRunsOnce();
    void chunkOfStatementsTravelsAlone();
    void statementsOfEveryKind();
    void staysInTheChosenDatabase_data();
    void staysInTheChosenDatabase();
    void dumpToolDatabaseFileRunsInTheChosenOne();
    void useLineStandsAlone_data();
    void useLineStandsAlone();
    void serverStrictnessStays_data();
    void serverStrictnessStays();
    void textKeepsItsCharacters();
    void dumpToolFileRestoresByteExact();
    void dumpToolFileTravelsInFullBatches();
    void largeStatementsTravelApart_data();
    void largeStatementsTravelApart();
    void sessionModeReadOnlyWhereTheReportMayMislead();
    void localFileLoadReadsTheNamedFile_data();
    void localFileLoadReadsTheNamedFile();
    void unnamedLocalFileFailsItsChunk_data();
    void unnamedLocalFileFailsItsChunk();
    void cancelEndsARunInsideALoadChunk();
    void statementsStayWithinTheServersPacketLimit();
    void storedProgramsKeepTheFilesMode_data();
    void storedProgramsKeepTheFilesMode();
    void dumpToolProgramsKeepTheirModes();
    void dumpToolFileFollowsTheSessionsCharacterSet_data();
    void dumpToolFileFollowsTheSessionsCharacterSet();
    void killedConnectionFailsTheRun();
    void unmatchedResultsFailTheRun();
    void refusedRollbackIsLogged();
    void emptyScript();
    void progressFollowsTheBatchesRun();

private:
    QString writeScript(const QByteArray &script);
    JobOutcome run(ScriptRunRequest request, ScriptRunReport &report);
    // Runs on the job runner, as the windows do, on the fixture server unless the request names
    // another: the lines the job logged in `log`.
    JobOutcome runLogged(ScriptRunRequest request, QStringList &log);
    // Waits for the end of `job`, whose statements run in `database`. A run that has not ended in
    // time is freed: its sessions are ended, so that no thread waits for good; false then.
    bool endsByItself(JobHandle *job, const QString &database);
    // Whether another session may write to `table` at once: no transaction holds its rows.
    bool writableByOthers(const QString &table);
    // Runs `script` in `database`; the run's error, empty when it was done.
    QString runInto(const QString &database, const QByteArray &script);
    QString scalar(const QString &sql) { return m_bridge.executeScalar(sql).toString(); }
    QString programModes(const ScratchDatabase &db);
    // The server's session of the run into `db`, from the general log: the one that chose it.
    qulonglong jobSession(const ScratchDatabase &db);
    QString callAddZeroTwice(const ScratchDatabase &db);

    DatabaseBridge m_bridge;
    QTemporaryDir m_folder;
    int m_scripts = 0;
};

void tst_ScriptRunJob::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
    QVERIFY(m_folder.isValid());
}

QString tst_ScriptRunJob::writeScript(const QByteArray &script)
{
    const QString path = m_folder.filePath(u"script%1.sql"_s.arg(++m_scripts));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return QString();
    return path;
}

JobOutcome tst_ScriptRunJob::run(ScriptRunRequest request, ScriptRunReport &report)
{
    request.profile = TestDatabase::connectionInfo();
    JobContext job;
    JobOutcome outcome = runSqlScript(job, request);
    report = outcome.reportAs<ScriptRunReport>();
    return outcome;
}

JobOutcome tst_ScriptRunJob::runLogged(ScriptRunRequest request, QStringList &log)
{
    if (request.profile.host.isEmpty())
        request.profile = TestDatabase::connectionInfo();
    JobHandle *job = JobRunner::instance()->start(
        u"script"_s, [request](JobContext &context) { return runSqlScript(context, request); },
        this);
    connect(job, &JobHandle::logged, this, [&log](const QStringList &lines) { log += lines; });
    QSignalSpy finished(job, &JobHandle::finished);
    if (job->isRunning() && !finished.wait(kWaitMs))
        return JobOutcome();
    const JobOutcome outcome = job->outcome();
    delete job;
    return outcome;
}

bool tst_ScriptRunJob::endsByItself(JobHandle *job, const QString &database)
{
    QSignalSpy finished(job, &JobHandle::finished);
    if (!job->isRunning() || finished.wait(kWaitMs))
        return true;
    const QueryResult sessions = m_bridge.executeNativeQuerySync(
        u"SELECT ID FROM information_schema.PROCESSLIST WHERE DB = %1 AND ID <> CONNECTION_ID()"_s
            .arg(toSqlLiteral(database)));
    for (const QList<QVariant> &session : sessions.rows)
        TestDatabase::endSession(m_bridge, session.value(0).toULongLong());
    if (job->isRunning())
        finished.wait(kWaitMs);
    return false;
}

bool tst_ScriptRunJob::writableByOthers(const QString &table)
{
    const QString error =
        m_bridge
            .executeNativeQuerySync(u"SET STATEMENT innodb_lock_wait_timeout = 1 FOR INSERT INTO "
                                    "%1 VALUES (500, 'other')"_s.arg(table))
            .error;
    if (!error.isEmpty())
        qWarning() << "another session's insert:" << error;
    return error.isEmpty();
}

QString tst_ScriptRunJob::runInto(const QString &database, const QByteArray &script)
{
    ScriptRunRequest request;
    request.database = database;
    request.filePath = writeScript(script);
    ScriptRunReport report;
    const JobOutcome outcome = run(request, report);
    return outcome.isDone() ? QString() : u"not done: "_s + outcome.error;
}

// The counter lives in a table that no rollback touches: it tells how often each statement
// ran. A failing statement in a batch is never followed by a second sending of the statements
// before it; the run stops there, or goes on after it when asked to, and either way rolls back.
// A statement may also fail once the server has sent its columns, as its rows are read.
void tst_ScriptRunJob::failedStatementRunsOnce_data()
{
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<int>("bumps");
    const QByteArray missingTable = "INSERT INTO no_such_table VALUES (1)";
    const QByteArray rowsRead = "SELECT (SELECT a FROM two_rows) AS x";
    QTest::newRow("stop") << missingTable << false << 1;
    QTest::newRow("continue") << missingTable << true << 2;
    QTest::newRow("stop_as_rows_are_read") << rowsRead << false << 1;
    QTest::newRow("continue_after_rows_read") << rowsRead << true << 2;
}

void tst_ScriptRunJob::failedStatementRunsOnce()
{
    QFETCH(QByteArray, failing);
    QFETCH(bool, goOn);
    QFETCH(int, bumps);
    ScratchDatabase db(u"script"_s);
    QVERIFY(db.exec(u"CREATE TABLE counter (n INT) ENGINE=Aria TRANSACTIONAL=0;"
                    "INSERT INTO counter VALUES (0);"
                    "CREATE TABLE rows_in (a INT) ENGINE=InnoDB;"
                    "CREATE TABLE two_rows (a INT);"
                    "INSERT INTO two_rows VALUES (1), (2);"_s));
    ScriptRunRequest request;
    request.database = db.name();
    request.filePath = writeScript("INSERT INTO rows_in VALUES (1);\n"
                                   "UPDATE counter SET n = n + 1;\n" +
                                   failing +
                                   ";\n"
                                   "UPDATE counter SET n = n + 1;\n");
    request.logErrors = true;
    request.continueAfterErrors = std::make_shared<std::atomic<bool>>(goOn);
    ScriptRunReport report;
    const JobOutcome outcome = run(request, report);

    QVERIFY(outcome.isFailed());
    QVERIFY2(outcome.error.startsWith(u"Query failed: "_s), qPrintable(outcome.error));
    QCOMPARE(report.failed, 1);
    QCOMPARE(report.succeeded, bumps + 1);
    QCOMPARE(report.lastFailedStatement, 3);
    QCOMPARE(report.readToEnd, goOn);
    QVERIFY(report.kept.isEmpty());
    QCOMPARE(scalar(u"SELECT n FROM %1.counter"_s.arg(db.quotedName())), QString::number(bumps));
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.rows_in"_s.arg(db.quotedName())), u"0"_s);
}

// A chunk of several statements under another delimiter gives a result for each: it is sent
// alone, so the statement named as failed is the one that failed, and the run goes on with the
// ones after it. A chunk that ends with its own ";" is sent as written.
void tst_ScriptRunJob::chunkOfStatementsTravelsAlone()
{
    ScratchDatabase db(u"script"_s);
    QVERIFY(db.exec(u"CREATE TABLE counter (n INT) ENGINE=Aria TRANSACTIONAL=0;"
                    "INSERT INTO counter VALUES (0);"_s));
    ScriptRunRequest request;
    request.database = db.name();
    request.filePath = writeScript("DELIMITER //\n"
                                   "UPDATE counter SET n = n + 1; UPDATE counter SET n = n + 1;//\n"
                                   "DELIMITER ;\n"
                                   "INSERT INTO no_such_table VALUES (1);\n"
                                   "UPDATE counter SET n = n + 10;\n");
    request.continueAfterErrors = std::make_shared<std::atomic<bool>>(true);
    ScriptRunReport report;
    const JobOutcome outcome = run(request, report);

    QVERIFY(outcome.isFailed());
    QVERIFY2(outcome.error.contains(u"no_such_table"_s), qPrintable(outcome.error));
    QCOMPARE(report.lastFailedStatement, 2);
    QCOMPARE(report.succeeded, 2);
    QCOMPARE(report.failed, 1);
    QCOMPARE(scalar(u"SELECT n FROM %1.counter"_s.arg(db.quotedName())), u"12"_s);
}

// A script with the statements dumps and users write: DELIMITER blocks, a procedure called for
// its result sets, a SELECT between writes, USE and CREATE DATABASE of another database (left
// out), a read-only session variable, DDL; everything lands in the chosen database.
void tst_ScriptRunJob::statementsOfEveryKind()
{
    ScratchDatabase db(u"script"_s);
    ScriptRunRequest request;
    request.database = db.name();
    request.skipTuningStatements = true;
    request.filePath = writeScript(
        "CREATE DATABASE elsewhere_never_made;\nUSE elsewhere_never_made;\n"
        "/*!40101 SET @@SESSION.max_allowed_packet = 1024 */;\n"
        "CREATE TABLE t (a INT PRIMARY KEY, b INT);\n"
        "DELIMITER ;;\n"
        "CREATE TRIGGER t_b BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.b = NEW.a * 2; "
        "SET NEW.b = NEW.b + 1; END;;\n"
        "CREATE PROCEDURE twice() BEGIN SELECT 1; SELECT 2; END;;\n"
        "DELIMITER ;\n"
        "INSERT INTO t (a) VALUES (1);\nSELECT * FROM t;\nCALL twice();\n"
        "INSERT INTO t (a) VALUES (2);\n");
    ScriptRunReport report;
    const JobOutcome outcome = run(request, report);

    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    QVERIFY(report.committed);
    QCOMPARE(report.succeeded, 7);
    QCOMPARE(report.skippedSwitches, 2);
    QCOMPARE(report.skippedTuning, 1);
    // The server had committed up to the last CREATE.
    QCOMPARE(report.keptStatements(), u"statements 1 to 3"_s);
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(b ORDER BY a) FROM %1.t"_s.arg(db.quotedName())),
             u"3,5"_s);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = "
                    "'elsewhere_never_made'"_s),
             u"0"_s);
}

// Statements that act on a whole database are left out and counted, however they are written:
// the table lands in the chosen database, and neither database is dropped (each keeps its row).
void tst_ScriptRunJob::staysInTheChosenDatabase_data()
{
    QTest::addColumn<QString>("script"); // %1: the chosen database, %2: another one
    QTest::addColumn<int>("switches");
    QTest::addColumn<int>("drops");
    const QString landed = u"CREATE TABLE landed (a INT);\n"_s;
    QTest::newRow("set-up script for the chosen database")
        << u"DROP DATABASE IF EXISTS %1;\nCREATE DATABASE %1;\nUSE %1;\n"_s + landed << 2 << 1;
    QTest::newRow("USE before a line break") << u"USE\n%2;\n"_s + landed << 1 << 0;
    QTest::newRow("USE before a tab") << u"use\t%2;\n"_s + landed << 1 << 0;
    QTest::newRow("versioned USE") << u"/*!40000 USE %2*/;\n"_s + landed << 1 << 0;
    QTest::newRow("DROP SCHEMA of another") << u"DROP SCHEMA %2;\n"_s + landed << 0 << 1;
    QTest::newRow("versioned drop and create")
        << u"/*!40000 DROP DATABASE IF EXISTS %2*/;\nCREATE DATABASE /*!32312 IF NOT EXISTS*/ "
           "%2;\nUSE %2;\n"_s +
               landed
        << 2 << 1;
    // The first words count however far into the statement they stand.
    const QString blanks(300, u' ');
    QTest::newRow("DROP far from DATABASE")
        << u"DROP"_s + blanks + u"DATABASE %2;\n"_s + landed << 0 << 1;
    QTest::newRow("DROP and DATABASE around a long executable comment")
        << u"DROP /*!40000"_s + blanks + u"*/ DATABASE %2;\n"_s + landed << 0 << 1;
    QTest::newRow("USE behind a long executable comment opening")
        << u"/*!40000"_s + blanks + u"USE %2*/;\n"_s + landed << 1 << 0;
    QTest::newRow("CREATE far from DATABASE")
        << u"CREATE\n"_s + blanks + u"\nDATABASE IF NOT EXISTS %2;\n"_s + landed << 1 << 0;
}

void tst_ScriptRunJob::staysInTheChosenDatabase()
{
    QFETCH(QString, script);
    QFETCH(int, switches);
    QFETCH(int, drops);
    ScratchDatabase chosen(u"chosen"_s);
    ScratchDatabase other(u"other"_s);
    for (const ScratchDatabase *db : {&chosen, &other})
        QVERIFY(db->exec(u"CREATE TABLE kept (a INT); INSERT INTO kept VALUES (1);"_s));
    ScriptRunRequest request;
    request.database = chosen.name();
    script.replace(u"%1"_s, chosen.quotedName()).replace(u"%2"_s, other.quotedName());
    request.filePath = writeScript(script.toUtf8());
    ScriptRunReport report;
    const JobOutcome outcome = run(request, report);

    for (const ScratchDatabase *db : {&chosen, &other})
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.kept"_s.arg(db->quotedName())), u"1"_s);
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(TABLE_SCHEMA) FROM information_schema.TABLES WHERE "
                    "TABLE_NAME = 'landed' AND TABLE_SCHEMA IN ('%1', '%2')"_s.arg(chosen.name(),
                                                                                   other.name())),
             chosen.name());
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    QCOMPARE(report.succeeded, 1);
    QCOMPARE(report.skippedSwitches, switches);
    QCOMPARE(report.skippedDrops, drops);
}

// A dump of a whole database as the standard tool writes it for moving databases (with its
// DROP DATABASE, CREATE DATABASE and USE) fills the chosen database and leaves its source as
// it was.
void tst_ScriptRunJob::dumpToolDatabaseFileRunsInTheChosenOne()
{
    ScratchDatabase shop(u"shop"_s);
    QVERIFY(shop.exec(u"CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20));"
                      "INSERT INTO items VALUES (1, 'pen'), (2, 'ink');"_s));
    QByteArray dump;
    QString messages;
    QVERIFY2(TestDatabase::runDumpTool(
                 {u"--skip-lock-tables"_s, u"--add-drop-database"_s, u"--databases"_s, shop.name()},
                 &dump, &messages),
             qPrintable(messages));
    QVERIFY(dump.contains("DROP DATABASE"));
    QVERIFY(shop.exec(u"INSERT INTO items VALUES (3, 'added after the dump')"_s));
    ScratchDatabase target(u"target"_s);
    ScriptRunRequest request;
    request.database = target.name();
    request.filePath = writeScript(dump);
    ScriptRunReport report;
    const JobOutcome outcome = run(request, report);

    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM %1.items"_s.arg(shop.quotedName())),
             u"1,2,3"_s);
    QCOMPARE(
        scalar(u"SELECT GROUP_CONCAT(name ORDER BY id) FROM %1.items"_s.arg(target.quotedName())),
        u"pen,ink"_s);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    QCOMPARE(report.skippedDrops, 1);
    QCOMPARE(report.skippedSwitches, 2);
}

// The standard client reads USE as a line of its own, which needs no delimiter: left out, it
// takes nothing of the next line with it, and whatever the file holds after it runs or fails.
void tst_ScriptRunJob::useLineStandsAlone_data()
{
    QTest::addColumn<QString>("script"); // %1: another database
    QTest::addColumn<int>("succeeded");
    QTest::addColumn<QString>("error");    // empty: the run is done
    QTest::addColumn<QString>("expected"); // routines:tables:rows of u1 in the chosen database

    const QString statements = u"CREATE PROCEDURE u_p1() SELECT 1;\nCREATE TABLE u1 (a INT);\n"
                               "INSERT INTO u1 VALUES (1);\n"_s;
    QTest::newRow("without_delimiter")
        << u"USE %1\n"_s + statements << 3 << QString() << u"u_p1:u1:1"_s;
    QTest::newRow("with_delimiter")
        << u"USE %1;\n"_s + statements << 3 << QString() << u"u_p1:u1:1"_s;
    // The test framework's form: the client's delimiter is then "||;", which the file never
    // writes, so the rest of the file is one statement, which the server refuses.
    QTest::newRow("delimiter_line_first")
        << u"delimiter ||;\n\nuse %1||\n\n--\n-- procedures\n--\nCREATE PROCEDURE u_p1()\nBEGIN\n"
           "  SELECT 1;\nEND||\n\nCREATE TABLE u1 (a INT)||\n"_s
        << 0 << u"You have an error in your SQL syntax"_s << u":"_s;
}

void tst_ScriptRunJob::useLineStandsAlone()
{
    QFETCH(QString, script);
    QFETCH(int, succeeded);
    QFETCH(QString, error);
    QFETCH(QString, expected);
    ScratchDatabase chosen(u"chosen"_s);
    ScratchDatabase other(u"other"_s);
    ScriptRunRequest request;
    request.database = chosen.name();
    request.filePath = writeScript(script.arg(other.name()).toUtf8());
    ScriptRunReport report;
    const JobOutcome outcome = run(request, report);

    QCOMPARE(report.skippedSwitches, 1);
    QCOMPARE(report.succeeded, succeeded); // "Found N statements" counts these and the failed
    QCOMPARE(report.failed, error.isEmpty() ? 0 : 1);
    if (error.isEmpty())
        QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    else
        QVERIFY2(outcome.error.contains(error), qPrintable(outcome.error));
    const auto made = [this](const ScratchDatabase &db) {
        const QString where = u"_SCHEMA = '%1'"_s.arg(db.name());
        QString found = scalar(u"SELECT GROUP_CONCAT(ROUTINE_NAME) FROM "
                               "information_schema.ROUTINES WHERE ROUTINE"_s +
                               where) +
                        u':' +
                        scalar(u"SELECT GROUP_CONCAT(TABLE_NAME) FROM information_schema.TABLES "
                               "WHERE TABLE"_s +
                               where);
        if (found.endsWith(u":u1"_s))
            found += u':' + scalar(u"SELECT GROUP_CONCAT(a) FROM %1.u1"_s.arg(db.quotedName()));
        return found;
    };
    QCOMPARE(made(chosen), expected);
    QCOMPARE(made(other), u":"_s);
}

// A script keeps the server's strict sql_mode, with NO_AUTO_VALUE_ON_ZERO added: a value that
// does not fit fails the run, which rolls back, instead of being cut or changed. A file's own
// SET sql_mode still applies, as dumps set theirs.
void tst_ScriptRunJob::serverStrictnessStays_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("error"); // empty: the run is done
    QTest::addColumn<QString>("rows");  // id:length of s:f, as the table holds them after the run
    const QString tooLong = u"INSERT INTO t VALUES (1, REPEAT('x', 300), 1);\n"_s;
    QTest::newRow("too long for the column")
        << tooLong << u"Data too long for column 's'"_s << QString();
    QTest::newRow("text into a FLOAT")
        << u"INSERT INTO t VALUES (1, 'a', 'abc');\n"_s << u"Incorrect double value"_s << QString();
    QTest::newRow("zero stays zero")
        << u"INSERT INTO t VALUES (0, 'a', 1);\n"_s << QString() << u"0:1:1"_s;
    QTest::newRow("file sets its own mode")
        << u"SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\n"_s + tooLong << QString()
        << u"1:200:1"_s;
    QTest::newRow("dump tool sets its own mode")
        << u"/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n"_s +
               tooLong
        << QString() << u"1:200:1"_s;
}

void tst_ScriptRunJob::serverStrictnessStays()
{
    QFETCH(QString, script);
    QFETCH(QString, error);
    QFETCH(QString, rows);
    ScratchDatabase db(u"strict"_s);
    QVERIFY(db.exec(u"CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, s VARCHAR(200), f FLOAT)"
                    " ENGINE=InnoDB"_s));
    QVERIFY(scalar(u"SELECT @@GLOBAL.sql_mode"_s).contains(u"STRICT_TRANS_TABLES"_s));
    ScriptRunRequest request;
    request.database = db.name();
    request.filePath = writeScript(script.toUtf8());
    ScriptRunReport report;
    const JobOutcome outcome = run(request, report);

    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(CONCAT_WS(':', id, LENGTH(s), f)) FROM %1.t"_s.arg(
                 db.quotedName())),
             rows);
    if (error.isEmpty()) {
        QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    } else {
        QVERIFY(outcome.isFailed());
        QVERIFY2(outcome.error.contains(error), qPrintable(outcome.error));
        QCOMPARE(report.failed, 1);
    }
}

// The file's UTF-8 text lands as the same characters in a database of another character set.
void tst_ScriptRunJob::textKeepsItsCharacters()
{
    ScratchDatabase db(u"script"_s);
    QVERIFY(db.exec(u"ALTER DATABASE %1 CHARACTER SET latin1 COLLATE latin1_swedish_ci;"
                    "CREATE TABLE l (s VARCHAR(20)) CHARACTER SET latin1;"_s.arg(db.quotedName())));
    ScriptRunRequest request;
    request.database = db.name();
    request.filePath = writeScript(u"INSERT INTO l VALUES ('Grüße à Zoë');"_s.toUtf8());
    ScriptRunReport report;
    QVERIFY(run(request, report).isDone());
    QCOMPARE(scalar(u"SELECT HEX(s) FROM %1.l"_s.arg(db.quotedName())),
             QString::fromLatin1(u"Grüße à Zoë"_s.toLatin1().toHex().toUpper()));
}

// mariadb-dump without --hex-blob writes binary values as raw bytes inside string literals:
// sent as they are, they come back byte for byte.
void tst_ScriptRunJob::dumpToolFileRestoresByteExact()
{
    ScratchDatabase source(u"dumped"_s);
    QVERIFY(ValueTable::create(source));
    QByteArray dump;
    QString messages;
    QVERIFY2(TestDatabase::runDumpTool({u"--skip-lock-tables"_s, source.name()}, &dump, &messages),
             qPrintable(messages));
    QVERIFY(dump.contains(QByteArray("\xff", 1))); // raw bytes, not hex
    ScratchDatabase target(u"restored"_s);
    QCOMPARE(runInto(target.name(), dump), QString());
    // The tool writes FLOATs with 6 digits, so the file itself does not hold every value: the
    // run must give what the standard client makes of the same file, byte for byte.
    ScratchDatabase replayed(u"replayed"_s);
    QString output;
    QVERIFY2(TestDatabase::runClient(replayed.name(), dump, &output), qPrintable(output));
    for (const QString &table : {ValueTable::name(), ValueTable::latin1Name()})
        QCOMPARE(ValueTable::compare(m_bridge, replayed.name(), table, target.name(), table),
                 QString());
}

// A mariadb-dump file with a row per INSERT, a trigger and a routine: its statements travel in
// batches of 150, also those that save and set the sql_mode around each stored program; only a
// mode or a client character set put back from a variable ends a batch, since a trigger or a
// function may have given the variable another value: the server tells the quoting after it.
// Nothing in such a file makes the run read the session's mode itself.
void tst_ScriptRunJob::dumpToolFileTravelsInFullBatches()
{
    ScratchDatabase source(u"batched"_s);
    QVERIFY(source.exec(
        u"CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(20));"
        "CREATE TRIGGER t_s BEFORE INSERT ON t FOR EACH ROW SET NEW.s = CONCAT(NEW.s, '\\\\');"
        "CREATE PROCEDURE p() SELECT 'it''s \\\\';"
        "INSERT INTO t SELECT seq, CONCAT('r\\'', seq) FROM seq_1_to_400"_s));
    QByteArray dump;
    QString messages;
    QVERIFY2(TestDatabase::runDumpTool({u"--skip-lock-tables"_s, u"--skip-extended-insert"_s,
                                        u"--routines"_s, source.name()},
                                       &dump, &messages),
             qPrintable(messages));
    ScratchDatabase target(u"batched"_s);
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    ScriptRunRequest request;
    request.database = target.name();
    request.filePath = writeScript(dump);
    ScriptRunReport report;
    const JobOutcome outcome = run(request, report);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(target.quotedName())), u"400"_s);

    const qulonglong job = jobSession(target);
    QVERIFY(job != 0);
    QList<qsizetype> batches;
    QStringList shortOnes; // the batches of fewer than 150 statements, but the last
    const QRegularExpression putBack(u"(SQL_MODE|character_set_client)\\s*=\\s*@\\w+\\s*\\*/$"_s,
                                     QRegularExpression::CaseInsensitiveOption);
    for (const QString &text : queryLog.statementsOf(job)) {
        // Left out: the connection's and the run's set-up, and its transaction's start and end.
        if (text.startsWith(u"SET NAMES"_s) || text.startsWith(u"USE "_s) ||
            text.startsWith(u"SET FOREIGN_KEY_CHECKS"_s) || text.startsWith(u"SET autocommit"_s) ||
            text.startsWith(u"SELECT @@SESSION.max_allowed_packet"_s) || text == u"COMMIT"_s)
            continue;
        batches.append(splitSqlStatements(text).size());
        if (batches.last() < 150)
            shortOnes.append(text);
    }
    QVERIFY2(batches.size() > 2, qPrintable(QString::number(batches.size())));
    QCOMPARE(std::accumulate(batches.cbegin(), batches.cend(), qsizetype(0)), report.succeeded);
    QVERIFY2(batches.count(150) >= 2, qPrintable(QString::number(batches.count(150))));
    if (batches.last() < 150)
        shortOnes.removeLast();
    for (const QString &text : std::as_const(shortOnes))
        QVERIFY2(putBack.match(text).hasMatch(), qPrintable(text.right(200)));
}

// A batch holds at most 150 statements and 1 MiB of them: the large INSERTs of a dump go one or a
// few to a text, since the server keeps the memory of every statement of a text until the text
// has run, and small ones still share one text.
void tst_ScriptRunJob::largeStatementsTravelApart_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("rowBytes");
    QTest::addColumn<QList<int>>("insertsPerText");
    QTest::newRow("rows_of_600_kb") << 4 << 600000 << QList<int>{1, 1, 1, 1};
    QTest::newRow("rows_of_300_kb") << 7 << 300000 << QList<int>{3, 3, 1};
    QTest::newRow("small_rows") << 400 << 40 << QList<int>{150, 150, 100};
}

void tst_ScriptRunJob::largeStatementsTravelApart()
{
    QFETCH(int, rows);
    QFETCH(int, rowBytes);
    QFETCH(QList<int>, insertsPerText);
    ScratchDatabase target(u"apart"_s);
    QVERIFY(target.exec(u"CREATE TABLE t (id INT PRIMARY KEY, v MEDIUMTEXT)"_s));
    QByteArray script;
    for (int i = 1; i <= rows; ++i)
        script += "INSERT INTO t VALUES (" + QByteArray::number(i) + ", '" +
                  QByteArray(rowBytes, 'x') + "');\n";
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    ScriptRunRequest request;
    request.database = target.name();
    request.filePath = writeScript(script);
    ScriptRunReport report;
    const JobOutcome outcome = run(request, report);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    QCOMPARE(scalar(u"SELECT CONCAT(COUNT(*), ' ', SUM(LENGTH(v))) FROM %1.t"_s.arg(
                 target.quotedName())),
             u"%1 %2"_s.arg(rows).arg(qint64(rows) * rowBytes));

    QList<int> sent; // the INSERT statements of each text that held any
    for (const QString &text : queryLog.statementsOf(jobSession(target))) {
        const QList<QString> statements = splitSqlStatements(text);
        const auto inserts =
            std::count_if(statements.cbegin(), statements.cend(), [](const QString &statement) {
                return statement.startsWith(u"INSERT"_s);
            });
        if (inserts > 0)
            sent.append(int(inserts));
    }
    QCOMPARE(sent, insertsPerText);
}

qulonglong tst_ScriptRunJob::jobSession(const ScratchDatabase &db)
{
    return m_bridge
        .executeScalar(u"SELECT thread_id FROM mysql.general_log WHERE command_type = 'Query' "
                       "AND argument LIKE 'USE %1%'"_s.arg(db.quotedName()))
        .toULongLong();
}

// The session's sql_mode is read right after a CALL and a SET STATEMENT ... FOR, whose report
// may not be the session's mode, and after no other statement: rows, and a SET of the mode,
// whose report is right, cost nothing more.
void tst_ScriptRunJob::sessionModeReadOnlyWhereTheReportMayMislead()
{
    ScratchDatabase db(u"script"_s);
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    ScriptRunRequest request;
    request.database = db.name();
    request.filePath =
        writeScript("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20));\n"
                    "CREATE PROCEDURE p() SELECT 1;\n"
                    "INSERT INTO t VALUES (1, 'a');\n"
                    "CALL p();\n"
                    "INSERT INTO t VALUES (2, 'b');\n"
                    "SET STATEMENT max_statement_time = 0 FOR INSERT INTO t VALUES (3, 'c');\n"
                    "INSERT INTO t VALUES (4, 'd');\n"
                    "SET sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');\n"
                    "INSERT INTO t VALUES (5, 'C:\\');\n");
    ScriptRunReport report;
    const JobOutcome outcome = run(request, report);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    QCOMPARE(scalar(u"SELECT v FROM %1.t WHERE id = 5"_s.arg(db.quotedName())), u"C:\\"_s);

    const QStringList sent = queryLog.statementsOf(jobSession(db));
    QStringList afterRead; // what came just before each read of the mode
    for (qsizetype i = 1; i < sent.size(); ++i) {
        if (sent.at(i).contains(u"@@SESSION.sql_mode LIMIT 1"_s))
            afterRead.append(sent.at(i - 1));
    }
    QCOMPARE(afterRead,
             (QStringList{u"CALL p()"_s, u"SET STATEMENT max_statement_time = 0 FOR INSERT INTO t "
                                         "VALUES (3, 'c')"_s}));
}

void tst_ScriptRunJob::localFileLoadReadsTheNamedFile_data()
{
    QTest::addColumn<QString>("name");  // as the statement names the file beside the script
    QTest::addColumn<bool>("inChunk");  // after an INSERT in a chunk of two statements
    QTest::addColumn<QString>("error"); // empty: the run is done
    QTest::newRow("relative_to_the_script") << u"'rows.csv'"_s << false << QString();
    QTest::newRow("escaped") << u"'./rows\\.csv'"_s << false << QString();
    QTest::newRow("missing") << u"'absent.csv'"_s << false << u"Cannot read the local file "_s;
    QTest::newRow("in_a_chunk") << u"'rows.csv'"_s << true << QString();
    QTest::newRow("missing_in_a_chunk")
        << u"'absent.csv'"_s << true << u"Cannot read the local file "_s;
    QTest::newRow("named_otherwise_in_a_chunk")
        << u"_utf8'rows.csv'"_s << true << u"reads only a file named in a plain string"_s;
}

// LOAD DATA LOCAL INFILE loads the file the statement names, a relative name from the script's
// folder, also after another statement of a chunk; the server gets no other, and a file it
// cannot get fails the statement alone, named, the connection staying in step for the rollback.
void tst_ScriptRunJob::localFileLoadReadsTheNamedFile()
{
    QFETCH(QString, name);
    QFETCH(bool, inChunk);
    QFETCH(QString, error);
    ScratchDatabase db(u"local"_s);
    QVERIFY(db.exec(u"CREATE TABLE l (id INT PRIMARY KEY, v VARCHAR(20))"_s));
    QTemporaryDir folder;
    QFile rows(folder.filePath(u"rows.csv"_s));
    QVERIFY(rows.open(QIODevice::WriteOnly) && rows.write("1,one\n2,two\n3,three\n") > 0);
    rows.close();
    QFile script(folder.filePath(u"load.sql"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    const QString load =
        u"LOAD DATA LOCAL INFILE %1 INTO TABLE l FIELDS TERMINATED BY ','"_s.arg(name);
    script.write((inChunk ? u"DELIMITER ;;\nINSERT INTO l VALUES (9, 'before'); %1;;\n"
                            "DELIMITER ;\nINSERT INTO l VALUES (10, 'after');\n"_s.arg(load)
                          : u"INSERT INTO l VALUES (9, 'before');\n%1;\n"
                            "INSERT INTO l VALUES (10, 'after');\n"_s.arg(load))
                     .toUtf8());
    script.close();
    ScriptRunRequest request;
    request.database = db.name();
    request.filePath = script.fileName();
    request.logErrors = true;
    QStringList log;
    const JobOutcome outcome = runLogged(request, log);
    const auto report = outcome.reportAs<ScriptRunReport>();

    const QString ids =
        scalar(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM %1.l"_s.arg(db.quotedName()));
    if (error.isEmpty()) {
        QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
        QCOMPARE(ids, u"1,2,3,9,10"_s);
        return;
    }
    QVERIFY2(outcome.error.contains(error), qPrintable(outcome.error));
    const int statement = inChunk ? 1 : 2;
    QCOMPARE(report.failed, 1);
    QCOMPARE(report.lastFailedStatement, statement);
    QVERIFY2(log.filter(u"[SQL] Error at statement %1: "_s.arg(statement)).size() == 1,
             qPrintable(log.join(u'\n')));
    QVERIFY2(log.filter(u"rollback failed"_s).isEmpty(), qPrintable(log.join(u'\n')));
    QCOMPARE(ids, QString()); // rolled back
}

void tst_ScriptRunJob::unnamedLocalFileFailsItsChunk_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<bool>("goOn");
    const QByteArray named =
        "LOAD DATA LOCAL INFILE 'd1.csv' INTO TABLE l FIELDS TERMINATED BY ','";
    const QByteArray unnamed = "EXECUTE IMMEDIATE 'LOAD DATA LOCAL INFILE ''secret.csv'' INTO "
                               "TABLE l FIELDS TERMINATED BY '',''' ";
    QTest::newRow("named_then_unnamed") << QByteArray(named + "; " + unnamed) << false;
    QTest::newRow("unnamed_then_named") << QByteArray(unnamed + "; " + named) << true;
    QTest::newRow("unnamed_after_an_insert")
        << QByteArray("INSERT INTO l VALUES (9, 'x'); " + unnamed) << true;
}

// A chunk whose statement asks for a file the script does not name, before or after one it
// names: the request fails that chunk like any failed statement, the statements after it run
// when the run goes on, and the run ends and rolls back, its connection in step: the rows are
// gone, and another session writes to the table at once.
void tst_ScriptRunJob::unnamedLocalFileFailsItsChunk()
{
    QFETCH(QByteArray, chunk);
    QFETCH(bool, goOn);
    ScratchDatabase db(u"local"_s);
    QTemporaryDir folder;
    for (const auto &[name, rows] :
         {std::pair{"d1.csv", "1,a\n2,b\n3,c\n"}, std::pair{"secret.csv", "7,secret\n"}}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(rows) > 0);
    }
    QFile script(folder.filePath(u"load.sql"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("CREATE TABLE l (id INT PRIMARY KEY, v VARCHAR(50));\nDELIMITER //\n" + chunk +
                 "//\nDELIMITER ;\nINSERT INTO l VALUES (200, 'end');\n");
    script.close();
    ScriptRunRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = db.name();
    request.filePath = script.fileName();
    request.logErrors = true;
    request.continueAfterErrors = std::make_shared<std::atomic<bool>>(goOn);
    JobHandle *job = JobRunner::instance()->start(
        u"script"_s, [request](JobContext &context) { return runSqlScript(context, request); },
        this);
    QStringList log;
    connect(job, &JobHandle::logged, this, [&log](const QStringList &lines) { log += lines; });
    QVERIFY(endsByItself(job, db.name()));

    const JobOutcome outcome = job->outcome();
    delete job;
    const QString refusal = u"Query failed: The server asked for the local file secret.csv: "
                            "only the file that the statement names in a plain string is read."_s;
    QCOMPARE(outcome.error, refusal);
    const auto report = outcome.reportAs<ScriptRunReport>();
    QCOMPARE(report.failed, 1);
    QCOMPARE(report.lastFailedStatement, 2);
    QCOMPARE(report.succeeded, goOn ? 2 : 1);
    QVERIFY2(log.contains(u"[SQL] Error at statement 2: "_s + refusal),
             qPrintable(log.join(u'\n')));
    QVERIFY2(log.filter(u"rollback failed"_s).isEmpty(), qPrintable(log.join(u'\n')));
    QVERIFY(writableByOthers(db.quotedName() + u".l"_s));
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM %1.l"_s.arg(db.quotedName())),
             u"500"_s);
}

// Cancel while the server runs a chunk that loads a named file and then asks for another: the
// run ends as cancelled, rolled back, and the table is free.
void tst_ScriptRunJob::cancelEndsARunInsideALoadChunk()
{
    ScratchDatabase db(u"local"_s);
    QVERIFY(db.exec(u"CREATE TABLE l (id INT PRIMARY KEY, v VARCHAR(50))"_s));
    QTemporaryDir folder;
    QFile rows(folder.filePath(u"d1.csv"_s));
    QVERIFY(rows.open(QIODevice::WriteOnly) && rows.write("1,a\n2,b\n3,c\n") > 0);
    rows.close();
    QFile script(folder.filePath(u"load.sql"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("DELIMITER //\nLOAD DATA LOCAL INFILE 'd1.csv' INTO TABLE l FIELDS TERMINATED "
                 "BY ','; SELECT SLEEP(300) AS load_chunk_marker; EXECUTE IMMEDIATE 'LOAD DATA "
                 "LOCAL INFILE ''secret.csv'' INTO TABLE l' //\nDELIMITER ;\n");
    script.close();
    ScriptRunRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = db.name();
    request.filePath = script.fileName();
    JobHandle *job = JobRunner::instance()->start(
        u"script"_s, [request](JobContext &context) { return runSqlScript(context, request); },
        this);
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(m_bridge, u"load_chunk_marker"_s) != 0,
                             kWaitMs);
    job->cancel();
    QVERIFY(endsByItself(job, db.name()));

    QVERIFY(job->outcome().isCancelled());
    delete job;
    QVERIFY(writableByOthers(db.quotedName() + u".l"_s));
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM %1.l"_s.arg(db.quotedName())),
             u"500"_s);
}

// On a server that takes packets of 1 MiB: batches of rows that together exceed it are cut
// below it, a statement of the largest size the server takes goes through, and a larger one
// (alone, or a row with the run's own mode around it) fails as that statement, unsent, with the
// sizes, instead of ending the session: the run goes on, and rolls back.
void tst_ScriptRunJob::statementsStayWithinTheServersPacketLimit()
{
    PrivateServer server;
    QVERIFY(server.isValid());
    constexpr qint64 kLimit = 1048576;
    {
        DatabaseBridge admin;
        QVERIFY(admin.connectSync(server.connectionInfo()).ok());
        QCOMPARE(admin
                     .executeNativeQuerySync(
                         u"SET GLOBAL max_allowed_packet = %1; CREATE DATABASE packets; "
                         "CREATE TABLE packets.t (id INT AUTO_INCREMENT PRIMARY KEY, v "
                         "MEDIUMTEXT)"_s.arg(kLimit))
                     .error,
                 QString());
    }
    // A statement of `size` bytes: `head`, a string literal, `tail`.
    const auto statementOf = [](qint64 size, const QByteArray &head,
                                const QByteArray &tail) -> QByteArray {
        return head + '\'' + QByteArray(size - head.size() - tail.size() - 2, 'x') + '\'' + tail;
    };
    QByteArray script;
    for (int i = 0; i < 200; ++i)
        script += "INSERT INTO t (v) VALUES ('" + QByteArray(10000, 'r') + "');\n";
    script += statementOf(kLimit - 2, "DO ", "") + ";\n";
    script += statementOf(kLimit - 1, "DO ", "") + ";\n";
    script += statementOf(kLimit + 10, "INSERT INTO t (v) VALUES (", ")") + ";\n";
    script += "INSERT INTO t (v) VALUES ('last');\n";
    ScriptRunRequest request;
    request.profile = server.connectionInfo();
    request.database = u"packets"_s;
    request.filePath = writeScript(script);
    request.logErrors = true;
    request.continueAfterErrors = std::make_shared<std::atomic<bool>>(true);
    QStringList log;
    const JobOutcome outcome = runLogged(request, log);

    const auto report = outcome.reportAs<ScriptRunReport>();
    const QString lines = outcome.error.left(300) + u'\n' + log.join(u'\n').left(3000);
    QVERIFY2(outcome.isFailed(), qPrintable(lines));
    QVERIFY2(report.failed == 2 && report.succeeded == 202, qPrintable(lines));
    const auto refused = [](int statement, qint64 size) {
        return u"[SQL] Error at statement %1: Query failed: The statement is %2 bytes long, larger "
               "than the server accepts: its max_allowed_packet of 1048576 bytes holds a "
               "statement of at most 1048574 bytes."_s.arg(statement)
                   .arg(size);
    };
    QVERIFY2(log.contains(refused(202, kLimit - 1)), qPrintable(lines));
    QVERIFY2(log.contains(refused(203, kLimit + 10)), qPrintable(lines));
    QVERIFY2(log.filter(u"rollback failed"_s).isEmpty(), qPrintable(lines));
    DatabaseBridge check;
    QVERIFY(check.connectSync(server.connectionInfo()).ok());
    QCOMPARE(check.executeScalar(u"SELECT COUNT(*) FROM packets.t"_s).toString(), u"0"_s);
}

// The stored programs of `db`, each with the sql_mode the server keeps with it, one per line.
QString tst_ScriptRunJob::programModes(const ScratchDatabase &db)
{
    const QString name = escapeSqlStringContents(db.name());
    const QueryResult result = m_bridge.executeNativeQuerySync(
        u"SELECT CONCAT(ROUTINE_TYPE, ' ', ROUTINE_NAME), SQL_MODE FROM "
        u"information_schema.ROUTINES "
        "WHERE ROUTINE_SCHEMA = '%1' "
        "UNION ALL SELECT CONCAT('TRIGGER ', TRIGGER_NAME), SQL_MODE "
        "FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '%1' "
        "UNION ALL SELECT CONCAT('EVENT ', EVENT_NAME), SQL_MODE FROM information_schema.EVENTS "
        "WHERE EVENT_SCHEMA = '%1' ORDER BY 1"_s.arg(name));
    if (!result.error.isEmpty())
        return result.error;
    QString modes;
    for (const QList<QVariant> &row : result.rows)
        modes += row.value(0).toString() + u": "_s + row.value(1).toString() + u'\n';
    return modes;
}

// What a plain session gets of the procedure add_zero, which inserts 0 into an AUTO_INCREMENT
// column: the ids, or the error of a call.
QString tst_ScriptRunJob::callAddZeroTwice(const ScratchDatabase &db)
{
    for (int call = 0; call < 2; ++call) {
        const QueryResult called =
            m_bridge.executeNativeQuerySync(u"CALL %1.add_zero()"_s.arg(db.quotedName()));
        if (!called.error.isEmpty())
            return called.error;
    }
    return scalar(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM %1.ai"_s.arg(db.quotedName()));
}

void tst_ScriptRunJob::storedProgramsKeepTheFilesMode_data()
{
    QTest::addColumn<QByteArray>("script");
    // Of the rows of ai after two calls of add_zero in a plain session, or the call's error: by
    // the run, and by the standard client where that differs (rows the file writes with id 0).
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("clientIds");
    // Statements of the file that fail: the run goes on after them, and the client is forced on.
    QTest::addColumn<int>("failures");

    const QByteArray table = "CREATE TABLE ai (id INT AUTO_INCREMENT PRIMARY KEY, v INT);\n";
    const QByteArray procedure =
        "CREATE PROCEDURE add_zero() BEGIN INSERT INTO ai VALUES (0, 1); END";
    const QString newIds = u"1,2"_s;
    const QString duplicate = u"Duplicate entry '0' for key 'PRIMARY'"_s;
    const auto row = [](const char *name, const QByteArray &script, const QString &ids,
                        int failures = 0, const QString &clientIds = QString()) {
        QTest::newRow(name) << script << ids << (clientIds.isEmpty() ? ids : clientIds) << failures;
    };
    row("every_kind",
        table + "DELIMITER $$\n" + procedure +
            "$$\n"
            "CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC RETURN x * 2$$\n"
            "CREATE TRIGGER ai_v BEFORE INSERT ON ai FOR EACH ROW BEGIN SET NEW.v = NEW.v + 1; "
            "END$$\n"
            "CREATE EVENT nightly ON SCHEDULE EVERY 1 DAY DISABLE DO "
            "INSERT INTO ai VALUES (0, 9)$$\n"
            "DELIMITER ;\n",
        newIds);
    row("definers_and_dump_comments",
        table + "DELIMITER ;;\n"
                "CREATE OR REPLACE DEFINER = CURRENT_USER PROCEDURE add_zero() BEGIN "
                "INSERT INTO ai VALUES (0, 1); END;;\n"
                "CREATE DEFINER=CURRENT_USER() AGGREGATE FUNCTION total(x INT) RETURNS INT BEGIN "
                "DECLARE s INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR NOT FOUND RETURN s; "
                "LOOP FETCH GROUP NEXT ROW; SET s = s + x; END LOOP; END;;\n"
                "/*!50003 CREATE*/ /*!50017 DEFINER=CURRENT_USER*/ /*!50003 TRIGGER ai_v BEFORE "
                "INSERT ON ai FOR EACH ROW SET NEW.v = NEW.v + 1 */;;\n"
                "/*!50106 CREATE*/ /*!50117 DEFINER=CURRENT_USER*/ /*!50106 EVENT nightly ON "
                "SCHEDULE EVERY 1 DAY DISABLE DO INSERT INTO ai VALUES (0, 9) */;;\n"
                "DELIMITER ;\n",
        newIds);
    row("mode_saved_and_put_back",
        "SET @saved = @@sql_mode;\nSET sql_mode = 'ANSI';\n" + table +
            "SET SESSION sql_mode = @saved;\nDELIMITER $$\n" + procedure + "$$\n",
        newIds);
    // Statements that make a program without starting with its CREATE.
    row("drop_and_create_in_one_chunk",
        table + "DELIMITER //\nDROP PROCEDURE IF EXISTS add_zero; " + procedure +
            " //\nDELIMITER ;\n",
        newIds);
    row("execute_immediate",
        table + "EXECUTE IMMEDIATE 'CREATE PROCEDURE add_zero() INSERT INTO ai VALUES (0, 1)';\n",
        newIds);
    row("prepared_event",
        table +
            "PREPARE made FROM 'CREATE EVENT nightly ON SCHEDULE EVERY 1 DAY DISABLE DO "
            "INSERT INTO ai VALUES (0, 9)';\nEXECUTE made;\nDEALLOCATE PREPARE made;\n"
            "DELIMITER $$\n" +
            procedure + "$$\n",
        newIds);
    row("package_under_oracle",
        table + "SET sql_mode = ORACLE;\nDELIMITER $$\n"
                "CREATE PACKAGE pkg AS PROCEDURE p; END; $$\n"
                "CREATE PACKAGE BODY pkg AS PROCEDURE p AS BEGIN NULL; END; END; $$\n"
                "CREATE PROCEDURE add_zero AS BEGIN INSERT INTO ai VALUES (0, 1); END; $$\n",
        newIds);
    // Modes the file sets from what the session holds.
    row("zero_mode_saved_and_put_back",
        "SET sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\nSET @saved = @@sql_mode;\n"
        "SET sql_mode = 'ANSI_QUOTES';\n" +
            table +
            "CREATE PROCEDURE quoted() SELECT \"x\" FROM ai;\nSET sql_mode = @saved;\n"
            "DELIMITER $$\n" +
            procedure + "$$\n",
        duplicate);
    row("concat_of_the_mode",
        "SET sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\n"
        "SET sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES');\n" +
            table + "DELIMITER $$\n" + procedure + "$$\n",
        duplicate);
    row("replace_of_the_mode",
        "SET sql_mode = REPLACE(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO', '');\n" + table +
            "DELIMITER $$\n" + procedure + "$$\n",
        newIds);
    row("failed_set",
        table + "SET sql_mode = 'NO_AUTO_VALUE_ON_ZERO,NO_SUCH_MODE';\nDELIMITER $$\n" + procedure +
            "$$\n",
        newIds, 1);
    row("set_in_the_creates_chunk",
        table + "DELIMITER //\n" + procedure +
            "; SET sql_mode = 'ANSI_QUOTES' //\nCREATE TABLE \"t2\" (a INT) //\n",
        newIds);
    // Guards: a mode the file sets itself is kept exactly, the flag of zeros included, and the
    // file's own rows keep their 0 until the file sets a mode of its own.
    row("file_sets_zero_values",
        "SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\n" + table + "DELIMITER $$\n" + procedure +
            "$$\n",
        duplicate);
    row("file_sets_another_mode",
        "/*!50003 SET sql_mode = 'STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION' */;\n" + table +
            "DELIMITER $$\n" + procedure + "$$\n",
        newIds);
    row("file_rows_keep_their_zero",
        table + "INSERT INTO ai VALUES (0, 0);\nDELIMITER $$\n" + procedure + "$$\n", u"0,1,2"_s, 0,
        u"1,2,3"_s);
    row("failed_row_puts_the_mode_back",
        table +
            "INSERT INTO ai VALUES (0, 0);\nINSERT INTO no_such_table VALUES (1);\n"
            "INSERT INTO ai VALUES (7, 0);\nDELIMITER $$\n" +
            procedure + "$$\n",
        u"0,7,8,9"_s, 1, u"1,7,8,9"_s);
    row("rows_after_the_files_mode",
        table +
            "INSERT INTO ai VALUES (0, 0);\nSET sql_mode = 'STRICT_ALL_TABLES';\n"
            "INSERT INTO ai VALUES (0, 0);\nDELIMITER $$\n" +
            procedure + "$$\n",
        u"0,1,2,3"_s, 0, u"1,2,3,4"_s);
}

// The run writes its rows with NO_AUTO_VALUE_ON_ZERO added to its session's sql_mode, but the
// server keeps the session's mode with every stored program: each is made under the mode the
// file's own statements gave the session, as the standard client makes it, however the file
// makes it and however it sets its mode.
void tst_ScriptRunJob::storedProgramsKeepTheFilesMode()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, ids);
    QFETCH(QString, clientIds);
    QFETCH(int, failures);
    ScratchDatabase ran(u"script"_s);
    ScriptRunRequest request;
    request.database = ran.name();
    request.filePath = writeScript(script);
    request.continueAfterErrors = std::make_shared<std::atomic<bool>>(true);
    ScriptRunReport report;
    const JobOutcome outcome = run(request, report);
    QVERIFY2(outcome.isDone() == (failures == 0), qPrintable(outcome.error));
    QCOMPARE(report.failed, failures);
    QVERIFY(report.readToEnd);
    ScratchDatabase replayed(u"replayed"_s);
    QString output;
    QVERIFY2(TestDatabase::runClient(replayed.name(), script, &output, {u"--force"_s}),
             qPrintable(output));
    QCOMPARE(output.count(u"ERROR "_s), failures);

    const QString modes = programModes(ran);
    QVERIFY2(modes.contains(u"PROCEDURE add_zero: "_s), qPrintable(modes));
    QCOMPARE(modes, programModes(replayed));
    const QString called = callAddZeroTwice(ran);
    QCOMPARE(called, ids);
    const QString clientCalled = callAddZeroTwice(replayed);
    QCOMPARE(clientCalled, clientIds);
}

// A mariadb-dump file sets each routine's, trigger's and event's mode before making it, the
// flag of zeros included where the program had it: each comes back with its own.
void tst_ScriptRunJob::dumpToolProgramsKeepTheirModes()
{
    ScratchDatabase source(u"dumped"_s);
    QVERIFY(source.exec(
        u"CREATE TABLE ai (id INT AUTO_INCREMENT PRIMARY KEY, v INT);"
        "SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO,STRICT_TRANS_TABLES';"
        "CREATE PROCEDURE add_zero() BEGIN INSERT INTO ai VALUES (0, 1); END;"
        "SET SESSION sql_mode = 'ANSI_QUOTES';"
        "CREATE FUNCTION one() RETURNS INT DETERMINISTIC RETURN 1;"
        "SET SESSION sql_mode = DEFAULT;"
        "CREATE TRIGGER ai_v BEFORE INSERT ON ai FOR EACH ROW SET NEW.v = NEW.v + 1;"
        "SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO';"
        "CREATE EVENT nightly ON SCHEDULE EVERY 1 DAY DISABLE DO INSERT INTO ai VALUES (0, 9);"_s));
    QByteArray dump;
    QString messages;
    QVERIFY2(TestDatabase::runDumpTool({u"--routines"_s, u"--triggers"_s, u"--events"_s,
                                        u"--skip-lock-tables"_s, source.name()},
                                       &dump, &messages),
             qPrintable(messages));
    ScratchDatabase target(u"restored"_s);
    QCOMPARE(runInto(target.name(), dump), QString());
    const QString modes = programModes(source);
    QCOMPARE(modes.count(u'\n'), 4);
    QCOMPARE(programModes(target), modes);
}

// mariadb-dump's file in Big5 or GBK holds each routine's body as it was made, in utf8mb4, between
// SETs of character_set_client: the run follows the session's character set from one to the
// other, as the server reads the file, so a body whose backslash follows a character (愧 is
// E6 84 A7 in UTF-8, and A7 5C reads as one character in Big5 and GBK) comes back as it was,
// and so do the rows written in the file's own character set. (The mariadb client reads the
// whole file in the character set it was given, and fails on such a body.)
void tst_ScriptRunJob::dumpToolFileFollowsTheSessionsCharacterSet_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("text"); // two characters with 0x5C for their second byte
    QTest::newRow("big5") << u"big5"_s << u"功許"_s;
    QTest::newRow("gbk") << u"gbk"_s << u"乗俓"_s;
}

void tst_ScriptRunJob::dumpToolFileFollowsTheSessionsCharacterSet()
{
    QFETCH(QString, charset);
    QFETCH(QString, text);
    ScratchDatabase source(u"dumped"_s);
    QVERIFY(source.exec(u"CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20)) CHARACTER SET utf8mb4;"
                        "INSERT INTO t VALUES (1, '%1\\\\'), (2, '%2''%2');"
                        "CREATE PROCEDURE p() SELECT '愧\\\\', 'x';"_s.arg(text, text.left(1))));
    QByteArray dump;
    QString messages;
    QVERIFY2(TestDatabase::runDumpTool({u"--routines"_s, u"--skip-lock-tables"_s,
                                        u"--default-character-set="_s + charset, source.name()},
                                       &dump, &messages),
             qPrintable(messages));
    ScratchDatabase target(u"restored"_s);
    QCOMPARE(runInto(target.name(), dump), QString());
    const auto held = [this](const ScratchDatabase &db) {
        return scalar(
            u"SELECT CONCAT((SELECT GROUP_CONCAT(id, ':', HEX(v) ORDER BY id) FROM %1.t), "
            "' ', (SELECT HEX(ROUTINE_DEFINITION) FROM information_schema.ROUTINES "
            "WHERE ROUTINE_SCHEMA = %2))"_s.arg(db.quotedName(), toSqlLiteral(db.name())));
    };
    QCOMPARE(held(target), held(source));
}

// The job's connection killed while a statement runs: the run fails with the server's text, and
// nothing is sent again on a new session.
void tst_ScriptRunJob::killedConnectionFailsTheRun()
{
    ScratchDatabase db(u"script"_s);
    QVERIFY(db.exec(u"CREATE TABLE counter (n INT) ENGINE=Aria TRANSACTIONAL=0;"
                    "INSERT INTO counter VALUES (0);"_s));
    ScriptRunRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = db.name();
    request.filePath = writeScript("UPDATE counter SET n = n + 1;\nUPDATE counter SET n = n + 1;\n"
                                   "SELECT SLEEP(300) AS held_by_the_test;\n"
                                   "UPDATE counter SET n = n + 1;\n");
    request.continueAfterErrors = std::make_shared<std::atomic<bool>>(true);
    JobHandle *job = JobRunner::instance()->start(
        u"script"_s, [request](JobContext &context) { return runSqlScript(context, request); },
        this);
    qulonglong session = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        (session = TestDatabase::sessionRunning(m_bridge, u"held_by_the_test"_s)) != 0, kWaitMs);
    QVERIFY(TestDatabase::endSession(m_bridge, session));
    QSignalSpy finished(job, &JobHandle::finished);
    QVERIFY(!job->isRunning() || finished.wait(kWaitMs));

    const JobOutcome outcome = job->outcome();
    QVERIFY(outcome.isFailed());
    const auto report = outcome.reportAs<ScriptRunReport>();
    QCOMPARE(report.succeeded, 2);
    QCOMPARE(report.failed, 1);
    QCOMPARE(scalar(u"SELECT n FROM %1.counter"_s.arg(db.quotedName())), u"2"_s);
}

// A batch whose results do not match its statements fails the run, named by its first
// statement, instead of succeeding. Here the server reads a Shift-JIS character whose second byte
// is a backslash as one character, where the run took the backslash for an escape, and with it
// two statements for one: the file keeps the server from reporting its new client character set.
void tst_ScriptRunJob::unmatchedResultsFailTheRun()
{
    ScratchDatabase db(u"script"_s);
    ScriptRunRequest request;
    request.database = db.name();
    request.logErrors = true;
    request.filePath =
        writeScript("SET SESSION session_track_system_variables = '';\n"
                    "CREATE TABLE s (id INT PRIMARY KEY, v VARCHAR(10)) CHARACTER SET sjis;\n"
                    "SET NAMES sjis;\n"
                    "INSERT INTO s VALUES (1, '\x95\x5c');\n"
                    "INSERT INTO s VALUES (2, 'x') /* ' */;\n"
                    "INSERT INTO s VALUES (3, 'y');\n");
    QStringList log;
    const JobOutcome outcome = runLogged(request, log);

    QVERIFY(outcome.isFailed());
    QVERIFY2(outcome.error.contains(u"The server gave 5 results for the 4 statements sent with "
                                    "statements 4 to 5"_s),
             qPrintable(outcome.error));
    const auto report = outcome.reportAs<ScriptRunReport>();
    QCOMPARE(report.failed, 1);
    QCOMPARE(report.lastFailedStatement, 4);
    QCOMPARE(log.filter(u"[SQL] Error at statement 4: Query failed: The server gave"_s).size(), 1);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.s"_s.arg(db.quotedName())), u"0"_s);
}

// A script that left an XA transaction open makes the server refuse the run's rollback: the run
// still fails with the statement's error, and the log says the rollback failed and why.
void tst_ScriptRunJob::refusedRollbackIsLogged()
{
    ScratchDatabase db(u"script"_s);
    QVERIFY(db.exec(u"CREATE TABLE rows_in (a INT) ENGINE=InnoDB"_s));
    ScriptRunRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = db.name();
    request.filePath = writeScript("COMMIT;\nXA START 'left_open';\n"
                                   "INSERT INTO rows_in VALUES (1);\n"
                                   "INSERT INTO no_such_table VALUES (1);\n");
    JobHandle *job = JobRunner::instance()->start(
        u"script"_s, [request](JobContext &context) { return runSqlScript(context, request); },
        this);
    QStringList log;
    connect(job, &JobHandle::logged, this, [&log](const QStringList &lines) { log += lines; });
    QSignalSpy finished(job, &JobHandle::finished);
    QVERIFY(!job->isRunning() || finished.wait(kWaitMs));

    const JobOutcome outcome = job->outcome();
    QVERIFY(outcome.isFailed());
    QVERIFY2(outcome.error.startsWith(u"Query failed: "_s), qPrintable(outcome.error));
    const QStringList refused = log.filter(u"[SQL] Warning: The rollback failed: "_s);
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused.first().contains(u"XAER_RMFAIL"_s), qPrintable(refused.first()));
    delete job;
    // The job's connection has closed: the server discarded the XA transaction with it.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.rows_in"_s.arg(db.quotedName())), u"0"_s);
}

// A file that holds nothing to run (a byte-order mark and comments) still commits.
void tst_ScriptRunJob::emptyScript()
{
    ScratchDatabase db(u"script"_s);
    ScriptRunRequest request;
    request.database = db.name();
    request.filePath = writeScript("\xEF\xBB\xBF-- nothing here\n/* at all */\n");
    ScriptRunReport report;
    QVERIFY(run(request, report).isDone());
    QVERIFY(report.committed);
    QCOMPARE(report.succeeded, 0);

    request.filePath = m_folder.filePath(u"missing.sql"_s);
    const JobOutcome missing = run(request, report = {});
    QVERIFY(missing.isFailed());
    QVERIFY(!report.fileOpened);
}

// Many small statements, far less than what the reader takes at a time, the second batch held
// by a lock the test owns: the progress meanwhile lies where the first batch's last statement
// ends, not at the file's end. The reports rise, and only the one after the commit reaches the
// maximum.
void tst_ScriptRunJob::progressFollowsTheBatchesRun()
{
    ScratchDatabase db(u"progress"_s);
    QVERIFY(db.exec(u"CREATE TABLE t (a INT)"_s));
    const QString lock = u"progress_"_s + db.name();
    QByteArray script;
    QList<qint64> ends;
    for (int i = 1; i <= 2000; ++i) {
        if (i == 151)
            script += "SELECT GET_LOCK('" + lock.toUtf8() + "', 300) AS progress_marker;";
        else
            script += "INSERT INTO t VALUES (" + QByteArray::number(i) + ");";
        ends.append(script.size());
        script += '\n';
    }
    QCOMPARE(scalar(u"SELECT GET_LOCK('%1', 0)"_s.arg(lock)), u"1"_s);
    auto release = qScopeGuard([&] { scalar(u"SELECT RELEASE_LOCK('%1')"_s.arg(lock)); });
    ScriptRunRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = db.name();
    request.filePath = writeScript(script);
    QList<std::pair<qint64, qint64>> reports;
    QObject scope; // the job and its reports end with the test
    JobHandle *job = JobRunner::instance()->start(
        u"script"_s, [request](JobContext &context) { return runSqlScript(context, request); },
        &scope);
    connect(job, &JobHandle::progressChanged, &scope, [&reports](qint64 value, qint64 maximum) {
        reports.append({value, maximum});
    });
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(m_bridge, u"progress_marker"_s) != 0,
                             kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), kWaitMs);
    QCOMPARE(reports.first().first, ends.at(149));
    QVERIFY(reports.first().first < reports.first().second);

    release.dismiss();
    QCOMPARE(scalar(u"SELECT RELEASE_LOCK('%1')"_s.arg(lock)), u"1"_s);
    QSignalSpy finished(job, &JobHandle::finished);
    QVERIFY(!job->isRunning() || finished.wait(kWaitMs));
    QVERIFY2(job->outcome().isDone(), qPrintable(job->outcome().error));
    QVERIFY(reports.size() > 1);
    for (qsizetype i = 1; i < reports.size(); ++i)
        QVERIFY2(reports.at(i).first >= reports.at(i - 1).first, qPrintable(QString::number(i)));
    for (qsizetype i = 0; i + 1 < reports.size(); ++i)
        QVERIFY2(reports.at(i).first < reports.at(i).second, qPrintable(QString::number(i)));
    QCOMPARE(reports.last().first, reports.last().second);
}

QTEST_MAIN(tst_ScriptRunJob)
#include "tst_ScriptRunJob.moc"
