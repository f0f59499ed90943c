#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "HoldingProxy.h"
#include "PrivateServer.h"
#include "ServerQueryLog.h"
#include "StopReach.h"
#include "TestDatabase.h"

#include <QFile>
#include <QFutureSynchronizer>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <chrono>
#include <future>

Q_DECLARE_METATYPE(QMetaType::Type)

namespace {

// Kills the bridge's session from a second connection, as a DBA or a server restart would.
bool killSession(DatabaseBridge &victim)
{
    return TestDatabase::endSession(victim.serverConnectionId());
}

// How the session of a bridge ends before its next call.
enum class Loss {
    Killed,
    TimedOut,        // the server ends it after its own wait_timeout
    ReconnectFailed, // killed while no new session could log in, and the calls found it so
};

// A call of each kind the program makes, for a row of a table: what it sent, and its error.
struct Call
{
    QString sent;
    std::function<QString(DatabaseBridge &)> run;
};

QString errorOf(const ResultError &result)
{
    return result.error;
}

// A query tab's unit, as the tab runs its text: the error of the text.
QString runAsTab(DatabaseBridge &bridge, const QString &tab, const QString &text)
{
    return bridge.runExclusiveSync([&](BridgeSession &session) {
        session.sendForTab(tab);
        const QueryResult result = session.query(text);
        static_cast<void>(session.noteUserText());
        return result.error;
    });
}

const QString kQueryOneRefusal = QStringLiteral(
    "Not sent: the query tab \"Query 1\" has a transaction open on this connection, which this "
    "would commit, roll back or add to. Commit it or roll it back (COMMIT or ROLLBACK in a query "
    "tab of this connection), then try again.");

// A way the program sends a text and reads its results: the text's error.
using Road = std::function<QString(DatabaseBridge &, const QString &)>;

} // namespace

Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Loss)

class tst_DatabaseBridge : public QObject
{
    Q_OBJECT

private slots:
    void init() { VADREL_REQUIRE_TEST_DATABASE(); }

    void connectsWithNoDefaultSchema();
    void connectFailures_data();
    void connectFailures();
    void failedConnectLeavesBridgeUnconnected();
    void notConnectedIsAnError();
    void cancelOfSilentConnectDoesNotBlock();
    void disconnectAndDestruction();

    void valueConversion_data();
    void valueConversion();
    void placeholders_data();
    void placeholders();
    void placeholderErrors();
    void binaryAndBoolParameters();
    void parameterValuesStayOutOfTheLog();
    void affectedRowsCountFoundRows();
    void laterStatementErrorsAreReported();
    void failureWhileRowsAreReadEndsTheText_data();
    void failureWhileRowsAreReadEndsTheText();
    void textTellsHowFarItGot_data();
    void textTellsHowFarItGot();
    void statementsReportTheSession();
    void localFilesAreReadOnlyWhereGranted();
    void refusedFileRequestKeepsTheTextInStep_data();
    void refusedFileRequestKeepsTheTextInStep();
    void multiStatementsCanBeTurnedOff();
    void builtStatementGoesAlone();
    void statementsAreSentWithTheirFullLength();
    void scalarAndLists();
    void scriptSignalIsShortened();
    void concurrentFailuresKeepTheirOwnErrors();

    void killInsideTransactionCommitsNothing();
    void killOutsideTransactionIsSurvivedInTheSameDatabase();
    void writeIsNotRepeatedAfterLostConnection();
    void firstCallAfterALossGoesOn_data();
    void firstCallAfterALossGoesOn();
    void unitStaysInTheSessionItRanIn_data();
    void unitStaysInTheSessionItRanIn();
    void unitKeptToItsSessionNeverReachesANewOne();
    void commitRestoresAutocommit();
    void programWorkBesideTheUsersTransaction_data();
    void programWorkBesideTheUsersTransaction();
    void usersAutocommitOffOutlivesTheProgramsTransaction();
    void programReadsEndTheTransactionTheyOpened_data();
    void programReadsEndTheTransactionTheyOpened();
    void aNewSessionHoldsNoUserTransaction();
    void exclusiveUnitsDoNotInterleave();
    void busyConnectionLeavesThePoolToTheOthers();
    void killReachesOnlyTheUnitItNames();
    void killBeforeTheServerBeginsEndsTheStatement();
    void killReachesTheSessionTheStatementRunsIn_data();
    void killReachesTheSessionTheStatementRunsIn();
    void killGoesOnWhileTheServerDoesNotAnswer();
    void stoppedReadsAreRefused_data();
    void stoppedReadsAreRefused();
    void stopOfReadsEndsTheRunningReadOnly();
    void jobBridgeIsASeparateSession();
};

void tst_DatabaseBridge::connectsWithNoDefaultSchema()
{
    DatabaseBridge bridge;
    QFuture<bool> connected = bridge.connectAsync(TestDatabase::connectionInfo());
    QVERIFY(connected.result());
    QVERIFY(!bridge.connectWasCancelled());
    QVERIFY(bridge.serverConnectionId() > 0);
    const QueryResult result =
        bridge.executeNativeQuerySync(QStringLiteral("SELECT DATABASE(), @@character_set_client"));
    QCOMPARE(result.error, QString());
    QCOMPARE(result.rows.size(), 1);
    QVERIFY(!result.rows[0][0].isValid());
    QCOMPARE(result.rows[0][1].toString(), QStringLiteral("utf8mb4"));
    QCOMPARE(bridge.connectionInfo().port, TestDatabase::connectionInfo().port);
}

void tst_DatabaseBridge::connectFailures_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong_password") << "password"
                                    << "Access denied";
    QTest::newRow("unknown_schema") << "database"
                                    << "Unknown database";
    QTest::newRow("closed_port") << "port"
                                 << "Can't connect";
}

void tst_DatabaseBridge::connectFailures()
{
    QFETCH(QString, field);
    QFETCH(QString, message);
    ConnectionInfo info = TestDatabase::connectionInfo();
    if (field == QLatin1String("password")) {
        info.password = QStringLiteral("not the password");
    } else if (field == QLatin1String("database")) {
        info.database = QStringLiteral("no_such_database_here");
    } else {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        info.port = probe.serverPort();
        probe.close();
    }
    DatabaseBridge bridge;
    QVERIFY(!bridge.connectAsync(info).result());
    QVERIFY2(bridge.lastError().startsWith(QStringLiteral("Lỗi kết nối MySQL: ")),
             qPrintable(bridge.lastError()));
    QVERIFY2(bridge.lastError().contains(message), qPrintable(bridge.lastError()));
}

void tst_DatabaseBridge::failedConnectLeavesBridgeUnconnected()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    ConnectionInfo wrong = TestDatabase::connectionInfo();
    wrong.password = QStringLiteral("wrong");
    QVERIFY(!bridge.connectSync(wrong).ok());
    const QString failure = bridge.lastError();
    QCOMPARE(bridge.executeNativeQuerySync(QStringLiteral("SELECT 1")).error,
             QStringLiteral("Not connected"));

    // The text of a failure outlives a later success.
    QVERIFY(TestDatabase::connect(bridge));
    QCOMPARE(bridge.lastError(), failure);
}

void tst_DatabaseBridge::notConnectedIsAnError()
{
    DatabaseBridge bridge;
    QSignalSpy executed(&bridge, &DatabaseBridge::queryExecuted);
    QCOMPARE(bridge.executeNativeQuerySync(QStringLiteral("SELECT 1")).error,
             QStringLiteral("Not connected"));
    QVERIFY(!bridge.executeScriptSync(QStringLiteral("SELECT 1"), true));
    QCOMPARE(bridge.lastError(), QStringLiteral("Not connected"));
    QVERIFY(!bridge.executeUpdateSync(QStringLiteral("DO ?"), {1}));
    QVERIFY(!bridge.startTransaction());
    QVERIFY(!bridge.commit());
    QVERIFY(!bridge.executeScalar(QStringLiteral("SELECT 1")).isValid());
    QVERIFY(bridge.getDatabases().result().isEmpty());
    QVERIFY(!bridge.getSchemaCharsetSync(QStringLiteral("mysql")).valid);
    QTRY_COMPARE_WITH_TIMEOUT(executed.size(), 3,
                              20000); // the query, the script and the charset look-up

    // The forms that carry their error say why there is nothing.
    const QString notConnected = QStringLiteral("Not connected");
    QCOMPARE(bridge.executeScalarResult(QStringLiteral("SELECT 1")).error, notConnected);
    QCOMPARE(bridge.executeUpdateResult(QStringLiteral("DO 1"), {}).result().error, notConnected);
    QCOMPARE(bridge.executeScriptResultSync(QStringLiteral("DO 1"), false).error, notConnected);
    QCOMPARE(bridge.getDatabasesResult().result().error, notConnected);
    QCOMPARE(bridge.getTablesResult(QStringLiteral("mysql")).result().error, notConnected);
    QCOMPARE(
        bridge.getColumnsResult(QStringLiteral("mysql"), QStringLiteral("user")).result().error,
        notConnected);
}

void tst_DatabaseBridge::cancelOfSilentConnectDoesNotBlock()
{
    // A listener that accepts and never speaks: the client waits for a greeting until the
    // connect timeout, shortened here so the test does not wait out the usual 10 s.
    DatabaseBridge::setConnectTimeout(1);
    const auto restore = qScopeGuard([] { DatabaseBridge::setConnectTimeout(10); });
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ConnectionInfo info = TestDatabase::connectionInfo();
    info.port = silent.serverPort();

    DatabaseBridge bridge;
    QFuture<bool> connecting = bridge.connectAsync(info);
    QTRY_VERIFY(silent.hasPendingConnections() || connecting.isFinished());
    bridge.cancelConnect(); // must not wait for the running connect
    QVERIFY(bridge.connectWasCancelled());
    QVERIFY(!connecting.isFinished());
    QVERIFY(!connecting.result());
    QVERIFY(bridge.connectWasCancelled());

    // Without a cancel the timeout ends the connect with the library's reason.
    const ConnectResult timedOut = bridge.connectAsyncResult(info).result();
    QVERIFY(!timedOut.connected);
    QVERIFY(!timedOut.cancelled);
    QVERIFY2(timedOut.error.startsWith(QStringLiteral("Lỗi kết nối MySQL: ")),
             qPrintable(timedOut.error));

    QVERIFY(TestDatabase::connect(bridge));
    QFuture<ConnectResult> again = bridge.connectAsyncResult(TestDatabase::connectionInfo());
    QVERIFY(!bridge.connectWasCancelled());
    QVERIFY(again.result().connected);
    QVERIFY(again.result().error.isEmpty());
}

