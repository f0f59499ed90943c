/*
 * Integration tests for JobRunner against a live test server. Each test starts a job whose lambda
 * opens its own connection through JobContext, works on a scratch table, and reports through
 * setProgress, log, counts and a done, failed or cancelled outcome. The test reads that outcome
 * from the JobHandle's signals, future or outcome. Tests and jobs meet through a shared Probe: the
 * job releases reached at a chosen point and may block on proceed, so the test can cancel, kill a
 * session, freeze a server or quit at a known moment. A separate observer connection watches the
 * server's process list to show that a job's session or statement has really ended.
 */
#include "DatabaseBridge.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "PrivateServer.h"
#include "TestDatabase.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Number of rows in the scratch table big. The stream tests stop at row 1000 or row 10, so a count
// below this shows the stream was cut short.
constexpr int kBigRows = 200000;
constexpr int kWaitMs = 120000; // generous for sanitizer builds; never a measure of speed

// What a test learns from inside a running job.
struct Probe
{
    // Atomic because the job's thread writes the server's connection id while the test thread
    // reads it after acquiring reached.
    std::atomic<qulonglong> sessionId{0};
    QSemaphore reached; // released when the job got to the point the test waits for
    QSemaphore proceed; // released by the test to let the job go on
};

// Counts the process-list rows for one server connection id; 0 means that session has ended.
qlonglong sessionsWith(DatabaseBridge &observer, qulonglong id)
{
    return observer
        .executeScalar(
            u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1"_s.arg(id))
        .toLongLong();
}

// Waits up to kWaitMs for finished and turns a job that never ends into a Failed outcome with a
// text, so a hang shows up as a failed check rather than a stuck test. A job that has already
// finished skips the wait.
JobOutcome waitForOutcome(JobHandle *handle)
{
    QSignalSpy finished(handle, &JobHandle::finished);
    if (handle->isRunning() && !finished.wait(kWaitMs))
        return {JobOutcome::Status::Failed, u"the job did not finish"_s, {}, {}};
    return handle->outcome();
}

// A job that does nothing but wait for its cancel.
JobOutcome waitForCancel(JobContext &context, const std::shared_ptr<Probe> &probe)
{
    // Tells the test that the job is running on a thread, then polls every 2 ms, since the job
    // only learns of a cancel by asking for it.
    probe->reached.release();
    while (!context.isCancelled())
        QThread::msleep(2);
    return context.cancelled();
}

} // namespace

class tst_JobRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void progressAndLogArriveBeforeTheOutcome();
    void failureCarriesTheServersText();
    void cancelStopsAStreamMidWay();
    void cancelStopsTheServersStatement();
    void cancelGoesOnWhileTheServerDoesNotAnswer_data();
    void cancelGoesOnWhileTheServerDoesNotAnswer();
    void killedConnectionFailsWithTheServersText();
    void lostConnectionIsNeverReopened();
    void cancelOrQuitStopsAConnect_data();
    void cancelOrQuitStopsAConnect();
    void destroyingTheHandleCancels();
    void cancelWhileWaitingForAThread();
    void shutdownCancelsAndWaits();
    void runningWorkIsNamedUntilItEnds();

private:
    // Scratch database made once in initTestCase and shared by every test that reads the big
    // table.
    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_JobRunner::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(u"jobs"_s);
    QVERIFY(m_db->isValid());
    // Fills big from the sequence table seq_1_to_N with kBigRows rows, each filler a 100-character
    // run of one letter that cycles from A to Z. That gives enough rows to stream for a while and
    // makes the self-join further down run for hours.
    QVERIFY(m_db->exec(u"CREATE TABLE big (id INT PRIMARY KEY, filler VARCHAR(100) NOT NULL);"
                       "INSERT INTO big SELECT seq, REPEAT(CHAR(65 + seq % 26), 100) "
                       "FROM seq_1_to_%1;"_s.arg(kBigRows)));
}

