#include "StatementUnits.h"

#include "StatementGate.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

class tst_StatementUnits : public QObject
{
    Q_OBJECT

private slots:
    void sendsOnlyWhileTheNamedUnitRuns();
    void nextUnitWaitsForTheSend();
    void nextStatementWaitsForTheReadStop();
    void textAwaitsItsAnswer();
    void aTextPassesItsGate_data();
    void aTextPassesItsGate();
    void workAskedForAfterTheEndIsWithdrawn();
};

void tst_StatementUnits::sendsOnlyWhileTheNamedUnitRuns()
{
    StatementUnits units;
    int sent = 0;
    const auto send = [&sent] {
        ++sent;
        return true;
    };
    QVERIFY(!units.sendWhileRunning(0, send)); // idle: there is nothing to stop
    const quint64 first = units.begin();
    QVERIFY(first != 0);
    QCOMPARE(units.running(), first);
    QVERIFY(units.sendWhileRunning(first, send));
    units.end();
    QCOMPARE(units.running(), quint64(0));
    QVERIFY(!units.sendWhileRunning(first, send));
    QVERIFY(!units.sendWhileRunning(0, send));
    const quint64 second = units.begin();
    QVERIFY(second != first);
    QVERIFY(!units.sendWhileRunning(first, send)); // never the unit after the one named
    QVERIFY(units.sendWhileRunning(second, send));
    units.end();
    QCOMPARE(sent, 2);

    // Numbers are unique across connections too, so a stop can never name another's unit.
    StatementUnits other;
    QVERIFY(other.begin() > second);
    other.end();
}

// The unit a stop names ends on its own while the stop is on its way: the next unit starts only
// once the stop has been sent, so that it arrives while the session is idle.
void tst_StatementUnits::nextUnitWaitsForTheSend()
{
    StatementUnits units;
    QMutex logMutex;
    QStringList log;
    const auto note = [&](const QString &line) {
        QMutexLocker locker(&logMutex);
        log.append(line);
    };
    QSemaphore sending, release, beginning;
    const quint64 named = units.begin();
    std::unique_ptr<QThread> stopper(QThread::create([&] {
        units.sendWhileRunning(named, [&] {
            sending.release();
            release.acquire();
            note(u"sent"_s);
            return true;
        });
    }));
    stopper->start();
    sending.acquire();
    units.end();
    std::unique_ptr<QThread> next(QThread::create([&] {
        beginning.release();
        units.begin();
        note(u"next unit began"_s);
        units.end();
    }));
    next->start();
    beginning.acquire();
    release.release();
    QVERIFY(stopper->wait());
    QVERIFY(next->wait());
    QCOMPARE(log, QStringList({u"sent"_s, u"next unit began"_s}));
}

// A stop aimed at a read is on its way when the read ends and the unit goes on with a write:
// the write is sent only once the stop has been sent, so that it can never reach the write.
void tst_StatementUnits::nextStatementWaitsForTheReadStop()
{
    StatementUnits units;
    QMutex logMutex;
    QStringList log;
    const auto note = [&](const QString &line) {
        QMutexLocker locker(&logMutex);
        log.append(line);
    };
    QSemaphore sending, release, beginning;
    units.begin();
    QVERIFY(units.beginStatement(true));
    const quint64 read = units.stopReads();
    QVERIFY(read != 0);
    std::unique_ptr<QThread> stopper(QThread::create([&] {
        units.sendWhileReadRuns(read, [&] {
            sending.release();
            release.acquire();
            note(u"sent"_s);
            return true;
        });
    }));
    stopper->start();
    sending.acquire();
    std::unique_ptr<QThread> next(QThread::create([&] {
        beginning.release();
        if (units.beginStatement(false))
            note(u"write sent"_s);
    }));
    next->start();
    beginning.acquire();
    release.release();
    QVERIFY(stopper->wait());
    QVERIFY(next->wait());
    QCOMPARE(log, QStringList({u"sent"_s, u"write sent"_s}));
    // The stop is over for good: the read is no longer the session's statement.
    QVERIFY(!units.isReadRunning(read));
    units.end();
}