void tst_DatabaseBridge::disconnectAndDestruction()
{
    auto bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*bridge));
    QSignalSpy disconnected(bridge.get(), &DatabaseBridge::disconnected);
    bridge->disconnectAsync();
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 20000);
    QCOMPARE(bridge->executeNativeQuerySync(QStringLiteral("SELECT 1")).error,
             QStringLiteral("Not connected"));

    QVERIFY(TestDatabase::connect(*bridge));
    // Work still queued on the pool keeps the bridge alive until it is done.
    QFuture<QueryResult> pending = bridge->executeNativeQuery(QStringLiteral("SELECT SLEEP(0.2)"));
    bridge.reset();
    QCOMPARE(disconnected.size(), 1);
    QCOMPARE(pending.result().error, QString());
}

void tst_DatabaseBridge::valueConversion_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QVariant>("expected");

    auto row = [](const char *tag, const char *type, const char *literal, const QVariant &value) {
        QTest::newRow(tag) << QString::fromLatin1(type) << QString::fromUtf8(literal) << value;
    };
    row("null", "INT", "NULL", QVariant());
    row("tinyint", "TINYINT", "-128", QVariant(int(-128)));
    row("smallint", "SMALLINT UNSIGNED", "65535", QVariant(int(65535)));
    row("year", "YEAR", "2024", QVariant(int(2024)));
    row("mediumint", "MEDIUMINT", "-8388608", QVariant(qlonglong(-8388608)));
    row("int_unsigned_max", "INT UNSIGNED", "4294967295", QVariant(qlonglong(4294967295LL)));
    row("bigint_min", "BIGINT", "-9223372036854775808",
        QVariant(qlonglong(std::numeric_limits<qlonglong>::min())));
    row("bigint_unsigned_max", "BIGINT UNSIGNED", "18446744073709551615",
        QVariant(qulonglong(std::numeric_limits<qulonglong>::max())));
    row("decimal", "DECIMAL(30,10)", "12345678901234567890.0123456789",
        QVariant(QStringLiteral("12345678901234567890.0123456789")));
    row("float", "FLOAT", "1.5", QVariant(1.5f));
    row("double", "DOUBLE", "-2.25e100", QVariant(-2.25e100));
    row("date", "DATE", "'9999-12-31'", QVariant(QStringLiteral("9999-12-31")));
    row("datetime", "DATETIME(6)", "'1000-01-01 00:00:00.000001'",
        QVariant(QStringLiteral("1000-01-01 00:00:00.000001")));
    row("time", "TIME", "'-838:59:59'", QVariant(QStringLiteral("-838:59:59")));
    row("bit", "BIT(8)", "b'10100101'", QVariant(QByteArray("\xa5", 1)));
    row("blob_not_utf8", "BLOB", "X'00FF80C3'", QVariant(QByteArray("\x00\xff\x80\xc3", 4)));
    row("empty_blob", "VARBINARY(4)", "X''", QVariant(QByteArray("")));
    row("text_4byte", "VARCHAR(20)", "'a😀é'", QVariant(QString::fromUtf8("a😀é")));
    row("empty_text", "TEXT", "''", QVariant(QString::fromLatin1("")));
    row("json", "JSON", "'{\"k\": [1, 2]}'", QVariant(QStringLiteral("{\"k\": [1, 2]}")));
    row("enum", "ENUM('x','y')", "'y'", QVariant(QStringLiteral("y")));
}

void tst_DatabaseBridge::valueConversion()
{
    QFETCH(QString, type);
    QFETCH(QString, literal);
    QFETCH(QVariant, expected);

    ScratchDatabase db;
    QVERIFY(db.isValid());
    QVERIFY(db.exec(
        QStringLiteral("CREATE TABLE v (c %1); INSERT INTO v VALUES (%2)").arg(type, literal)));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    const QueryResult result = bridge.executeNativeQuerySync(QStringLiteral("SELECT c FROM v"));
    QCOMPARE(result.error, QString());
    QCOMPARE(result.columns, QList<QString>{QStringLiteral("c")});
    const QVariant actual = result.rows.value(0).value(0);
    QCOMPARE(actual.metaType(), expected.metaType());
    QCOMPARE(actual, expected);
    if (expected.metaType().id() == QMetaType::QString)
        QCOMPARE(actual.toString().isNull(), false);
}

void tst_DatabaseBridge::placeholders_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored"); // what the server holds afterwards, "<NULL>" for NULL

    QTest::newRow("null") << QVariant() << "<NULL>";
    QTest::newRow("empty_string_is_not_null") << QVariant(QString::fromLatin1("")) << "";
    QTest::newRow("quote") << QVariant(QStringLiteral("it's")) << "it's";
    QTest::newRow("backslash_before_quote")
        << QVariant(QStringLiteral("a\\' OR 1=1 -- ")) << "a\\' OR 1=1 -- ";
    QTest::newRow("question_mark_in_value") << QVariant(QStringLiteral("why?")) << "why?";
    QTest::newRow("integer") << QVariant(5) << "5";
    QTest::newRow("utf8mb4") << QVariant(QString::fromUtf8("😀\n\t")) << QString::fromUtf8("😀\n\t");
}

void tst_DatabaseBridge::placeholders()
{
    QFETCH(QVariant, value);
    QFETCH(QString, stored);

    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE p (id INT PRIMARY KEY, s TEXT)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    QVERIFY2(
        bridge.executeUpdateSync(QStringLiteral("INSERT INTO p (id, s) VALUES (?, ?)"), {1, value}),
        qPrintable(bridge.lastError()));
    const QVariant actual =
        bridge.executeNativeQuerySync(QStringLiteral("SELECT s FROM p")).rows.value(0).value(0);
    QCOMPARE(actual.isValid() ? actual.toString() : QStringLiteral("<NULL>"), stored);
}

void tst_DatabaseBridge::placeholderErrors()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE p (s TEXT)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));

    QVERIFY(!bridge.executeUpdateSync(QStringLiteral("INSERT INTO p VALUES (?), (?)"), {1}));
    QCOMPARE(bridge.lastError(), QStringLiteral("Parameter count mismatch: Expected 2, got 1"));
    // A quoted ? is text, not a parameter.
    QVERIFY(bridge.executeUpdateSync(QStringLiteral("INSERT INTO p VALUES ('?'), (?)"), {1}));
    QVERIFY(bridge.executeUpdateSync(QStringLiteral("DELETE FROM p"), {}));

    // Without parameters the text goes as it is.
    QVERIFY(bridge.executeUpdateSync(QStringLiteral("INSERT INTO p VALUES ('?')"), {}));

    QVERIFY(!bridge.executeUpdateSync(QStringLiteral("INSERT INTO missing VALUES (?)"), {1}));
    QVERIFY2(bridge.lastError().startsWith(QStringLiteral("Query failed: ")),
             qPrintable(bridge.lastError()));

    // A row-returning text through the update path leaves the connection in step.
    QVERIFY(bridge.executeUpdateSync(QStringLiteral("SELECT ?; SELECT 2"), {1}));
    QCOMPARE(bridge.executeNativeQuerySync(QStringLiteral("SELECT s FROM p")).rows.size(), 1);
}

void tst_DatabaseBridge::binaryAndBoolParameters()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral(
        "CREATE TABLE b (id INT PRIMARY KEY, bytes BLOB, flag BIT(1), small TINYINT)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    QByteArray every;
    for (int i = 0; i < 256; ++i)
        every.append(char(i));
    const QString insert = QStringLiteral("INSERT INTO b VALUES (?, ?, ?, ?)");
    QVERIFY2(bridge.executeUpdateSync(insert, {1, every, true, false}),
             qPrintable(bridge.lastError()));
    QVERIFY2(bridge.executeUpdateSync(insert, {2, QByteArray(), false, true}),
             qPrintable(bridge.lastError()));
    QVERIFY2(bridge.executeUpdateSync(insert, {3, QByteArray(""), QVariant(), QVariant()}),
             qPrintable(bridge.lastError()));

    const QueryResult result = bridge.executeNativeQuerySync(
        QStringLiteral("SELECT bytes, flag + 0, small, bytes IS NULL FROM b ORDER BY id"));
    QCOMPARE(result.error, QString());
    QCOMPARE(result.rows.size(), 3);
    QCOMPARE(result.rows[0][0].toByteArray(), every);
    QCOMPARE(result.rows[0][1].toInt(), 1);
    QCOMPARE(result.rows[0][2].toInt(), 0);
    // An empty array is an empty value, never NULL.
    QCOMPARE(result.rows[1][0].toByteArray(), QByteArray());
    QCOMPARE(result.rows[1][3].toInt(), 0);
    QCOMPARE(result.rows[1][1].toInt(), 0);
    QCOMPARE(result.rows[1][2].toInt(), 1);
    QCOMPARE(result.rows[2][3].toInt(), 0);
    QVERIFY(!result.rows[2][1].isValid());
}

namespace {
QStringList capturedLog;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog.append(message);
}
void enableDebugOutput(QLoggingCategory *category)
{
    category->setEnabled(QtDebugMsg, true);
}
} // namespace

void tst_DatabaseBridge::parameterValuesStayOutOfTheLog()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE d (v VARCHAR(40) PRIMARY KEY)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    const QString secret = QStringLiteral("s3cret-value");
    const QString marker = QStringLiteral("row-data-marker");
    QVERIFY(bridge.executeUpdateSync(QStringLiteral("INSERT INTO d VALUES (?)"), {marker}));
    const QLoggingCategory::CategoryFilter previousFilter =
        QLoggingCategory::installFilter(enableDebugOutput);
    capturedLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const bool missingTable =
        bridge.executeUpdateSync(QStringLiteral("INSERT INTO no_such_table VALUES (?)"), {secret});
    // The server's message quotes the value: "Duplicate entry 'row-data-marker' ...".
    const bool duplicate =
        bridge.executeUpdateSync(QStringLiteral("INSERT INTO d VALUES (?)"), {marker});
    qInstallMessageHandler(previous);
    QLoggingCategory::installFilter(previousFilter);
    QVERIFY(!missingTable);
    QVERIFY(!duplicate);
    QVERIFY2(bridge.lastError().contains(marker), "the caller still gets the server's text");
    const QString log = capturedLog.join(QLatin1Char('\n'));
    QVERIFY2(!log.contains(secret), qPrintable(log));
    QVERIFY2(!log.contains(marker), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("1062")), qPrintable(log)); // the error's number
    QVERIFY2(log.contains(QStringLiteral("INSERT INTO d VALUES (?)")), qPrintable(log));
}