// Each step counts the ids up to i, so rows sums 1 + 2 + 3 = 6 over three items. The last progress
// must be (3, 3), and the log lines, which may arrive in batches of string lists, are joined back
// in order. finished must fire once, after which the runner counts no running job.
void tst_JobRunner::progressAndLogArriveBeforeTheOutcome()
{
    JobRunner runner;
    const ConnectionInfo profile = TestDatabase::connectionInfo(m_db->name());
    JobHandle *handle = runner.start(
        u"count"_s,
        [profile](JobContext &context) {
            const JobConnectionResult connection = context.openConnection(profile);
            if (!connection.ok())
                return context.failed(connection.error);
            DatabaseBridge *server = connection.bridge;
            for (int i = 1; i <= 3; ++i) {
                const QueryResult result = server->executeNativeQuerySync(
                    u"SELECT COUNT(*) FROM big WHERE id <= %1"_s.arg(i));
                if (!result.error.isEmpty())
                    return context.failed(result.error);
                context.counts.rows += result.rows.value(0).value(0).toLongLong();
                ++context.counts.items;
                context.setProgress(i, 3);
                context.log(u"step %1"_s.arg(i));
            }
            return context.done();
        },
        nullptr);
    QSignalSpy progress(handle, &JobHandle::progressChanged);
    QSignalSpy logged(handle, &JobHandle::logged);
    QSignalSpy finished(handle, &JobHandle::finished);
    const JobOutcome outcome = waitForOutcome(handle);

    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    QCOMPARE(outcome.counts.items, 3);
    QCOMPARE(outcome.counts.rows, 6);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toLongLong(), 3);
    QCOMPARE(progress.last().at(1).toLongLong(), 3);
    QStringList lines;
    for (const QList<QVariant> &batch : std::as_const(logged))
        lines += batch.at(0).toStringList();
    QCOMPARE(lines, (QStringList{u"step 1"_s, u"step 2"_s, u"step 3"_s}));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!handle->isRunning());
    QCOMPARE(runner.runningJobCount(), 0);
}

// Two jobs run side by side and fail at different stages: a login with a wrong password and a
// query on a missing table. Each outcome's error must hold the server's own words.
void tst_JobRunner::failureCarriesTheServersText()
{
    JobRunner runner;
    ConnectionInfo wrongPassword = TestDatabase::connectionInfo();
    wrongPassword.password = u"not the password"_s;
    const ConnectionInfo profile = TestDatabase::connectionInfo(m_db->name());

    JobHandle *login = runner.start(
        u"login"_s,
        [wrongPassword](JobContext &context) {
            if (const JobConnectionResult connection = context.openConnection(wrongPassword);
                !connection.ok())
                return context.failed(connection.error);
            return context.done();
        },
        nullptr);
    JobHandle *statement = runner.start(
        u"statement"_s,
        [profile](JobContext &context) {
            const JobConnectionResult connection = context.openConnection(profile);
            if (!connection.ok())
                return context.failed(connection.error);
            DatabaseBridge *server = connection.bridge;
            const QueryResult result = server->executeNativeQuerySync(u"SELECT * FROM nowhere"_s);
            return result.error.isEmpty() ? context.done() : context.failed(result.error);
        },
        nullptr);

    const JobOutcome loginOutcome = waitForOutcome(login);
    QVERIFY(loginOutcome.isFailed());
    QVERIFY2(loginOutcome.error.contains(u"Access denied"_s), qPrintable(loginOutcome.error));
    const JobOutcome statementOutcome = waitForOutcome(statement);
    QVERIFY(statementOutcome.isFailed());
    QVERIFY2(statementOutcome.error.contains(u"doesn't exist"_s),
             qPrintable(statementOutcome.error));
}

