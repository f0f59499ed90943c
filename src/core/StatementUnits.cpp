/*
 * Numbers units of work and their statements under one mutex, and keeps stops sent from other
 * threads from overlapping the start of the next unit, the next statement, or a write in progress.
 * begin waits until no unit stop is being sent, and beginStatement waits until no read stop is
 * being sent. sendCounted waits while a text is written (between beginWrite and endWrite), checks
 * its aim under the lock, counts itself while `send` runs, and wakes every waiter on m_sendsDone
 * once its counter falls back to 0.
 */
#include "StatementUnits.h"

#include "StatementGate.h"

#include <QMutexLocker>

#include <atomic>

namespace {

// Shared by every StatementUnits in the program and pre-incremented, so the first unit is 1 and no
// two instances hand out the same number.
std::atomic<quint64> lastUnit{0};

} // namespace

quint64 StatementUnits::begin()
{
    QMutexLocker locker(&m_mutex);
    // Woken by Release when m_sending reaches 0, and by endWrite; the loop checks the count again
    // after each wake.
    while (m_sending > 0)
        m_sendsDone.wait(&m_mutex);
    m_running = ++lastUnit;
    return m_running;
}

void StatementUnits::end()
{
    QMutexLocker locker(&m_mutex);
    // m_lastStatement and m_readsStopped are kept, so statement numbers keep rising across units
    // and a stop of reads outlasts the unit.
    m_running = 0;
    m_statement = 0;
    m_statementStoppable = false;
    m_awaitingAnswer = false;
    m_moreToCome = false;
    m_text.clear();
}

quint64 StatementUnits::running() const
{
    QMutexLocker locker(&m_mutex);
    return m_running;
}

bool StatementUnits::sendWhileRunning(quint64 unit, const std::function<bool()> &send)
{
    // A unit of 0 never matches, since 0 is what m_running holds while no unit runs.
    return sendCounted(
        m_sending, [this, unit] { return unit != 0 && m_running == unit; }, send);
}

bool StatementUnits::beginStatement(bool stoppableRead)
{
    QMutexLocker locker(&m_mutex);
    while (m_readStopsSending > 0)
        m_sendsDone.wait(&m_mutex);
    // m_readsStopped is set only by stopReads and cleared nowhere here, so once set, every later
    // stoppable read on this object is refused.
    if (stoppableRead && m_readsStopped)
        return false;
    m_statement = ++m_lastStatement;
    m_statementStoppable = stoppableRead;
    return true;
}

bool StatementUnits::beginWrite(StatementGate *gate, const QByteArray &text)
{
    // The gate is waited on without the mutex held, then checked again under it; if it was held
    // again in between, the loop goes back to waiting.
    for (;;) {
        if (gate && !gate->waitUntilOpen())
            return false;
        QMutexLocker locker(&m_mutex);
        if (gate && gate->isWithdrawn())
            return false;
        if (gate && gate->isHeld())
            continue; // held again since it opened
        m_writing = true;
        m_moreToCome = false;
        m_text = text; // shared, not copied
        return true;
    }
}

void StatementUnits::endWrite()
{
    QMutexLocker locker(&m_mutex);
    m_writing = false;
    // The wake lets sendCounted, which waits while m_writing is true, check its aim now that the
    // text has gone out.
    m_awaitingAnswer = true;
    m_sendsDone.wakeAll();
}

void StatementUnits::answered(bool moreToCome)
{
    QMutexLocker locker(&m_mutex);
    m_awaitingAnswer = false;
    m_moreToCome = moreToCome;
    // With more to come, the text is kept, so unansweredText still returns it until textAnswered
    // clears it.
    if (!moreToCome)
        m_text.clear();
}

void StatementUnits::textAnswered()
{
    QMutexLocker locker(&m_mutex);
    m_moreToCome = false;
    m_text.clear();
}

bool StatementUnits::awaitsAnswer(quint64 unit, quint64 statement) const
{
    QMutexLocker locker(&m_mutex);
    return unit != 0 && m_running == unit && m_statement == statement && m_awaitingAnswer;
}

quint64 StatementUnits::statement() const
{
    QMutexLocker locker(&m_mutex);
    return m_statement;
}

QByteArray StatementUnits::unansweredText() const
{
    QMutexLocker locker(&m_mutex);
    // For example, after endWrite and answered(true), m_awaitingAnswer is false but m_moreToCome
    // is true, so the text is still returned.
    return m_awaitingAnswer || m_moreToCome ? m_text : QByteArray();
}

quint64 StatementUnits::stopReads()
{
    QMutexLocker locker(&m_mutex);
    m_readsStopped = true;
    // The number is given only while the latest statement is a stoppable read; it is 0 when that
    // statement was not.
    return m_statementStoppable ? m_statement : 0;
}

bool StatementUnits::isReadRunning(quint64 read) const
{
    QMutexLocker locker(&m_mutex);
    return readRunsLocked(read);
}

bool StatementUnits::sendWhileReadRuns(quint64 read, const std::function<bool()> &send)
{
    return sendCounted(
        m_readStopsSending, [this, read] { return readRunsLocked(read); }, send);
}

bool StatementUnits::readRunsLocked(quint64 read) const
{
    // Each statement takes a fresh number from m_lastStatement, so once a later statement begins,
    // an earlier read's number no longer matches.
    return read != 0 && m_statement == read && m_statementStoppable;
}

bool StatementUnits::sendCounted(int &sending, const std::function<bool()> &aimed,
                                 const std::function<bool()> &send)
{
    {
        QMutexLocker locker(&m_mutex);
        while (m_writing)
            m_sendsDone.wait(&m_mutex);
        if (!aimed())
            return false;
        // The count rises before the lock is released, so begin or beginStatement, once it holds
        // the lock, sees this send and waits for it.
        ++sending;
    }
    // Released whatever way `send` ends.
    struct Release
    {
        StatementUnits *units;
        int &sending;
        ~Release()
        {
            QMutexLocker locker(&units->m_mutex);
            if (--sending == 0)
                units->m_sendsDone.wakeAll();
        }
    } release{this, sending};
    // `send` runs without the mutex held; Release takes the mutex again when it returns or throws.
    return send();
}