void tst_DatabaseBridge::affectedRowsCountFoundRows()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE a (v INT); INSERT INTO a VALUES (1), (1), (1)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    QCOMPARE(bridge.executeNativeQuerySync(QStringLiteral("UPDATE a SET v = 1")).affectedRows, 3);
    const QueryResult both = bridge.executeNativeQuerySync(
        QStringLiteral("INSERT INTO a VALUES (2); DELETE FROM a WHERE v = 1"));
    QCOMPARE(both.error, QString());
    QCOMPARE(both.affectedRows, 4);
}

void tst_DatabaseBridge::multiStatementsCanBeTurnedOff()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE m (v INT)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    QVERIFY(bridge.setMultiStatementsEnabled(false).ok());

    // The whole text is refused: not even its first statement runs.
    const StatusResult two = bridge.executeUpdateResultSync(
        QStringLiteral("INSERT INTO m VALUES (1); DROP TABLE m"), {});
    QVERIFY2(two.error.contains(QStringLiteral("syntax")), qPrintable(two.error));
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT COUNT(*) FROM m")).toInt(), 0);

    QVERIFY(bridge.setMultiStatementsEnabled(true).ok());
    QVERIFY(bridge.executeScriptSync(QStringLiteral("INSERT INTO m VALUES (1); SELECT 1"), false));
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT COUNT(*) FROM m")).toInt(), 1);
}

// A statement built around text the program did not write runs only if the server reads one
// statement in it, whatever its sql_mode makes of the quotes; afterwards the connection takes
// texts of several statements again.
void tst_DatabaseBridge::builtStatementGoesAlone()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE m (v INT)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    QVERIFY(bridge
                .executeUpdateResultSync(
                    QStringLiteral("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'"), {})
                .ok());
    const auto alone = [&bridge](const QString &sql) {
        return bridge.runExclusiveSync(
            [&sql](BridgeSession &session) { return session.queryAlone(sql); });
    };
    // Under this mode the backslash ends nothing: the string closes and an INSERT follows.
    const QueryResult two = alone(QStringLiteral("SELECT 'C:\\'; INSERT INTO m VALUES (1)"));
    QVERIFY2(two.error.contains(QStringLiteral("syntax")), qPrintable(two.error));
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT COUNT(*) FROM m")).toInt(), 0);

    const QueryResult one = alone(QStringLiteral("SELECT 'a;b', 'C:\\'"));
    QVERIFY2(one.error.isEmpty(), qPrintable(one.error));
    QCOMPARE(one.rows.value(0).value(1).toString(), QStringLiteral("C:\\"));

    QVERIFY(bridge.executeScriptSync(QStringLiteral("INSERT INTO m VALUES (2); SELECT 1"), false));
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT COUNT(*) FROM m")).toInt(), 1);
}

void tst_DatabaseBridge::laterStatementErrorsAreReported()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE m (v INT)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));

    const QueryResult query = bridge.executeNativeQuerySync(
        QStringLiteral("INSERT INTO m VALUES (1); INSERT INTO nowhere VALUES (2); SELECT 3"));
    QVERIFY2(query.error.contains(QStringLiteral("nowhere")), qPrintable(query.error));

    QVERIFY(!bridge.executeScriptSync(QStringLiteral("SELECT 1; SELEC 2; SELECT 3"), false));
    QVERIFY2(bridge.lastError().contains(QStringLiteral("syntax")), qPrintable(bridge.lastError()));

    // The first statement's own result is still the one returned.
    const QueryResult first =
        bridge.executeNativeQuerySync(QStringLiteral("SET @a = 1; SELECT @a"));
    QCOMPARE(first.error, QString());
    QVERIFY(first.columns.isEmpty());

    // And the connection is still in step for the next caller.
    const QueryResult after =
        bridge.executeNativeQuerySync(QStringLiteral("SELECT COUNT(*) FROM m"));
    QCOMPARE(after.error, QString());
    QCOMPARE(after.rows.value(0).value(0).toLongLong(), 1);
}

void tst_DatabaseBridge::failureWhileRowsAreReadEndsTheText_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("rowsWritten");

    const auto noHeader = [](const QList<QString> &) {
    };
    const auto anyRow = [](const QList<QVariant> &) {
        return true;
    };
    const struct
    {
        const char *tag;
        Road road;
    } roads[] = {
        {"query",
         [](DatabaseBridge &b, const QString &text) {
             return b.executeNativeQuerySync(text).error;
         }},
        {"script",
         [](DatabaseBridge &b, const QString &text) {
             return errorOf(b.executeScriptResultSync(text, false));
         }},
        {"scalar",
         [](DatabaseBridge &b, const QString &text) {
             return errorOf(b.executeScalarResult(text));
         }},
        {"update",
         [](DatabaseBridge &b, const QString &text) {
             return errorOf(b.executeUpdateResultSync(text, {}));
         }},
        {"stream",
         [=](DatabaseBridge &b, const QString &text) {
             return errorOf(b.executeStreamQueryResult(text, noHeader, anyRow));
         }},
        {"statements",
         [](DatabaseBridge &b, const QString &text) {
             return errorOf(b.executeStatementsSync(text.toUtf8()));
         }},
    };
    const struct
    {
        const char *tag;
        QString text;
        qint64 rowsWritten;
    } texts[] = {
        {"first", QStringLiteral("SELECT (SELECT v FROM two) AS x; INSERT INTO h VALUES (2)"), 0},
        {"second",
         QStringLiteral(
             "INSERT INTO h VALUES (1); SELECT (SELECT v FROM two) AS x; INSERT INTO h VALUES (2)"),
         1},
    };
    for (const auto &road : roads) {
        for (const auto &text : texts)
            QTest::addRow("%s_%s", road.tag, text.tag)
                << road.road << text.text << text.rowsWritten;
    }
}

// A statement can fail after the server has sent its columns, as its rows are read (here a
// subquery that finds two rows). Every way of sending a text reports that failure, whichever
// statement of the text it was, and the server runs nothing after it.
void tst_DatabaseBridge::failureWhileRowsAreReadEndsTheText()
{
    QFETCH(Road, road);
    QFETCH(QString, text);
    QFETCH(qint64, rowsWritten);
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE h (v INT)")));
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE two (v INT)")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO two VALUES (1), (2)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));

    const QString error = road(bridge, text);
    QVERIFY2(error.contains(QLatin1String("Subquery returns more than 1 row")), qPrintable(error));
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT COUNT(*) FROM h")).toLongLong(),
             rowsWritten);
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT 2")).toInt(), 2); // still in step
}

void tst_DatabaseBridge::textTellsHowFarItGot_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QList<bool>>("results");
    QTest::addColumn<qint64>("rowsWritten");

    QTest::newRow("one_select") << "SELECT 1" << false << QList<bool>{true} << 0LL;
    QTest::newRow("two_selects") << "SELECT 1; SELECT 2, 3" << false << QList<bool>{true, true}
                                 << 0LL;
    QTest::newRow("insert_then_select")
        << "INSERT INTO h VALUES (1); SELECT 2" << false << QList<bool>{false, true} << 1LL;
    QTest::newRow("first_fails") << "INSERT INTO nowhere VALUES (1); INSERT INTO h VALUES (1)"
                                 << true << QList<bool>{} << 0LL;
    QTest::newRow("third_fails")
        << "INSERT INTO h VALUES (1); INSERT INTO h VALUES (2); INSERT INTO nowhere VALUES (3); "
           "INSERT INTO h VALUES (4)"
        << true << QList<bool>{false, false} << 2LL;
    QTest::newRow("select_then_failure") << "SELECT 1; SELEC 2" << true << QList<bool>{true} << 0LL;
    // The server fails the SELECT once it has sent its columns, as it reads its rows.
    QTest::newRow("failure_as_rows_are_read")
        << "INSERT INTO h VALUES (1); SELECT (SELECT v FROM two) AS x; INSERT INTO h VALUES (2)"
        << true << QList<bool>{false} << 1LL;
    // A procedure's result sets, then the CALL's own result.
    QTest::newRow("call") << "CALL two_sets(); INSERT INTO h VALUES (1)" << false
                          << QList<bool>{true, true, false, false} << 1LL;
}

// A text of several statements says what the server returned for it, so that a caller can tell
// a failure of its first statement from one after others have done their work.
void tst_DatabaseBridge::textTellsHowFarItGot()
{
    QFETCH(QString, text);
    QFETCH(bool, fails);
    QFETCH(QList<bool>, results);
    QFETCH(qint64, rowsWritten);
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE h (v INT)")));
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE two (v INT)")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO two VALUES (1), (2)")));
    QVERIFY(db.exec(QStringLiteral("CREATE PROCEDURE two_sets() BEGIN SELECT 1; SELECT 2; END")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));

    const QueryResult result = bridge.executeNativeQuerySync(text);
    QCOMPARE(!result.error.isEmpty(), fails);
    QList<bool> resultSets;
    for (const QueryResult::Returned &returned : result.results)
        resultSets.append(returned.resultSet);
    QCOMPARE(resultSets, results);
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT COUNT(*) FROM h")).toLongLong(),
             rowsWritten);
}

// What the server says of the session with each result: how its sql_mode reads quotes, and
// whether a transaction holds changes not committed yet.
void tst_DatabaseBridge::statementsReportTheSession()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE h (v INT)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    const StatementsResult result = bridge.executeStatementsSync(
        "SET sql_mode = 'NO_BACKSLASH_ESCAPES'; SET sql_mode = 'ANSI'; SET autocommit = 0; "
        "INSERT INTO h VALUES (1); COMMIT; SET autocommit = 1; INSERT INTO h VALUES (2)");
    QCOMPARE(result.error, QString());
    QString found;
    for (const SessionState &state : result.states) {
        found += QLatin1Char(state.quoting.backslashEscapes ? 'e' : '-');
        found += QLatin1Char(state.quoting.doubleQuotedNames ? 'n' : '-');
        found += QLatin1Char(state.inTransaction ? 't' : '-');
        found += QLatin1Char(state.autocommit ? 'a' : '-');
        found += QLatin1Char(' ');
    }
    QCOMPARE(found, QStringLiteral("---a en-a en-- ent- en-- en-a en-a "));
}