// The row callback halts at row 1000 until the cancel lands, then returns false. The stream
// therefore stops with counts.rows at exactly 1000 out of kBigRows.
void tst_JobRunner::cancelStopsAStreamMidWay()
{
    JobRunner runner;
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    auto probe = std::make_shared<Probe>();
    const ConnectionInfo profile = TestDatabase::connectionInfo(m_db->name());
    JobHandle *handle = runner.start(
        u"stream"_s,
        [profile, probe](JobContext &context) {
            const JobConnectionResult connection = context.openConnection(profile);
            if (!connection.ok())
                return context.failed(connection.error);
            DatabaseBridge *server = connection.bridge;
            probe->sessionId = server->serverConnectionId();
            const qint64 rows = server->executeRawStreamQuery(
                u"SELECT * FROM big"_s, {},
                [&](int, const char *const *, const unsigned long *,
                    const DatabaseBridge::RawFieldKind *) {
                    ++context.counts.rows;
                    context.setProgress(context.counts.rows, kBigRows);
                    if (context.counts.rows == 1000) {
                        probe->reached.release();
                        while (!context.isCancelled())
                            QThread::msleep(2);
                    }
                    return !context.isCancelled();
                });
            if (rows < 0)
                return context.failed(server->lastError());
            return context.isCancelled() ? context.cancelled() : context.done();
        },
        nullptr);
    // Cancelling only after the job has reached row 1000 makes the cancel land in the middle of
    // the stream rather than before the query.
    QVERIFY(probe->reached.tryAcquire(1, kWaitMs));
    QVERIFY(handle->isRunning());
    handle->cancel();
    const JobOutcome outcome = waitForOutcome(handle);

    QVERIFY2(outcome.isCancelled(), qPrintable(outcome.error));
    QCOMPARE(outcome.counts.rows, 1000);
    // The job's connection, and with it its statement, is gone from the server.
    QTRY_COMPARE_WITH_TIMEOUT(sessionsWith(observer, probe->sessionId), 0, kWaitMs);
}

