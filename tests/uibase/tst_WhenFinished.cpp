/*
 * Checks whenFinished together with LatestRequest. Each test starts futures backed by QPromise and
 * hands each one to whenFinished with a context object, an optional still-wanted predicate and a
 * callback. It then finishes or cancels the promises and waits in allArrived until the context has
 * no watcher children left. Only after that does it check what the callbacks saw. LatestRequest
 * hands out load numbers through start(), and isLatest tells whether a number is still the newest,
 * so a predicate built on it lets only the newest load's result through. The cases cover finish
 * order, a load that stops being the newest while it runs, a context destroyed before its result,
 * a cancelled future, a void future, and a hash of LatestRequest entries that forgets a key and
 * starts it again.
 */
#include "LatestRequest.h"
#include "WhenFinished.h"

#include <QHash>
#include <QPromise>
#include <QtTest>

#include <memory>

namespace {

// Results arrive through the event loop: this runs it until every watcher of `context` has had
// its turn (a watcher deletes itself after it).
bool allArrived(const QObject &context)
{
    // QTest::qWaitFor keeps processing events and polls the condition until it holds or its
    // default timeout runs out. A false result means some watcher was still a child of context
    // when the time was up.
    return QTest::qWaitFor(
        [&context] { return context.findChildren<QFutureWatcherBase *>().isEmpty(); });
}

} // namespace

class tst_WhenFinished : public QObject
{
    Q_OBJECT

private slots:
    // Runs the test once for each order in which the two promises finish.
    void onlyTheNewestRequestIsDelivered_data();
    void onlyTheNewestRequestIsDelivered();
    void wantedIsAskedWhenTheResultArrives();
    void destroyedContextHearsNothing_data();
    void destroyedContextHearsNothing();
    void futureWithoutResultCallsNothing();
    void voidFutureCallsWithoutArgument();
    void renewedRequestDoesNotTakeAnOldOneForItsOwn();
};

void tst_WhenFinished::onlyTheNewestRequestIsDelivered_data()
{
    QTest::addColumn<bool>("olderFinishesFirst");
    QTest::newRow("older_finishes_first") << true;
    QTest::newRow("newer_finishes_first") << false;
}

void tst_WhenFinished::onlyTheNewestRequestIsDelivered()
{
    QFETCH(bool, olderFinishesFirst);
    QObject context;
    LatestRequest loads;
    QList<int> delivered;
    QPromise<int> loadsRunning[2]; // the older, then the newer
    for (QPromise<int> &promise : loadsRunning) {
        promise.start();
        // Each promise takes its own load number after it starts. The second number is the newest,
        // so the predicate passes only for the second promise's result.
        const quint64 load = loads.start();
        whenFinished(
            &context, promise.future(), [&loads, load] { return loads.isLatest(load); },
            [&delivered](int value) { delivered.append(value); });
    }

    // Finishes the promises one by one, in the order the data row asks for. Promise i delivers i +
    // 1, so the older one gives 1 and the newer one gives 2.
    for (const int index : olderFinishesFirst ? QList<int>{0, 1} : QList<int>{1, 0}) {
        loadsRunning[index].addResult(index + 1);
        loadsRunning[index].finish();
    }

    QVERIFY(allArrived(context));
    // Only the newer load's 2 arrives, whichever promise finished first. When the older result
    // comes in, isLatest already answers for the second number, so the older one is refused.
    QCOMPARE(delivered, QList<int>{2});
}

void tst_WhenFinished::wantedIsAskedWhenTheResultArrives()
{
    // A load that was the newest when it started and lost that place while it ran.
    QObject context;
    LatestRequest loads;
    bool called = false;
    QPromise<int> promise;
    promise.start();
    const quint64 load = loads.start();
    whenFinished(
        &context, promise.future(), [&loads, load] { return loads.isLatest(load); },
        [&called](int) { called = true; });
    // dropAll runs after whenFinished was set up but before the result exists. The callback
    // staying uncalled shows that the predicate is asked when the result arrives, not when the
    // watch begins.
    loads.dropAll();
    promise.addResult(1);
    promise.finish();

    QVERIFY(allArrived(context));
    QVERIFY(!called);
}