// The server may read through a LOAD DATA LOCAL INFILE statement the one file granted for it,
// under the name the statement gives it: asked for another, it gets nothing, the statement fails
// and the connection stays in step. Any other statement, such as a query tab's, reads no file at
// all, before a grant or after one.
void tst_DatabaseBridge::localFilesAreReadOnlyWhereGranted()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE l (v INT)")));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rows.txt"));
    QFile rows(path);
    QVERIFY(rows.open(QIODevice::WriteOnly) && rows.write("1\n2\n") == 4);
    rows.close();
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    const QByteArray load = "LOAD DATA LOCAL INFILE '" + QFile::encodeName(path) + "' INTO TABLE l";
    const auto loadsUngranted = [&] {
        const QueryResult plain = bridge.executeNativeQuerySync(QString::fromUtf8(load));
        if (!plain.error.contains(QStringLiteral("a local file is read only by")))
            qWarning() << "ungranted load:" << plain.error;
        return plain.error.isEmpty() ||
               bridge.executeScalar(QStringLiteral("SELECT COUNT(*) FROM l")).toLongLong() != 0;
    };
    QVERIFY(!loadsUngranted());

    const StatementsResult refused =
        bridge.executeLocalFileLoadSync(load, {{QFile::encodeName(path) + ".other", path}});
    QVERIFY2(refused.error.startsWith(
                 QStringLiteral("The server asked for the local file %1: ").arg(path)),
             qPrintable(refused.error));
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT COUNT(*) FROM l")).toLongLong(), 0);
    QVERIFY(!loadsUngranted());

    const StatementsResult loaded =
        bridge.executeLocalFileLoadSync(load, {{QFile::encodeName(path), path}});
    QCOMPARE(loaded.error, QString());
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT SUM(v) FROM l")).toLongLong(), 3);
    QVERIFY(bridge.executeNativeQuerySync(QStringLiteral("DELETE FROM l")).error.isEmpty());
    QVERIFY(!loadsUngranted());

    // Refused after another statement of the text: a failure, and the results of the statements
    // after it are read, so that the connection stays in step.
    const StatementsResult afterOthers = bridge.executeStatementsSync("DO 1;\n" + load + ";\nDO 2");
    QVERIFY2(afterOthers.error.contains(QStringLiteral("a local file is read only by")),
             qPrintable(afterOthers.error));
    QCOMPARE(afterOthers.results, 1);
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT 7")).toInt(), 7);
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT COUNT(*) FROM l")).toLongLong(), 0);
}

void tst_DatabaseBridge::refusedFileRequestKeepsTheTextInStep_data()
{
    QTest::addColumn<QByteArray>("before"); // statements before the load, each ending in ";\n"
    QTest::addColumn<QByteArray>("after");  // statements after it, each starting with ";\n"
    QTest::addColumn<bool>("asStatements"); // as a script run sends it, else as a query tab
    for (const bool asStatements : {true, false}) {
        const char *road = asStatements ? "statements" : "query";
        QTest::addRow("%s_last", road) << QByteArray("DO 1;\n") << QByteArray() << asStatements;
        QTest::addRow("%s_first", road) << QByteArray() << QByteArray(";\nDO 2") << asStatements;
        QTest::addRow("%s_between", road)
            << QByteArray("DO 1;\n") << QByteArray(";\nDO 2") << asStatements;
        QTest::addRow("%s_in_an_immediate_statement_first", road)
            << QByteArray("EXECUTE IMMEDIATE '") << QByteArray("';\nDO 2") << asStatements;
    }
}

// The server's request for a local file, refused wherever it stands in a text of several
// statements, fails the text with the refusal; the statements after it have run, and their
// results are read, so that the next call finds the connection in step. A call that would wait
// for a result that never comes fails the test instead, once its session is ended.
void tst_DatabaseBridge::refusedFileRequestKeepsTheTextInStep()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, asStatements);
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE l (v INT)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    const QByteArray quote = before.endsWith('\'') ? "''" : "'";
    const QByteArray text = before + "LOAD DATA LOCAL INFILE " + quote + "/etc/hostname" + quote +
                            " INTO TABLE l" + after;
    std::future<QString> sent = std::async(std::launch::async, [&bridge, &text, asStatements] {
        return asStatements ? bridge.executeStatementsSync(text).error
                            : bridge.executeNativeQuerySync(QString::fromUtf8(text)).error;
    });
    if (sent.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        QVERIFY(killSession(bridge));
        sent.wait();
        QFAIL("The call waited for results that never came.");
    }
    const QString error = sent.get();
    QVERIFY2(error.startsWith(QStringLiteral("The server asked for the local file /etc/hostname: "
                                             "a local file is read only by")),
             qPrintable(error));
    const QueryResult next =
        bridge.executeNativeQuerySync(QStringLiteral("SELECT COUNT(*) FROM l"));
    QCOMPARE(next.error, QString());
    QCOMPARE(next.rows.value(0).value(0).toLongLong(), 0);
}

void tst_DatabaseBridge::statementsAreSentWithTheirFullLength()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    const QString withNul = QStringLiteral("SELECT LENGTH('a") + QChar(0) + QStringLiteral("b')");
    const QueryResult result = bridge.executeNativeQuerySync(withNul);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.rows.value(0).value(0).toLongLong(), 3);
}

void tst_DatabaseBridge::scalarAndLists()
{
    ScratchDatabase db(QStringLiteral("tick`name"));
    QVERIFY(db.isValid());
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE `t``1` (b INT, a INT)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));

    const QVariant null = bridge.executeScalar(QStringLiteral("SELECT NULL"));
    QVERIFY(null.isValid());
    QVERIFY(null.toString().isNull());
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT 42; SELECT 43")).toString(),
             QStringLiteral("42"));

    // A failure is never an empty answer: the text is in lastError() for the bool and variant calls
    // and in the result of the others.
    QVERIFY(!bridge.executeScalar(QStringLiteral("SELECT * FROM mysql.nowhere")).isValid());
    QVERIFY2(bridge.lastError().contains(QStringLiteral("nowhere")),
             qPrintable(bridge.lastError()));
    const ScalarResult failedScalar =
        bridge.executeScalarResult(QStringLiteral("SELECT 1 FROM mysql.x2"));
    QVERIFY(!failedScalar.value.isValid());
    QVERIFY2(failedScalar.error.contains(QStringLiteral("x2")), qPrintable(failedScalar.error));
    QVERIFY(bridge.getTables(QStringLiteral("no_such_db")).result().isEmpty());
    QVERIFY2(bridge.lastError().contains(QStringLiteral("no_such_db")),
             qPrintable(bridge.lastError()));
    const ListResult failedList =
        bridge.getColumnsResult(db.name(), QStringLiteral("gone")).result();
    QVERIFY(!failedList.ok());
    QVERIFY2(failedList.error.contains(QStringLiteral("gone")), qPrintable(failedList.error));

    QVERIFY(bridge.getDatabases().result().contains(db.name()));
    QCOMPARE(bridge.getTables(db.name()).result(), QList<QString>{QStringLiteral("t`1")});
    QCOMPARE(bridge.getColumns(db.name(), QStringLiteral("t`1")).result(),
             (QList<QString>{QStringLiteral("b"), QStringLiteral("a")}));
    ScratchDatabase empty;
    const ListResult noTables = bridge.getTablesResult(empty.name()).result();
    QVERIFY(noTables.ok());
    QVERIFY(noTables.values.isEmpty());
    QCOMPARE(bridge.executeScalarResult(QStringLiteral("SELECT 7")).value.toString(),
             QStringLiteral("7"));

    const SchemaCharsetInfo charset = bridge.getSchemaCharsetSync(db.name());
    QVERIFY(charset.valid);
    QCOMPARE(charset.charset, QStringLiteral("utf8mb4"));
    QCOMPARE(bridge.getTableCharsetsSync(db.name()).value(QStringLiteral("t`1")),
             QStringLiteral("utf8mb4"));
    QCOMPARE(bridge.getTableCharsetSync(db.name(), QStringLiteral("t`1")),
             QStringLiteral("utf8mb4"));
    QVERIFY(!bridge.getSchemaCharsetSync(QStringLiteral("x' OR '1'='1")).valid);
}

void tst_DatabaseBridge::scriptSignalIsShortened()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    QSignalSpy executed(&bridge, &DatabaseBridge::queryExecuted);
    const QString exact = QStringLiteral("SELECT '%1'").arg(QString(191, QLatin1Char('x')));
    QCOMPARE(exact.size(), 200);
    const QString longer = QStringLiteral("SELECT '%1'").arg(QString(300, QLatin1Char('y')));
    QVERIFY(bridge.executeScriptSync(exact, true));
    QVERIFY(bridge.executeScriptSync(longer, true));
    QVERIFY(bridge.executeScriptSync(QStringLiteral("SELECT 1"), false));
    QTRY_COMPARE_WITH_TIMEOUT(executed.size(), 2, 20000);
    QCOMPARE(executed[0][0].toString(), exact);
    QCOMPARE(executed[1][0].toString(), longer.left(200) + QStringLiteral("… (309 bytes)"));
}

void tst_DatabaseBridge::concurrentFailuresKeepTheirOwnErrors()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    QList<QFuture<StatusResult>> updates;
    QList<QFuture<ListResult>> listings;
    for (int i = 0; i < 8; ++i) {
        updates.append(bridge.executeUpdateResult(
            QStringLiteral("INSERT INTO mysql.missing_%1 VALUES (?)").arg(i), {i}));
        listings.append(bridge.getTablesResult(QStringLiteral("absent_%1").arg(i)));
    }
    for (int i = 0; i < 8; ++i) {
        const QString updateError = updates[i].result().error;
        QVERIFY2(updateError.contains(QStringLiteral("missing_%1").arg(i)),
                 qPrintable(updateError));
        const QString listingError = listings[i].result().error;
        QVERIFY2(listingError.contains(QStringLiteral("absent_%1").arg(i)),
                 qPrintable(listingError));
    }
    const StatusResult found = bridge.executeUpdateResultSync(
        QStringLiteral("SELECT ? FROM DUAL WHERE ? = 1"), {QVariant(true), QVariant(true)});
    QVERIFY2(found.ok(), qPrintable(found.error));
}

