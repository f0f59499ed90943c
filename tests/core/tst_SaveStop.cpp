#include "SaveStop.h"

#include "DatabaseBridge.h"
#include "HoldingProxy.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

// A save's stop against the test server.
class tst_SaveStop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aLateStopTellsWhenItCame_data();
    void aLateStopTellsWhenItCame();
};

namespace {

// When the stop of a save whose work then succeeds comes.
enum class Came {
    AfterTheWork,     // once the unit has ended
    KillHeldBack,     // while its statement runs; the kill's own connection gets no answer
    KillAnsweredLate, // while its statement runs; the server answers the kill, and the
                      // statement still succeeds
};

using LateStop = std::optional<SaveStop::LateStop>;

} // namespace

void tst_SaveStop::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
}

void tst_SaveStop::aLateStopTellsWhenItCame_data()
{
    QTest::addColumn<Came>("came");
    QTest::addColumn<LateStop>("expected");

    QTest::newRow("after_the_work")
        << Came::AfterTheWork << LateStop(SaveStop::LateStop::AfterTheWork);
    QTest::newRow("kill_held_back")
        << Came::KillHeldBack << LateStop(SaveStop::LateStop::KillNotReached);
    QTest::newRow("kill_answered_late")
        << Came::KillAnsweredLate << LateStop(SaveStop::LateStop::KillReachedLate);
}

// A stop that does not end the save's work tells when it came, no more than is known: the work's
// statement here is one the server is not asked, which ends when the test lets it.
void tst_SaveStop::aLateStopTellsWhenItCame()
{
    QFETCH(Came, came);
    QFETCH(LateStop, expected);

    HoldingProxy proxy;
    QVERIFY(proxy.isValid());
    const auto releaseHeld = qScopeGuard([&proxy] { proxy.release(); });
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(proxy.connectionInfo()).ok());
    const ServerQueryLog log;
    QVERIFY(log.isValid());
    const QString kill = u"KILL QUERY %1"_s.arg(bridge.serverConnectionId());

    const std::shared_ptr<SaveStop> stop = SaveStop::create();
    QSemaphore running;
    QSemaphore ends;
    QFuture<StatusResult> save = runStoppableSave(
        &bridge, stop,
        [&](BridgeSession &, SaveStop &through) {
            return through.run([&] {
                running.release();
                ends.acquire();
                return StatusResult{};
            });
        },
        [] { return StatusResult{u"not begun"_s}; });
    QVERIFY(running.tryAcquire(1, 10000));
    switch (came) {
    case Came::AfterTheWork:
        ends.release();
        save.waitForFinished();
        QCOMPARE(stop->stop(), SaveStop::Stage::Ended);
        break;
    case Came::KillHeldBack:
        proxy.holdNextConnection();
        QCOMPARE(stop->stop(), SaveStop::Stage::Running);
        QTRY_VERIFY_WITH_TIMEOUT(proxy.isHolding(), 10000);
        ends.release();
        break;
    case Came::KillAnsweredLate:
        QCOMPARE(stop->stop(), SaveStop::Stage::Running);
        QTRY_VERIFY_WITH_TIMEOUT(log.timesSent(kill) > 0, 10000);
        ends.release();
        break;
    }
    QCOMPARE(save.result().error, QString());
    QVERIFY(stop->isStopped());
    QVERIFY(!stop->stoppedTheWork());
    QCOMPARE(stop->lateStop(), expected);
}

QTEST_MAIN(tst_SaveStop)
#include "tst_SaveStop.moc"