// The self-join of big compares kBigRows × kBigRows pairs before producing its single row. The
// test waits until the process list shows that statement running under the job's session id before
// cancelling. The outcome must be a cancel with no error text, and the session must then leave the
// server.
void tst_JobRunner::cancelStopsTheServersStatement()
{
    JobRunner runner;
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    auto probe = std::make_shared<Probe>();
    const ConnectionInfo profile = TestDatabase::connectionInfo(m_db->name());
    // Hours of work for the server, and no row to hand back before it is done: only the server
    // can stop it.
    JobHandle *handle = runner.start(
        u"long statement"_s,
        [profile, probe](JobContext &context) {
            const JobConnectionResult connection = context.openConnection(profile);
            if (!connection.ok())
                return context.failed(connection.error);
            DatabaseBridge *server = connection.bridge;
            probe->sessionId = server->serverConnectionId();
            probe->reached.release();
            const QueryResult result = server->executeNativeQuerySync(
                u"SELECT COUNT(*) FROM big a, big b WHERE a.filler < b.filler"_s);
            return result.error.isEmpty() ? context.done() : context.failed(result.error);
        },
        nullptr);
    QVERIFY(probe->reached.tryAcquire(1, kWaitMs));
    const QString running = u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 "
                            "AND INFO LIKE 'SELECT COUNT(*) FROM big a%'"_s.arg(probe->sessionId);
    QTRY_COMPARE_WITH_TIMEOUT(observer.executeScalar(running).toLongLong(), 1, kWaitMs);
    handle->cancel();
    const JobOutcome outcome = waitForOutcome(handle);

    QVERIFY2(outcome.isCancelled(), qPrintable(outcome.error));
    QVERIFY(outcome.error.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(sessionsWith(observer, probe->sessionId), 0, kWaitMs);
}

// The two-statement texts check that a given-up connection still names its whole text, even after
// the server has answered the first statement, DO 0.
void tst_JobRunner::cancelGoesOnWhileTheServerDoesNotAnswer_data()
{
    QTest::addColumn<bool>("abandon");
    QTest::addColumn<QString>("text"); // the waiting statement last
    const QString waits = u"SELECT GET_LOCK('held_job', 3600) AS held_job_waits"_s;
    QTest::newRow("server_answers_again") << false << waits;
    QTest::newRow("server_answers_again_in_a_text_of_two") << false << u"DO 0;\n"_s + waits;
    QTest::newRow("connection_given_up") << true << waits;
    QTest::newRow("connection_given_up_in_a_text_of_two") << true << u"DO 0;\n"_s + waits;
}

// A job's statement waits for a lock on a server that then stops answering (its process held
// still, as a dropped network leaves it). Its cancel says that it waits for the server and goes
// on trying for longer than a connect may take, until the server answers again and stops the
// statement; or the job is ended at once by giving up its connection, which names the text the
// server may still finish, also when the server has answered a statement of it before.
void tst_JobRunner::cancelGoesOnWhileTheServerDoesNotAnswer()
{
    QFETCH(bool, abandon);
    QFETCH(QString, text);
    PrivateServer server;
    QVERIFY(server.isValid());
    DatabaseBridge holder;
    QVERIFY(holder.connectSync(server.connectionInfo()).ok());
    // The holder takes the lock at once (a zero wait answers 1 only when the lock is free), so the
    // job's GET_LOCK with a 3600-second wait blocks on the server.
    QCOMPARE(holder.executeScalar(u"SELECT GET_LOCK('held_job', 0)"_s).toInt(), 1);
    JobRunner runner;
    const ConnectionInfo profile = server.connectionInfo();
    JobHandle *handle = runner.start(
        u"held"_s,
        [profile, text](JobContext &context) {
            const JobConnectionResult connection = context.openConnection(profile);
            if (!connection.ok())
                return context.failed(connection.error);
            const StatementsResult result = connection.bridge->executeStatementsSync(text.toUtf8());
            // A killed GET_LOCK answers NULL, not an error.
            if (context.isCancelled())
                return context.cancelled();
            return result.error.isEmpty() ? context.done() : context.failed(result.error);
        },
        nullptr);
    const auto waiting = [&holder] {
        return TestDatabase::sessionRunning(holder, u"held_job_waits"_s);
    };
    // The job's statement carries the alias held_job_waits, so this waits until the server is
    // running that statement before the server is frozen.
    QTRY_VERIFY_WITH_TIMEOUT(waiting() != 0, kWaitMs);

    // A one-second connect timeout keeps each of the cancel's tries at the frozen server short.
    // The guard puts back 10 seconds and thaws the server on every way out, including a failed
    // check that returns early.
    DatabaseBridge::setConnectTimeout(1);
    const auto restore = qScopeGuard([&] {
        DatabaseBridge::setConnectTimeout(10);
        server.thaw();
    });
    QVERIFY(server.freeze());
    QSignalSpy waits(handle, &JobHandle::stopWaitsForServerChanged);
    // The cancel cannot reach a frozen server, so the handle must report cancelling at once and
    // then signal stopWaitsForServerChanged(true) to show that it is waiting for the server.
    handle->cancel();
    QVERIFY(handle->isCancelling());
    QTRY_VERIFY_WITH_TIMEOUT(!waits.isEmpty(), kWaitMs);
    QCOMPARE(waits.first().first().toBool(), true);
    QVERIFY(handle->stopWaitsForServer());
    if (abandon) {
        // Giving up returns the texts the server may still finish, here the job's whole text. It
        // must also end the job as cancelled and clear the wait flag.
        QCOMPARE(handle->abandonConnections(), QStringList{text});
        QVERIFY2(waitForOutcome(handle).isCancelled(),
                 "the job did not end when its connection was given up: only a hang breaks this");
        QVERIFY(!handle->stopWaitsForServer());
        return;
    }
    // Past the time a try may take, and its retry.
    QTest::qWait(2500);
    // A job still running after 2.5 s shows the cancel kept trying past a one-second connect. Once
    // the server is thawed it must stop the statement, the wait flag must drop to false, and the
    // session must stop waiting for the lock.
    QVERIFY(handle->isRunning());
    QVERIFY(server.thaw());
    const JobOutcome outcome = waitForOutcome(handle);
    QVERIFY2(outcome.isCancelled(),
             qPrintable(outcome.error + u" (a cancel that gave up on the paused server leaves "
                                        "the job's statement waiting for the lock: only a hang "
                                        "breaks this)"_s));
    QCOMPARE(waits.last().first().toBool(), false);
    QTRY_COMPARE_WITH_TIMEOUT(waiting(), 0ULL, kWaitMs);
}

// The stream pauses at row 10 while another connection ends the job's session. After proceed is
// released, the next fetch meets the dead connection, so the job fails with the server's text and
// fewer than kBigRows rows.
void tst_JobRunner::killedConnectionFailsWithTheServersText()
{
    JobRunner runner;
    auto probe = std::make_shared<Probe>();
    const ConnectionInfo profile = TestDatabase::connectionInfo(m_db->name());
    JobHandle *handle = runner.start(
        u"stream"_s,
        [profile, probe](JobContext &context) {
            const JobConnectionResult connection = context.openConnection(profile);
            if (!connection.ok())
                return context.failed(connection.error);
            DatabaseBridge *server = connection.bridge;
            probe->sessionId = server->serverConnectionId();
            const qint64 rows = server->executeStreamQuery(u"SELECT * FROM big"_s, {},
                                                           [&](const QList<QVariant> &) {
                                                               if (++context.counts.rows == 10) {
                                                                   probe->reached.release();
                                                                   probe->proceed.acquire();
                                                               }
                                                               return !context.isCancelled();
                                                           });
            if (rows < 0)
                return context.failed(server->lastError());
            return context.done();
        },
        nullptr);
    QVERIFY(probe->reached.tryAcquire(1, kWaitMs));
    DatabaseBridge killer;
    QVERIFY(TestDatabase::connect(killer));
    QVERIFY(TestDatabase::endSession(killer, probe->sessionId));
    probe->proceed.release();
    const JobOutcome outcome = waitForOutcome(handle);

    QVERIFY(outcome.isFailed());
    QVERIFY2(outcome.error.contains(u"killed"_s, Qt::CaseInsensitive) ||
                 outcome.error.contains(u"Lost connection"_s),
             qPrintable(outcome.error));
    QVERIFY(outcome.counts.rows < kBigRows);
}

// A job's session keeps what the job set on it, or the job fails: a connection killed while its
// statement waits on the server is not opened again behind the job's back (the new session would
// run the statement without the job's settings), and the job ends with the server's text.
void tst_JobRunner::lostConnectionIsNeverReopened()
{
    JobRunner runner;
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    // The lock name carries the process id, so test runs side by side do not contend for it. The
    // observer takes it with a zero wait, which answers 1 only when the lock is free.
    const QString lock = u"vadrel_job_%1"_s.arg(QCoreApplication::applicationPid());
    QCOMPARE(observer.executeScalar(u"SELECT GET_LOCK('%1', 0)"_s.arg(lock)).toInt(), 1);
    auto probe = std::make_shared<Probe>();
    const ConnectionInfo profile = TestDatabase::connectionInfo(m_db->name());
    JobHandle *handle = runner.start(
        u"waiting statement"_s,
        [profile, probe, lock](JobContext &context) {
            const JobConnectionResult connection = context.openConnection(profile);
            if (!connection.ok())
                return context.failed(connection.error);
            DatabaseBridge *server = connection.bridge;
            // The session time zone is the setting that a quietly reopened session would lose.
            if (!server->executeUpdateSync(u"SET SESSION time_zone = '+05:00'"_s, {}))
                return context.failed(server->lastError());
            probe->sessionId = server->serverConnectionId();
            probe->reached.release();
            const QueryResult waited = server->executeNativeQuerySync(
                u"SELECT GET_LOCK('%1', 60), @@SESSION.time_zone"_s.arg(lock));
            if (waited.error.isEmpty())
                return context.done();
            // Besides the failed wait, the bridge must report the connection as lost and refuse
            // even a trivial query; otherwise the connection came back.
            if (!server->connectionLost() ||
                server->executeNativeQuerySync(u"SELECT 1"_s).error.isEmpty())
                return context.failed(u"the connection came back"_s);
            return context.failed(waited.error);
        },
        nullptr);
    QVERIFY(probe->reached.tryAcquire(1, kWaitMs));
    const QString waiting = u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 "
                            "AND INFO LIKE 'SELECT GET_LOCK%'"_s.arg(probe->sessionId);
    QTRY_COMPARE_WITH_TIMEOUT(observer.executeScalar(waiting).toLongLong(), 1, kWaitMs);
    // Order matters here: the session is ended while its GET_LOCK waits, and only then is the lock
    // released. A bridge that reconnected and ran the statement again would now get the lock and
    // finish as done, which fails the check below.
    QVERIFY(TestDatabase::endSession(observer, probe->sessionId));
    QCOMPARE(observer.executeScalar(u"SELECT RELEASE_LOCK('%1')"_s.arg(lock)).toInt(), 1);
    const JobOutcome outcome = waitForOutcome(handle);

    QVERIFY2(outcome.isFailed(), "the statement ran again on a new session");
    QVERIFY2(outcome.error.contains(u"killed"_s, Qt::CaseInsensitive) ||
                 outcome.error.contains(u"Lost connection"_s) ||
                 outcome.error.contains(u"gone away"_s),
             qPrintable(outcome.error));
}

void tst_JobRunner::cancelOrQuitStopsAConnect_data()
{
    QTest::addColumn<bool>("quit");
    QTest::newRow("cancel") << false;
    QTest::newRow("quit") << true;
}

// A job connecting to a port that accepts and never answers ends at once when it is cancelled
// or the program quits, not when the connect times out (set far beyond the test's own time).
void tst_JobRunner::cancelOrQuitStopsAConnect()
{
    QFETCH(bool, quit);
    // The 3600-second timeout lies far beyond kWaitMs, so only the cancel or the quit can end the
    // job in time. The guard restores the usual 10 seconds.
    DatabaseBridge::setConnectTimeout(3600);
    const auto restore = qScopeGuard([] { DatabaseBridge::setConnectTimeout(10); });
    // The listener accepts the connection but never sends a server greeting, so the job's connect
    // stays pending.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ConnectionInfo profile = TestDatabase::connectionInfo();
    profile.port = silent.serverPort();

    JobRunner runner;
    JobHandle *handle = runner.start(
        u"connect"_s,
        [profile](JobContext &context) {
            const JobConnectionResult connection = context.openConnection(profile);
            return connection.ok() ? context.done() : context.failed(connection.error);
        },
        nullptr);
    const QFuture<JobOutcome> future = handle->future();
    // Waiting for the accepted connection makes sure the cancel or quit lands while the connect is
    // still in progress.
    QVERIFY(silent.waitForNewConnection(kWaitMs));
    if (quit) {
        // shutdown returns only after the job has ended, so the future is already finished and
        // cancelled with no event loop in between.
        runner.shutdown();
        QVERIFY(future.isFinished());
        QVERIFY(future.result().isCancelled());
        return;
    }
    handle->cancel();
    const JobOutcome outcome = waitForOutcome(handle);
    QVERIFY2(outcome.isCancelled(), qPrintable(outcome.error));
}

void tst_JobRunner::destroyingTheHandleCancels()
{
    JobRunner runner;
    auto probe = std::make_shared<Probe>();
    auto owner = std::make_unique<QObject>();
    // Started with owner passed to start. Destroying owner while the job waits must cancel the
    // job, and future.result() blocks until the job returns that cancel.
    JobHandle *handle = runner.start(
        u"owned"_s, [probe](JobContext &context) { return waitForCancel(context, probe); },
        owner.get());
    const QFuture<JobOutcome> future = handle->future();
    QVERIFY(probe->reached.tryAcquire(1, kWaitMs));
    owner.reset(); // a dialog closed under its job
    QVERIFY(future.result().isCancelled());
}

// A job that waits for a thread, every one held by jobs that do not end, ends as cancelled as
// soon as it is cancelled, without ever running; the jobs that hold the threads go on.
void tst_JobRunner::cancelWhileWaitingForAThread()
{
    JobRunner runner;
    auto probe = std::make_shared<Probe>();
    const int holders = QThread::idealThreadCount() + 4; // more than the runner has threads
    QList<QFuture<JobOutcome>> held;
    for (int i = 0; i < holders; ++i) {
        held.append(runner
                        .start(
                            u"holder"_s,
                            [probe](JobContext &context) { return waitForCancel(context, probe); },
                            nullptr)
                        ->future());
    }
    // Set only if the cancelled job's body ever runs. shutdown below waits for every job, so
    // reading the flag afterwards shows the body never ran.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    JobHandle *waiting = runner.start(
        u"waiting"_s,
        [ran](JobContext &context) {
            ran->store(true);
            return context.done();
        },
        nullptr);
    QSignalSpy finished(waiting, &JobHandle::finished);
    // Cancelled while still queued behind the holders, this job must finish within kWaitMs without
    // ever getting a thread.
    waiting->cancel();

    QVERIFY2(finished.wait(kWaitMs), "the cancelled job waited for a thread");
    QCOMPARE(finished.size(), 1);
    QVERIFY(waiting->outcome().isCancelled());
    QVERIFY(!waiting->isRunning());
    // The running count still equals holders, so it includes the holders still queued for a thread
    // and leaves out only the cancelled job.
    QCOMPARE(runner.runningJobCount(), holders);
    for (const QFuture<JobOutcome> &future : std::as_const(held))
        QVERIFY(!future.isFinished());

    runner.shutdown();
    QVERIFY(!ran->load());
}