void tst_DatabaseBridge::killInsideTransactionCommitsNothing()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE k (v INT) ENGINE=InnoDB")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));

    QVERIFY(bridge.startTransaction());
    QVERIFY(bridge.executeUpdateSync(QStringLiteral("INSERT INTO k VALUES (?)"), {1}));
    QVERIFY(killSession(bridge));
    QVERIFY(!bridge.executeUpdateSync(QStringLiteral("INSERT INTO k VALUES (?)"), {2}));
    QVERIFY(!bridge.commit());
    QVERIFY(!bridge.rollback());

    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, db.name()));
    QCOMPARE(observer.executeNativeQuerySync(QStringLiteral("SELECT COUNT(*) FROM k"))
                 .rows.value(0)
                 .value(0)
                 .toLongLong(),
             0);

    // Once the transaction is over the bridge gets back on its feet.
    const QueryResult after = bridge.executeNativeQuerySync(QStringLiteral("SELECT @@autocommit"));
    QCOMPARE(after.error, QString());
    QCOMPARE(after.rows.value(0).value(0).toLongLong(), 1);
}

void tst_DatabaseBridge::killOutsideTransactionIsSurvivedInTheSameDatabase()
{
    ScratchDatabase home;
    ScratchDatabase other;
    QVERIFY(other.exec(
        QStringLiteral("CREATE TABLE only_here (v INT); INSERT INTO only_here VALUES (7)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, home.name()));
    QVERIFY(bridge.executeScriptSync(QStringLiteral("USE %1").arg(other.quotedName()), false));
    const qulonglong before = bridge.serverConnectionId();

    QVERIFY(killSession(bridge));
    const QueryResult result =
        bridge.executeNativeQuerySync(QStringLiteral("SELECT DATABASE(), v FROM only_here"));
    QCOMPARE(result.error, QString());
    QCOMPARE(result.rows.value(0).value(0).toString(), other.name());
    QCOMPARE(result.rows.value(0).value(1).toLongLong(), 7);
    QVERIFY(bridge.serverConnectionId() != before);
}

void tst_DatabaseBridge::writeIsNotRepeatedAfterLostConnection()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE w (v INT)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));

    // Killed while the statement runs: the server may or may not have done the work, so the
    // bridge reports the loss instead of sending the INSERT a second time.
    QFuture<bool> insert =
        bridge.executeUpdate(QStringLiteral("INSERT INTO w SELECT SLEEP(2) + ?"), {1});
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, db.name()));
    const QString running = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                           "WHERE ID = %1 AND INFO LIKE 'INSERT%'")
                                .arg(bridge.serverConnectionId());
    QTRY_COMPARE_WITH_TIMEOUT(observer.executeScalar(running).toString(), QStringLiteral("1"),
                              10000);
    QVERIFY(killSession(bridge));
    QVERIFY(!insert.result());

    QCOMPARE(observer.executeNativeQuerySync(QStringLiteral("SELECT COUNT(*) FROM w"))
                 .rows.value(0)
                 .value(0)
                 .toLongLong(),
             0);
    QCOMPARE(bridge.executeNativeQuerySync(QStringLiteral("SELECT 1")).error, QString());
}

void tst_DatabaseBridge::firstCallAfterALossGoesOn_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<Loss>("loss");

    const QString write = QStringLiteral("INSERT INTO probe VALUES (1)");
    const struct
    {
        const char *tag;
        Call call;
    } calls[] = {
        {"query",
         {QStringLiteral("SELECT 1"),
          [](DatabaseBridge &b) {
              return b.executeNativeQuerySync(QStringLiteral("SELECT 1")).error;
          }}},
        {"scalar",
         {QStringLiteral("SELECT 2"),
          [](DatabaseBridge &b) {
              return errorOf(b.executeScalarResult(QStringLiteral("SELECT 2")));
          }}},
        {"databases",
         {QStringLiteral("SHOW DATABASES"),
          [](DatabaseBridge &b) {
              return errorOf(b.getDatabasesResult().result());
          }}},
        {"tables",
         {QStringLiteral("SHOW TABLES FROM `mysql`"),
          [](DatabaseBridge &b) {
              return errorOf(b.getTablesResult(QStringLiteral("mysql")).result());
          }}},
        {"columns",
         {QStringLiteral("SHOW COLUMNS FROM `mysql`.`db`"),
          [](DatabaseBridge &b) {
              return errorOf(
                  b.getColumnsResult(QStringLiteral("mysql"), QStringLiteral("db")).result());
          }}},
        {"stream",
         {QStringLiteral("SELECT 3"),
          [](DatabaseBridge &b) {
              return errorOf(b.executeStreamQueryResult(
                  QStringLiteral("SELECT 3"), [](const QList<QString> &) {},
                  [](const QList<QVariant> &) { return true; }));
          }}},
        // A transaction that a unit starts first has done nothing yet.
        {"transaction",
         {QStringLiteral("SET autocommit=0"),
          [](DatabaseBridge &b) {
              return b.runExclusiveSync([](BridgeSession &session) {
                  if (const StatusResult started = session.startTransaction(); !started.ok())
                      return started.error;
                  return session.commit().error;
              });
          }}},
    };
    const struct
    {
        const char *tag;
        Loss loss;
    } losses[] = {{"killed", Loss::Killed},
                  {"timed_out", Loss::TimedOut},
                  {"reconnect_failed", Loss::ReconnectFailed}};
    for (const auto &loss : losses) {
        for (const auto &call : calls)
            QTest::addRow("%s_%s", call.tag, loss.tag) << call.call << loss.loss;
    }
    // A write that a closed connection never sent goes once, to the new session.
    QTest::addRow("write_reconnect_failed")
        << Call{write,
                [write](DatabaseBridge &b) {
                    return errorOf(b.executeUpdateResultSync(write, {}));
                }}
        << Loss::ReconnectFailed;
}

// The first call after the session ended, whichever way it ended, opens the connection again
// and goes on there, at the first try: nothing before it in its unit needs the old session. Once
// the server could not be reached, the calls say so until it can, and the first after that goes
// on.
void tst_DatabaseBridge::firstCallAfterALossGoesOn()
{
    QFETCH(Call, call);
    QFETCH(Loss, loss);
    ScratchAccount account;
    QVERIFY(account.isValid());
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE probe (v INT)")));
    DatabaseBridge admin;
    QVERIFY(TestDatabase::connect(admin, db.name()));
    const ServerQueryLog log;
    QVERIFY(log.isValid());
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(account.connectionInfo(db.name())).ok());
    const qulonglong before = bridge.serverConnectionId();

    switch (loss) {
    case Loss::Killed:
        QVERIFY(TestDatabase::endSession(admin, before));
        break;
    case Loss::TimedOut:
        QVERIFY(bridge.executeScriptSync(QStringLiteral("SET SESSION wait_timeout = 1"), false));
        QVERIFY(TestDatabase::waitUntilSessionEnded(admin, before));
        break;
    case Loss::ReconnectFailed: {
        QVERIFY(account.setLocked(true));
        QVERIFY(TestDatabase::endSession(admin, before));
        QCOMPARE(bridge.executeNativeQuerySync(QStringLiteral("SELECT 0")).error,
                 QStringLiteral("Connection lost and reconnect failed."));
        // Not "Not connected": each call tries again, and says why it could not.
        const QString refused = bridge.executeNativeQuerySync(QStringLiteral("SELECT 0")).error;
        QVERIFY2(refused.startsWith(QStringLiteral("Lỗi kết nối MySQL: ")) &&
                     refused.contains(QStringLiteral("locked")),
                 qPrintable(refused));
        QVERIFY(account.setLocked(false));
        break;
    }
    }

    QCOMPARE(call.run(bridge), QString());
    const qulonglong after = bridge.serverConnectionId();
    QVERIFY(after != before && after != 0);
    QCOMPARE(log.statementsOf(before).count(call.sent) + log.statementsOf(after).count(call.sent),
             1);
    if (call.sent.startsWith(QStringLiteral("INSERT")))
        QCOMPARE(admin.executeScalar(QStringLiteral("SELECT COUNT(*) FROM probe")).toInt(), 1);
}

void tst_DatabaseBridge::unitStaysInTheSessionItRanIn_data()
{
    QTest::addColumn<QString>("first");
    // A setting for its work (a sql_mode, say) that a new session would lack.
    QTest::newRow("after_a_setting")
        << QStringLiteral("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
    // Even a read: the unit may go by what it read there.
    QTest::newRow("after_a_read") << QStringLiteral("SELECT 1");
}

// A unit that has run a statement never goes on in a new session: its next statement that finds
// the session gone fails with the connection's error, also when it only reads, and the
// connection is open again for the next unit.
void tst_DatabaseBridge::unitStaysInTheSessionItRanIn()
{
    QFETCH(QString, first);
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    const QueryResult read = bridge.runExclusiveSync([&](BridgeSession &session) {
        QueryResult result;
        if (const QueryResult ran = session.query(first); !ran.ok())
            result.error = ran.error;
        else if (!killSession(bridge))
            result.error = QStringLiteral("not killed");
        else
            result = session.query(QStringLiteral("SELECT @@SESSION.sql_mode"));
        return result;
    });
    QVERIFY2(!read.ok(), qPrintable(read.rows.value(0).value(0).toString()));
    QVERIFY2(read.error.contains(QStringLiteral("Lost connection")) ||
                 read.error.contains(QStringLiteral("gone away")),
             qPrintable(read.error));
    QCOMPARE(bridge.executeNativeQuerySync(QStringLiteral("SELECT 1")).error, QString());
}

// A unit kept to its session: a read that finds the session gone is not sent again in a new
// one, as it would be otherwise. The connection is open again for the next unit, as a session of
// a new number, and nothing more of the kept unit is sent.
void tst_DatabaseBridge::unitKeptToItsSessionNeverReachesANewOne()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    const qulonglong killed = bridge.serverConnectionId();
    struct Seen
    {
        quint64 before = 0;
        quint64 after = 0;
        QueryResult read;
        QueryResult next;
    };
    const Seen seen = bridge.runExclusiveSync([&](BridgeSession &session) {
        Seen unit;
        session.keepToSession();
        unit.before = session.sessionNumber();
        if (!killSession(bridge))
            return unit;
        unit.read = session.query(QStringLiteral("SELECT 1"));
        unit.after = session.sessionNumber();
        unit.next = session.query(QStringLiteral("SELECT 2"));
        return unit;
    });
    QVERIFY(seen.before > 0);
    QVERIFY2(!seen.read.ok(), "the read went on in a new session");
    QCOMPARE(seen.after, seen.before + 1);
    QCOMPARE(seen.next.error,
             QStringLiteral("Not sent: the session this work began in has ended."));
    QVERIFY(bridge.serverConnectionId() != killed);
    QCOMPARE(bridge.executeNativeQuerySync(QStringLiteral("SELECT 1")).error, QString());
}