void tst_WhenFinished::destroyedContextHearsNothing_data()
{
    QTest::addColumn<bool>("withStillWanted");
    QTest::newRow("plain") << false;
    QTest::newRow("still_wanted") << true;
}

void tst_WhenFinished::destroyedContextHearsNothing()
{
    // Covers both forms of whenFinished: with a still-wanted predicate and without one.
    QFETCH(bool, withStillWanted);
    bool asked = false;
    bool called = false;
    QPromise<int> promise;
    promise.start();
    auto closed = std::make_unique<QObject>();
    if (withStillWanted) {
        whenFinished(
            closed.get(), promise.future(),
            [&asked] {
                asked = true;
                return true;
            },
            [&called](int) { called = true; });
    } else {
        whenFinished(closed.get(), promise.future(), [&called](int) { called = true; });
    }
    // Destroys the context while the promise still runs, before it holds any result.
    closed.reset();

    // A context that stays sees the same result arrive: by then the closed one would have too.
    QObject open;
    bool openCalled = false;
    // A second watch on the same future, under a context that stays alive, tells the test when the
    // result has passed through the event loop.
    whenFinished(&open, promise.future(), [&openCalled](int) { openCalled = true; });
    promise.addResult(1);
    promise.finish();

    // The test waits on open because closed no longer exists. asked and called staying false show
    // that neither the predicate nor the callback of the destroyed context ran.
    QVERIFY(allArrived(open));
    QVERIFY(openCalled);
    QVERIFY(!asked);
    QVERIFY(!called);
}

void tst_WhenFinished::futureWithoutResultCallsNothing()
{
    QObject context;
    bool called = false;
    QPromise<int> promise;
    promise.start();
    whenFinished(&context, promise.future(), [&called](int) { called = true; });
    // Cancelling before finish leaves the future with no result, so the int callback has nothing
    // to be called with and must stay uncalled.
    promise.future().cancel();
    promise.finish();

    QVERIFY(allArrived(context));
    QVERIFY(!called);
}

void tst_WhenFinished::voidFutureCallsWithoutArgument()
{
    QObject context;
    bool called = false;
    QPromise<void> promise;
    promise.start();
    // For QFuture<void> the callback takes no argument and runs once the promise finishes, even
    // though no result was ever added.
    whenFinished(&context, promise.future(), [&called] { called = true; });
    promise.finish();

    QVERIFY(allArrived(context));
    QVERIFY(called);
}

void tst_WhenFinished::renewedRequestDoesNotTakeAnOldOneForItsOwn()
{
    // The per-key entries of a map that forgets a key once its newest result came.
    QHash<QString, LatestRequest> requests;
    // operator[] creates the entry on first use; second is then the newest number of that entry.
    const quint64 first = requests[QStringLiteral("t")].start();
    const quint64 second = requests[QStringLiteral("t")].start();
    QVERIFY(requests.value(QStringLiteral("t")).isLatest(second));
    // Removing the key drops the entry, so the next operator[] builds a fresh LatestRequest.
    requests.remove(QStringLiteral("t"));
    requests[QStringLiteral("t")].start();
    // After its own start, the fresh entry must reject both numbers the removed entry handed out.
    QVERIFY(!requests.value(QStringLiteral("t")).isLatest(first));
    QVERIFY(!requests.value(QStringLiteral("t")).isLatest(second));
    // value() on a key that is not there returns a default-built LatestRequest, which must reject
    // first as well.
    QVERIFY(!requests.value(QStringLiteral("other")).isLatest(first));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which is enough for the event loop
// that delivers future results.
QTEST_GUILESS_MAIN(tst_WhenFinished)
#include "tst_WhenFinished.moc"