void tst_JobRunner::shutdownCancelsAndWaits()
{
    JobRunner runner;
    auto probe = std::make_shared<Probe>();
    QList<QFuture<JobOutcome>> futures;
    for (int i = 0; i < 3; ++i) {
        futures.append(
            runner
                .start(
                    u"idle"_s,
                    [probe](JobContext &context) { return waitForCancel(context, probe); }, nullptr)
                ->future());
    }
    // Acquiring three shows that all three jobs are inside their bodies before shutdown is called.
    QVERIFY(probe->reached.tryAcquire(3, kWaitMs));
    QCOMPARE(runner.runningJobCount(), 3);

    // shutdown cancels every job and waits for it, so each future is finished and cancelled as
    // soon as shutdown returns.
    runner.shutdown();
    for (const QFuture<JobOutcome> &future : std::as_const(futures)) {
        QVERIFY(future.isFinished());
        QVERIFY(future.result().isCancelled());
    }
    QCOMPARE(runner.runningJobCount(), 0);

    // Once the program is quitting, nothing starts any more.
    bool ran = false;
    JobHandle *late = runner.start(
        u"late"_s,
        [&ran](JobContext &context) {
            ran = true;
            return context.done();
        },
        nullptr);
    QVERIFY(waitForOutcome(late).isCancelled());
    QVERIFY(!ran);
}