void tst_DatabaseBridge::commitRestoresAutocommit()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE c (v INT) ENGINE=InnoDB")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    QVERIFY(bridge.startTransaction());
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT @@autocommit")).toString(),
             QStringLiteral("0"));
    QVERIFY(bridge.executeUpdateSync(QStringLiteral("INSERT INTO c VALUES (1)"), {}));
    QVERIFY(bridge.rollback());
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT @@autocommit")).toString(),
             QStringLiteral("1"));
    QVERIFY(bridge.startTransaction());
    QVERIFY(bridge.executeUpdateSync(QStringLiteral("INSERT INTO c VALUES (2)"), {}));
    QVERIFY(bridge.commit());
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT GROUP_CONCAT(v) FROM c")).toString(),
             QStringLiteral("2"));
}

void tst_DatabaseBridge::programWorkBesideTheUsersTransaction_data()
{
    QTest::addColumn<QString>("userText");
    QTest::addColumn<Call>("call");
    QTest::addColumn<bool>("refused");

    const auto update = [](const QString &sql) {
        return Call{sql, [sql](DatabaseBridge &bridge) {
                        return bridge.executeUpdateResultSync(sql, {}).error;
                    }};
    };
    const Call read{QStringLiteral("SELECT COUNT(*) FROM c"), [](DatabaseBridge &bridge) {
                        const ScalarResult count =
                            bridge.executeScalarResult(QStringLiteral("SELECT COUNT(*) FROM c"));
                        // The session's rows, the user's uncommitted one among them.
                        return count.ok() && count.value.toString() != QStringLiteral("1")
                                   ? QStringLiteral("read ") + count.value.toString()
                                   : count.error;
                    }};
    const Call start{QString(), [](DatabaseBridge &bridge) {
                         return bridge.startTransactionResult().error;
                     }};
    const Call end{QString(), [](DatabaseBridge &bridge) {
                       return bridge.commitResult().error;
                   }};
    const QList<std::pair<const char *, QString>> texts{
        {"start_transaction", QStringLiteral("START TRANSACTION; INSERT INTO c VALUES (1)")},
        {"autocommit_off", QStringLiteral("SET autocommit = 0; INSERT INTO c VALUES (1)")},
    };
    for (const auto &[state, text] : texts) {
        QTest::addRow("%s_read", state) << text << read << false;
        QTest::addRow("%s_use", state) << text << update(QStringLiteral("USE mysql")) << false;
        QTest::addRow("%s_session_setting", state)
            << text << update(QStringLiteral("SET SESSION sql_mode = @@SESSION.sql_mode")) << false;
        QTest::addRow("%s_write", state)
            << text << update(QStringLiteral("INSERT INTO c VALUES (9)")) << true;
        QTest::addRow("%s_definition", state)
            << text << update(QStringLiteral("CREATE TABLE d (v INT)")) << true;
        QTest::addRow("%s_commit", state) << text << update(QStringLiteral("COMMIT")) << true;
        QTest::addRow("%s_autocommit_on", state)
            << text << update(QStringLiteral("SET autocommit = 1")) << true;
        QTest::addRow("%s_set_statement_for_a_write", state)
            << text
            << update(QStringLiteral(
                   "SET STATEMENT max_statement_time = 10 FOR INSERT INTO c VALUES (9)"))
            << true;
        QTest::addRow("%s_setting_then_commit", state)
            << text << update(QStringLiteral("SET @a = 1; COMMIT")) << true;
        QTest::addRow("%s_own_transaction", state) << text << start << true;
        QTest::addRow("%s_end_of_none", state) << text << end << true;
    }
}

// While a query tab's text keeps a transaction open, the program's own reads, its choice of
// database and the session settings it puts back go; whatever could end the transaction, add to
// it or change autocommit fails unsent, naming the tab. The user's ROLLBACK then undoes what the
// user did, and only that.
void tst_DatabaseBridge::programWorkBesideTheUsersTransaction()
{
    QFETCH(QString, userText);
    QFETCH(Call, call);
    QFETCH(bool, refused);

    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE c (v INT) ENGINE=InnoDB")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    const ServerQueryLog log;
    QVERIFY(log.isValid());
    QCOMPARE(runAsTab(bridge, QStringLiteral("Query 1"), userText), QString());
    const qsizetype before = log.statementsOf(bridge.serverConnectionId()).size();

    QCOMPARE(call.run(bridge), refused ? kQueryOneRefusal : QString());
    const QStringList sent = log.statementsOf(bridge.serverConnectionId()).mid(before);
    if (refused)
        QCOMPARE(sent, QStringList());
    else if (!call.sent.isEmpty())
        QCOMPARE(sent, QStringList{call.sent});

    QCOMPARE(runAsTab(bridge, QStringLiteral("Query 2"), QStringLiteral("ROLLBACK")), QString());
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, db.name()));
    QCOMPARE(observer.executeScalar(QStringLiteral("SELECT COUNT(*) FROM c")).toString(),
             QStringLiteral("0"));
    QVERIFY(!observer.executeScalar(QStringLiteral("SHOW TABLES LIKE 'd'")).isValid());
    // Over, the transaction keeps nothing from going.
    const QString insert = QStringLiteral("INSERT INTO %1.c VALUES (2)").arg(db.quotedName());
    QCOMPARE(bridge.executeUpdateResultSync(insert, {}).error, QString());
}

// A session the user turned autocommit off in, with nothing open yet: the program's own
// transaction goes, and leaves autocommit off.
void tst_DatabaseBridge::usersAutocommitOffOutlivesTheProgramsTransaction()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE c (v INT) ENGINE=InnoDB")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    QCOMPARE(runAsTab(bridge, QStringLiteral("Query 1"), QStringLiteral("SET autocommit = 0")),
             QString());
    const StatusResult saved = bridge.runExclusiveSync([](BridgeSession &session) {
        if (StatusResult started = session.startTransaction(); !started.ok())
            return started;
        if (StatusResult inserted = session.update(QStringLiteral("INSERT INTO c VALUES (1)"));
            !inserted.ok())
            return inserted;
        return session.commit();
    });
    QCOMPARE(saved.error, QString());
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT @@autocommit")).toString(),
             QStringLiteral("0"));
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, db.name()));
    QCOMPARE(observer.executeScalar(QStringLiteral("SELECT COUNT(*) FROM c")).toString(),
             QStringLiteral("1"));
}

void tst_DatabaseBridge::programReadsEndTheTransactionTheyOpened_data()
{
    QTest::addColumn<QString>("userText"); // what a query tab ran before
    QTest::addColumn<bool>("tabReads");    // the tab reads the table, or the program does
    QTest::addColumn<QString>("unit");     // the program's unit: statements, ";" between them
    QTest::addColumn<bool>("ended");       // the unit ends the transaction its reads opened
    QTest::addColumn<QString>("inTransaction");

    const QString off = QStringLiteral("SET autocommit = 0");
    const QString read = QStringLiteral("SELECT COUNT(*) FROM c");
    QTest::newRow("autocommit_on")
        << QStringLiteral("SET autocommit = 1") << false << read << false << QStringLiteral("0");
    QTest::newRow("autocommit_off") << off << false << read << true << QStringLiteral("0");
    QTest::newRow("autocommit_off_no_table")
        << off << false << QStringLiteral("SELECT 1") << false << QStringLiteral("0");
    QTest::newRow("autocommit_off_save_then_read")
        << off << false << QStringLiteral("start;INSERT INTO c VALUES (1);commit;") + read << true
        << QStringLiteral("0");
    QTest::newRow("autocommit_off_completion_chain")
        << off + QStringLiteral("; SET completion_type = 'CHAIN'") << false << read << true
        << QStringLiteral("0");
    // Its own write keeps the transaction open: it is the unit's to end.
    QTest::newRow("autocommit_off_unit_wrote")
        << off << false << QStringLiteral("INSERT INTO c VALUES (1);") + read << false
        << QStringLiteral("1");
    // What the tab's text reads with autocommit off is the user's transaction.
    QTest::newRow("autocommit_off_tab_reads")
        << off << true << read << false << QStringLiteral("1");
}

// With autocommit off and no transaction open, a unit of the program's own that only read leaves
// none open: the transaction its reads opened ends as the unit ends, so that it holds no lock
// another client waits for. With autocommit on, or where nothing opened one, nothing more is
// sent; a transaction the unit wrote in, or the user's text opened, stays.
void tst_DatabaseBridge::programReadsEndTheTransactionTheyOpened()
{
    QFETCH(QString, userText);
    QFETCH(bool, tabReads);
    QFETCH(QString, unit);
    QFETCH(bool, ended);
    QFETCH(QString, inTransaction);

    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE c (v INT) ENGINE=InnoDB")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    const ServerQueryLog log;
    QVERIFY(log.isValid());
    QCOMPARE(runAsTab(bridge, QStringLiteral("Query 1"), userText), QString());
    const qsizetype before = log.statementsOf(bridge.serverConnectionId()).size();

    const QStringList statements = unit.split(u';');
    if (tabReads) {
        QCOMPARE(runAsTab(bridge, QStringLiteral("Query 1"), unit), QString());
    } else {
        const QString error = bridge.runExclusiveSync([&](BridgeSession &session) {
            for (const QString &statement : statements) {
                const StatusResult done = statement == QStringLiteral("start")
                                              ? session.startTransaction()
                                          : statement == QStringLiteral("commit")
                                              ? session.commit()
                                              : StatusResult{session.query(statement).error, 0};
                if (!done.ok())
                    return done.error;
            }
            return QString();
        });
        QCOMPARE(error, QString());
    }
    const QString rollback = QStringLiteral("ROLLBACK AND NO CHAIN NO RELEASE");
    const QStringList sent = log.statementsOf(bridge.serverConnectionId()).mid(before);
    QCOMPARE(sent.count(rollback), ended ? 1 : 0);
    if (ended)
        QCOMPARE(sent.last(), rollback);

    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT @@in_transaction")).toString(),
             inTransaction);
    // Another client's change of the table waits for no lock of a transaction that only read.
    DatabaseBridge other;
    QVERIFY(TestDatabase::connect(other, db.name()));
    const StatusResult altered = other.executeUpdateResultSync(
        QStringLiteral("ALTER TABLE c NOWAIT COMMENT = 'changed'"), {});
    QCOMPARE(altered.ok(), inTransaction == QStringLiteral("0"));
}