// From the write of a text until the server's first answer to it, the server may not have begun
// it: a stop of the unit goes again until then. Not before the write, nor once the unit ended,
// nor for a later statement of the unit, which the stop was not aimed at. The text is what the
// server may still run until it has answered all of it.
void tst_StatementUnits::textAwaitsItsAnswer()
{
    StatementUnits units;
    QVERIFY(!units.awaitsAnswer(0, 0));
    const quint64 unit = units.begin();
    QVERIFY(units.beginStatement(false));
    const quint64 statement = units.statement();
    QVERIFY(units.beginWrite(nullptr, "UPDATE t SET v = 1"));
    QVERIFY(!units.awaitsAnswer(unit, statement)); // not written yet: a stop waits for the write
    QVERIFY(units.unansweredText().isEmpty());
    units.endWrite();
    QVERIFY(units.awaitsAnswer(unit, statement));
    QCOMPARE(units.unansweredText(), "UPDATE t SET v = 1");
    QVERIFY(!units.awaitsAnswer(unit + 1, statement));
    units.answered();
    QVERIFY(!units.awaitsAnswer(unit, statement));
    QVERIFY(units.unansweredText().isEmpty());
    QVERIFY(units.beginStatement(false));
    QVERIFY(units.beginWrite(nullptr, "ROLLBACK"));
    units.endWrite();
    QVERIFY(!units.awaitsAnswer(unit, statement));
    QVERIFY(units.awaitsAnswer(unit, units.statement()));
    units.answered();
    // A text of several statements: the first answer ends the wait of a stop, and the server may
    // still run the rest of the text until the last of them has been answered.
    QVERIFY(units.beginStatement(false));
    QVERIFY(units.beginWrite(nullptr, "DO 0;\nUPDATE t SET v = 2"));
    units.endWrite();
    units.answered(true);
    QVERIFY(!units.awaitsAnswer(unit, units.statement()));
    QCOMPARE(units.unansweredText(), "DO 0;\nUPDATE t SET v = 2");
    units.textAnswered();
    QVERIFY(units.unansweredText().isEmpty());
    units.end();
    QVERIFY(!units.awaitsAnswer(unit, statement));
    QVERIFY(units.unansweredText().isEmpty());
    const quint64 next = units.begin();
    QVERIFY(!units.awaitsAnswer(next, units.statement()));
    units.end();
}

void tst_StatementUnits::aTextPassesItsGate_data()
{
    QTest::addColumn<bool>("withdrawn"); // what the holder does while the text waits
    QTest::newRow("released") << false;
    QTest::newRow("withdrawn") << true;
}

// A held text waits, unwritten, until its holder lets it go, and is never written once withdrawn,
// held or not.
void tst_StatementUnits::aTextPassesItsGate()
{
    QFETCH(bool, withdrawn);
    StatementUnits units;
    StatementGate gate;
    QMutex logMutex;
    QStringList log;
    const auto note = [&](const QString &line) {
        QMutexLocker locker(&logMutex);
        log.append(line);
    };
    units.begin();
    gate.hold();
    std::unique_ptr<QThread> writer(QThread::create([&] {
        if (units.beginWrite(&gate, {})) {
            note(u"written"_s);
            units.endWrite();
        } else {
            note(u"refused"_s);
        }
    }));
    writer->start();
    note(withdrawn ? u"withdrawn"_s : u"released"_s);
    if (withdrawn)
        gate.withdraw();
    else
        gate.release();
    QVERIFY(writer->wait());
    QCOMPARE(log, withdrawn ? QStringList({u"withdrawn"_s, u"refused"_s})
                            : QStringList({u"released"_s, u"written"_s}));
    const bool passes = units.beginWrite(&gate, {});
    if (passes)
        units.endWrite();
    QCOMPARE(passes, !withdrawn);
    units.end();
}

// A Stop withdraws what waits, and the tab goes on with new work. A tab that goes withdraws its
// work for good: what an answer that comes in meanwhile asks for is withdrawn from the start.
void tst_StatementUnits::workAskedForAfterTheEndIsWithdrawn()
{
    const auto *one = reinterpret_cast<const DatabaseBridge *>(1);
    const auto *two = reinterpret_cast<const DatabaseBridge *>(2);
    StatementGates gates;
    const auto onTwo = gates.open(two);
    gates.withdrawOn(two);
    QVERIFY(onTwo->isWithdrawn());
    QVERIFY(!gates.open(two)->isWithdrawn());
    const auto stopped = gates.open(one);
    gates.withdraw();
    QVERIFY(stopped->isWithdrawn());
    QVERIFY(!gates.open(one)->isWithdrawn());
    gates.hold();
    const auto held = gates.open(one);
    QVERIFY(held->isHeld());
    gates.withdrawForGood();
    QVERIFY(held->isWithdrawn());
    gates.release();
    QVERIFY(gates.open(one)->isWithdrawn());
    QVERIFY(gates.open(two)->isWithdrawn());
}

QTEST_GUILESS_MAIN(tst_StatementUnits)
#include "tst_StatementUnits.moc"