// What quitting names: the work that runs, in the order it started, but neither a lookup nor a
// job that was cancelled or has ended.
void tst_JobRunner::runningWorkIsNamedUntilItEnds()
{
    JobRunner runner;
    auto probe = std::make_shared<Probe>();
    const auto idle = [probe](JobContext &context) {
        return waitForCancel(context, probe);
    };
    // A job that has already ended is never named.
    JobHandle *done = runner.start(
        u"Backup"_s, [](JobContext &context) { return context.done(); }, nullptr);
    QVERIFY(waitForOutcome(done).isDone());
    // Four jobs: the runner has at least as many threads.
    JobHandle *dump = runner.start(u"Dump SQL File"_s, idle, nullptr);
    // A lookup job runs and is counted, but it is not named.
    runner.start(u"Read Columns"_s, idle, nullptr, JobRunner::Kind::Lookup);
    JobHandle *firstExport = runner.start(u"Export"_s, idle, nullptr);
    runner.start(u"Export"_s, idle, nullptr);
    QVERIFY(probe->reached.tryAcquire(4, kWaitMs));
    QCOMPARE(runner.runningWorkTitles(),
             (QStringList{u"Dump SQL File"_s, u"Export"_s, u"Export"_s}));

    // A cancelled job drops out of the names at once, before its outcome arrives.
    firstExport->cancel();
    QCOMPARE(runner.runningWorkTitles(), (QStringList{u"Dump SQL File"_s, u"Export"_s}));
    QVERIFY(waitForOutcome(firstExport).isCancelled());
    dump->cancel();
    QVERIFY(waitForOutcome(dump).isCancelled());
    QCOMPARE(runner.runningWorkTitles(), QStringList{u"Export"_s});
    // Two jobs still run, the lookup and the second Export, though only the Export is named.
    QCOMPARE(runner.runningJobCount(), 2);

    runner.shutdown();
    QCOMPARE(runner.runningWorkTitles(), QStringList());
}

QTEST_GUILESS_MAIN(tst_JobRunner)
#include "tst_JobRunner.moc"