// The transaction ends with its session: once the connection has been opened again, the
// program's work goes.
void tst_DatabaseBridge::aNewSessionHoldsNoUserTransaction()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE c (v INT) ENGINE=InnoDB")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    QCOMPARE(runAsTab(bridge, QStringLiteral("Query 1"),
                      QStringLiteral("BEGIN; INSERT INTO c VALUES (1)")),
             QString());
    QCOMPARE(bridge.executeUpdateResultSync(QStringLiteral("INSERT INTO c VALUES (2)"), {}).error,
             kQueryOneRefusal);
    QVERIFY(killSession(bridge));
    QCOMPARE(bridge.executeScalarResult(QStringLiteral("SELECT 1")).error, QString());
    QCOMPARE(bridge.executeUpdateResultSync(QStringLiteral("INSERT INTO c VALUES (2)"), {}).error,
             QString());
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT GROUP_CONCAT(v) FROM c")).toString(),
             QStringLiteral("2"));
}

void tst_DatabaseBridge::exclusiveUnitsDoNotInterleave()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE u (who CHAR(1)) ENGINE=InnoDB")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));

    std::atomic<bool> unitRunning{false};
    QFuture<QString> unit = bridge.runExclusive([&](BridgeSession &session) {
        unitRunning = true;
        const bool ran = session.startTransaction().ok() &&
                         session.update(QStringLiteral("SET @owner = 'A'")).ok() &&
                         session.update(QStringLiteral("INSERT INTO u VALUES ('A')")).ok() &&
                         session.query(QStringLiteral("SELECT SLEEP(0.3)")).ok();
        const QString owner = session.scalar(QStringLiteral("SELECT @owner")).value.toString();
        const bool rolledBack = session.rollback().ok();
        return ran && rolledBack ? owner : QString();
    });
    QTRY_VERIFY_WITH_TIMEOUT(unitRunning.load(), 20000);

    // Other callers on the same connection wait for the unit: they neither change its session
    // variables nor have their own writes rolled back with it.
    QFutureSynchronizer<bool> others;
    for (int i = 0; i < 4; ++i)
        others.addFuture(bridge.executeUpdate(
            QStringLiteral("SET @owner = 'B'; INSERT INTO u VALUES ('B')"), {}));
    QCOMPARE(unit.result(), QStringLiteral("A"));
    others.waitForFinished();
    for (const QFuture<bool> &other : others.futures())
        QVERIFY(other.result());
    QCOMPARE(bridge
                 .executeScalar(
                     QStringLiteral("SELECT GROUP_CONCAT(who ORDER BY who SEPARATOR '') FROM u"))
                 .toString(),
             QStringLiteral("BBBB"));
}

// On a machine of two cores the global pool starts with two threads. Tasks queued on one
// connection that a long unit holds wait there, each holding a thread; another connection's
// statement still runs at once instead of after the unit.
void tst_DatabaseBridge::busyConnectionLeavesThePoolToTheOthers()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });
    pool->setMaxThreadCount(2);
    // Declared before the bridges, whose end waits for the unit that uses them.
    QSemaphore held;
    QSemaphore release;
    DatabaseBridge busy;
    DatabaseBridge other;
    QVERIFY(TestDatabase::connect(busy));
    QVERIFY(TestDatabase::connect(other));

    auto letGo = qScopeGuard([&] { release.release(); });
    QFuture<bool> unit = busy.runExclusive([&](BridgeSession &) {
        held.release();
        release.acquire();
        return true;
    });
    held.acquire();
    QList<QFuture<QueryResult>> waiting;
    for (int i = 0; i < 3; ++i)
        waiting.append(busy.executeNativeQuery(QStringLiteral("SELECT 1")));

    QFuture<QueryResult> answer = other.executeNativeQuery(QStringLiteral("SELECT 42"));
    QTRY_VERIFY_WITH_TIMEOUT(answer.isFinished(), 20000);
    QCOMPARE(answer.result().rows.value(0).value(0).toInt(), 42);
    QVERIFY(!unit.isFinished());

    letGo.dismiss();
    release.release();
    QVERIFY(unit.result());
    for (const QFuture<QueryResult> &statement : std::as_const(waiting))
        QVERIFY(statement.result().error.isEmpty());
}

// A stop names the unit of work it is meant for: it ends that unit's statement, and never
// reaches a unit that started on the connection after it, however late it comes.
void tst_DatabaseBridge::killReachesOnlyTheUnitItNames()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    const auto runs = [&](const QString &pattern) {
        return observer
                   .executeScalar(
                       QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                      "WHERE ID = %1 AND INFO LIKE '%2'")
                           .arg(bridge.serverConnectionId())
                           .arg(pattern))
                   .toInt() == 1;
    };
    QVERIFY(!bridge.runningStatementKiller()); // nothing runs

    // The stop of a short unit arrives once the next unit waits on the server for a lock.
    const quint64 shortUnit = bridge.runExclusiveSync([](BridgeSession &session) {
        (void)session.query(QStringLiteral("SELECT 1"));
        return session.unit();
    });
    const std::function<bool()> lateKill = bridge.statementKiller(shortUnit);
    QVERIFY(lateKill);
    const QString lock = QStringLiteral("vadrel_kill_%1").arg(QCoreApplication::applicationPid());
    QCOMPARE(observer.executeScalar(QStringLiteral("SELECT GET_LOCK('%1', 0)").arg(lock)).toInt(),
             1);
    QFuture<QueryResult> next =
        bridge.executeNativeQuery(QStringLiteral("SELECT GET_LOCK('%1', 60)").arg(lock));
    QTRY_VERIFY_WITH_TIMEOUT(runs(QStringLiteral("SELECT GET_LOCK%")), 10000);
    QVERIFY(!lateKill());
    QCOMPARE(observer.executeScalar(QStringLiteral("SELECT RELEASE_LOCK('%1')").arg(lock)).toInt(),
             1);
    const QueryResult nextResult = next.result();
    QCOMPARE(nextResult.error, QString());
    QCOMPARE(nextResult.rows.value(0).value(0).toInt(), 1);

    // The stop of the unit that runs ends its statement, and the connection stays usable.
    std::atomic<quint64> sleeping{0};
    QFuture<QueryResult> sleep = bridge.runExclusive([&sleeping](BridgeSession &session) {
        sleeping = session.unit();
        return session.query(QStringLiteral("SELECT SLEEP(30)"));
    });
    QTRY_VERIFY_WITH_TIMEOUT(runs(QStringLiteral("SELECT SLEEP(30)")), 10000);
    QVERIFY(bridge.statementKiller(sleeping)());
    const QueryResult stopped = sleep.result();
    QVERIFY2(stopped.error.contains(QLatin1String("Query execution was interrupted")),
             qPrintable(stopped.error));
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT 2")).toInt(), 2);
}

// A stop that comes while the statement's text is still on its way to the server (a slow link, a
// busy server: here a proxy holds the text back) finds nothing running there, and the server
// drops its KILL QUERY. The statement is still stopped once the server begins it.
void tst_DatabaseBridge::killBeforeTheServerBeginsEndsTheStatement()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE h (v INT)")));
    const ServerQueryLog log;
    QVERIFY(log.isValid());
    HoldingProxy proxy;
    QVERIFY(proxy.isValid());
    const auto releaseHeld = qScopeGuard([&proxy] { proxy.release(); });
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(proxy.connectionInfo(db.name())).ok());
    const qulonglong session = bridge.serverConnectionId();

    proxy.holdStatement("held_back");
    QFuture<StatusResult> insert = bridge.executeUpdateResult(
        QStringLiteral("INSERT INTO h SELECT 1 + SLEEP(20) AS held_back"), {});
    QTRY_VERIFY_WITH_TIMEOUT(proxy.isHolding(), 10000);
    const std::function<bool()> kill = bridge.runningStatementKiller();
    QVERIFY(kill);
    QFuture<bool> stop = QtConcurrent::run(kill);
    // The server has dropped a KILL QUERY that found the session idle.
    QTRY_VERIFY_WITH_TIMEOUT(log.timesSent(QStringLiteral("KILL QUERY %1").arg(session)) > 0,
                             10000);
    proxy.release();

    const StatusResult inserted = insert.result();
    QVERIFY2(inserted.error.contains(QLatin1String("Query execution was interrupted")),
             qPrintable(inserted.error));
    QVERIFY(stop.result());
    QCOMPARE(bridge.executeScalar(QStringLiteral("SELECT COUNT(*) FROM h")).toInt(), 0);
}

void tst_DatabaseBridge::killReachesTheSessionTheStatementRunsIn_data()
{
    QTest::addColumn<Loss>("loss");
    QTest::newRow("session_killed_while_idle") << Loss::Killed;
    QTest::newRow("no_session_when_the_unit_began") << Loss::ReconnectFailed;
}

// A stop made as its unit begins (a save's) reaches the unit's statement in the session it runs
// in: here the unit's first read finds the connection lost and opens it again, and its next
// statement waits there for a lock.
void tst_DatabaseBridge::killReachesTheSessionTheStatementRunsIn()
{
    QFETCH(Loss, loss);
    ScratchAccount account;
    QVERIFY(account.isValid());
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(account.connectionInfo()).ok());
    DatabaseBridge admin;
    QVERIFY(TestDatabase::connect(admin));
    const qulonglong before = bridge.serverConnectionId();
    if (loss == Loss::Killed) {
        QVERIFY(TestDatabase::endSession(admin, before));
    } else {
        QVERIFY(account.setLocked(true));
        QVERIFY(TestDatabase::endSession(admin, before));
        QCOMPARE(bridge.executeNativeQuerySync(QStringLiteral("SELECT 0")).error,
                 QStringLiteral("Connection lost and reconnect failed."));
        QCOMPARE(bridge.serverConnectionId(), 0ULL);
        QVERIFY(account.setLocked(false));
    }
    const QString lock = QStringLiteral("vadrel_reach_%1").arg(QCoreApplication::applicationPid());
    QCOMPARE(admin.executeScalar(QStringLiteral("SELECT GET_LOCK('%1', 0)").arg(lock)).toInt(), 1);
    const auto release = qScopeGuard(
        [&] { admin.executeScalar(QStringLiteral("SELECT RELEASE_LOCK('%1')").arg(lock)); });

    QSemaphore made;
    std::function<bool()> kill;
    QFuture<QueryResult> unit = bridge.runExclusive([&](BridgeSession &session) {
        kill = bridge.statementKiller(session.unit());
        made.release();
        const QueryResult first = session.query(QStringLiteral("SELECT 1"));
        if (!first.ok())
            return first;
        return session.query(QStringLiteral("SELECT GET_LOCK('%1', 60) AS %1").arg(lock));
    });
    QVERIFY(made.tryAcquire(1, 10000));
    QVERIFY(kill);
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(admin, QStringLiteral("AS ") + lock) != 0,
                             10000);
    QVERIFY(bridge.serverConnectionId() != before);
    QFuture<bool> stop = QtConcurrent::run(DatabaseBridge::killerPool(), kill);
    QTRY_VERIFY2_WITH_TIMEOUT(unit.isFinished(),
                              "the stop never reached the statement, which "
                              "still waits for the lock: only a hang breaks this",
                              20000);
    // A killed GET_LOCK gives NULL (a granted one 1, one that timed out 0).
    const QueryResult stopped = unit.result();
    QCOMPARE(stopped.error, QString());
    QVERIFY(stopped.rows.value(0).value(0).isNull());
    QVERIFY(stop.result());
}

// A server that does not answer the stop (paused, or a link gone quiet) for longer than a connect
// may take is tried again until it answers; then the statement is stopped.
void tst_DatabaseBridge::killGoesOnWhileTheServerDoesNotAnswer()
{
    PrivateServer server;
    QVERIFY(server.isValid());
    DatabaseBridge holder;
    QVERIFY(holder.connectSync(server.connectionInfo()).ok());
    QCOMPARE(holder.executeScalar(QStringLiteral("SELECT GET_LOCK('paused', 0)")).toInt(), 1);
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(server.connectionInfo()).ok());
    const auto running = [&] {
        return TestDatabase::sessionRunning(holder, QStringLiteral("paused_waits")) != 0;
    };
    QFuture<QueryResult> waiting =
        bridge.executeNativeQuery(QStringLiteral("SELECT GET_LOCK('paused', 60) AS paused_waits"));
    QTRY_VERIFY_WITH_TIMEOUT(running(), 10000);

    DatabaseBridge::setConnectTimeout(1);
    const auto restore = qScopeGuard([&] {
        DatabaseBridge::setConnectTimeout(10);
        server.thaw();
    });
    QVERIFY(server.freeze());
    const auto reach = std::make_shared<StopReach>();
    const std::function<bool()> kill = bridge.runningStatementKiller(reach);
    QVERIFY(kill);
    QFuture<bool> stop = QtConcurrent::run(DatabaseBridge::killerPool(), kill);
    QTRY_VERIFY_WITH_TIMEOUT(reach->waitsForServer(), 10000);
    // Past the time a single try may take, and its retry.
    QTest::qWait(2500);
    QVERIFY(!reach->hasReached());
    QVERIFY(server.thaw());
    QTRY_VERIFY2_WITH_TIMEOUT(waiting.isFinished(),
                              "the stop gave up on the paused server, and "
                              "the statement still waits for the lock: "
                              "only a hang breaks this",
                              20000);
    const QueryResult stopped = waiting.result();
    QCOMPARE(stopped.error, QString());
    QVERIFY(stopped.rows.value(0).value(0).isNull()); // killed
    QVERIFY(stop.result());
    QVERIFY(reach->hasReached());
    QVERIFY(!reach->waitsForServer());
}

// After stopReads, what a unit of statements gets from each: "Cancelled" for a read the bridge
// refused, nothing for one it sent. Work that has begun to write, or runs in a transaction, goes
// on; so does a write. `before` runs in a unit of its own before the stop; "%db" is the test's
// database.
void tst_DatabaseBridge::stoppedReadsAreRefused_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("errors");

    const QString cancelled = QStringLiteral("Cancelled");
    QTest::newRow("reads") << QStringList() << QStringList{"SELECT v FROM r", "SHOW TABLES"}
                           << QStringList{cancelled, cancelled};
    QTest::newRow("write") << QStringList() << QStringList{"INSERT INTO r VALUES (2)"}
                           << QStringList{QString()};
    QTest::newRow("locking_read") << QStringList() << QStringList{"SELECT v FROM r FOR UPDATE"}
                                  << QStringList{QString()};
    QTest::newRow("read_after_a_use") << QStringList() << QStringList{"USE %db", "SELECT v FROM r"}
                                      << QStringList{QString(), cancelled};
    QTest::newRow("read_after_a_write")
        << QStringList() << QStringList{"INSERT INTO r VALUES (2)", "SELECT COUNT(*) FROM r"}
        << QStringList{QString(), QString()};
    QTest::newRow("read_after_a_use_with_a_write")
        << QStringList() << QStringList{"USE %db; INSERT INTO r VALUES (2)", "SELECT v FROM r"}
        << QStringList{QString(), QString()};
    QTest::newRow("read_in_a_transaction")
        << QStringList{"START TRANSACTION"} << QStringList{"SELECT v FROM r"}
        << QStringList{QString()};
    QTest::newRow("read_with_autocommit_off")
        << QStringList{"SET autocommit = 0"} << QStringList{"SELECT v FROM r"}
        << QStringList{QString()};
}

void tst_DatabaseBridge::stoppedReadsAreRefused()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, errors);

    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE r (v INT); INSERT INTO r VALUES (1)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    const auto run = [&db](BridgeSession &session, const QStringList &statements) {
        QStringList got;
        for (QString sql : statements)
            got.append(session.query(sql.replace(QStringLiteral("%db"), db.quotedName())).error);
        return got;
    };
    QCOMPARE(bridge.runExclusiveSync([&](BridgeSession &session) { return run(session, before); }),
             QStringList(before.size(), QString()));
    QVERIFY(!bridge.stopReads()); // nothing runs to be stopped
    QCOMPARE(bridge.runExclusiveSync([&](BridgeSession &session) { return run(session, after); }),
             errors);
}

// The read the server runs when the reads are stopped is killed there; a stop on its way when
// that read has ended reaches neither the write its unit sends next nor anything after it.
void tst_DatabaseBridge::stopOfReadsEndsTheRunningReadOnly()
{
    ScratchDatabase db;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE w (v INT)")));
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    const auto runs = [&observer](const DatabaseBridge &bridge, const QString &pattern) {
        return observer
                   .executeScalar(
                       QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                      "WHERE ID = %1 AND INFO LIKE '%2'")
                           .arg(bridge.serverConnectionId())
                           .arg(pattern))
                   .toInt() == 1;
    };
    const auto readThenWrite = [](const QString &read, const QString &write) {
        return [read, write](BridgeSession &session) {
            return QStringList{session.query(read).error, session.update(write).error};
        };
    };

    DatabaseBridge sleeper;
    QVERIFY(TestDatabase::connect(sleeper, db.name()));
    QFuture<QStringList> slept = sleeper.runExclusive(readThenWrite(
        QStringLiteral("SELECT SLEEP(30)"), QStringLiteral("INSERT INTO w VALUES (1)")));
    QTRY_VERIFY_WITH_TIMEOUT(runs(sleeper, QStringLiteral("SELECT SLEEP%")), 10000);
    const std::function<bool()> kill = sleeper.stopReads();
    QVERIFY(kill);
    QVERIFY(kill());
    const QStringList sleptErrors = slept.result();
    QVERIFY2(sleptErrors.value(0).contains(QLatin1String("Query execution was interrupted")),
             qPrintable(sleptErrors.value(0)));
    QCOMPARE(sleptErrors.value(1), QString());

    // Each lock holds one statement of the unit until the observer lets it go.
    const QString first = QStringLiteral("vadrel_read_%1").arg(QCoreApplication::applicationPid());
    const QString second =
        QStringLiteral("vadrel_write_%1").arg(QCoreApplication::applicationPid());
    for (const QString &lock : {first, second}) {
        QCOMPARE(
            observer.executeScalar(QStringLiteral("SELECT GET_LOCK('%1', 0)").arg(lock)).toInt(),
            1);
    }
    DatabaseBridge waiter;
    QVERIFY(TestDatabase::connect(waiter, db.name()));
    QFuture<QStringList> waited = waiter.runExclusive(
        readThenWrite(QStringLiteral("SELECT GET_LOCK('%1', 60)").arg(first),
                      QStringLiteral("INSERT INTO w SELECT GET_LOCK('%1', 60) + 1").arg(second)));
    QTRY_VERIFY_WITH_TIMEOUT(runs(waiter, QStringLiteral("SELECT GET_LOCK%")), 10000);
    const std::function<bool()> lateKill = waiter.stopReads();
    QVERIFY(lateKill);
    QCOMPARE(observer.executeScalar(QStringLiteral("SELECT RELEASE_LOCK('%1')").arg(first)).toInt(),
             1);
    QTRY_VERIFY_WITH_TIMEOUT(runs(waiter, QStringLiteral("INSERT%")), 10000);
    QVERIFY(!waiter.stopReads()); // a write runs: there is nothing to stop
    QVERIFY(!lateKill());
    QCOMPARE(
        observer.executeScalar(QStringLiteral("SELECT RELEASE_LOCK('%1')").arg(second)).toInt(), 1);
    QCOMPARE(waited.result(), QStringList({QString(), QString()}));
    QCOMPARE(
        observer
            .executeScalar(
                QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY v) FROM %1.w").arg(db.quotedName()))
            .toString(),
        QStringLiteral("1,2"));
}

void tst_DatabaseBridge::jobBridgeIsASeparateSession()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    const DatabaseBridge::JobBridgeResult opened = bridge.openJobBridgeSync();
    QVERIFY2(opened.ok(), qPrintable(opened.error));
    DatabaseBridge *job = opened.bridge.get();
    QVERIFY(job->serverConnectionId() != bridge.serverConnectionId());
    QVERIFY(job->executeScriptSync(QStringLiteral("SET @job = 1"), false));
    QVERIFY(bridge.executeScalar(QStringLiteral("SELECT @job")).toString().isNull());

    // Lost, it is never opened again: the job's session settings would be gone.
    const qulonglong jobSession = job->serverConnectionId();
    QVERIFY(TestDatabase::endSession(bridge, jobSession));
    for (int call = 0; call < 2; ++call)
        QVERIFY(!job->executeScalarResult(QStringLiteral("SELECT 1")).ok());
    QVERIFY(job->connectionLost());
    QCOMPARE(job->serverConnectionId(), jobSession);

    DatabaseBridge unconnected;
    const DatabaseBridge::JobBridgeResult refused = unconnected.openJobBridgeSync();
    QVERIFY(!refused.ok());
    QVERIFY(!refused.error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_DatabaseBridge)
#include "tst_DatabaseBridge.moc"
