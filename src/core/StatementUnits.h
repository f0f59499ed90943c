#pragma once

#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

#include <functional>

class StatementGate;

// The units of work one connection runs, one after the other, each under a number of its own
// (unique in the program, never 0), and the statements each unit sends. A stop from another
// connection (KILL QUERY) reaches whatever the session runs when it arrives; sendWhileRunning
// lets it reach only the unit it was meant for, and sendWhileReadRuns only the one statement.
// Shared by a bridge and the stops aimed at it, from any thread.
class StatementUnits final
{
public:
    // Numbers the unit that starts now on the connection; waits first while a stop is being
    // sent, so that a stop meant for the unit before can never reach this one.
    quint64 begin();
    void end();
    // The unit that runs now; 0 while none does.
    quint64 running() const;

    // Calls `send` if `unit` still runs, and starts no other unit until it has returned: the
    // stop it sends arrives while `unit` runs or while the session is idle (where the server
    // drops it). False without calling it when the unit is over.
    bool sendWhileRunning(quint64 unit, const std::function<bool()> &send);

    // Notes the statement the running unit sends now: `stoppableRead` when stopReads may end it.
    // Waits first while a stop aimed at a read is being sent, so that such a stop reaches that
    // read or an idle session, never the statement after it. False when the statement is a
    // stoppable read and the reads were stopped: it must not be sent.
    [[nodiscard]] bool beginStatement(bool stoppableRead);
    // The running unit writes a statement's text to the server now, if `gate` (may be null)
    // lets it: waits while the gate is held, and is false, writing nothing, once it was
    // withdrawn. A stop aimed at the unit or its read waits until endWrite, so it comes after
    // the text it may be meant for, never before it, where the server would drop it; and a
    // withdrawal made before a stop's aim is seen here.
    [[nodiscard]] bool beginWrite(StatementGate *gate, const QByteArray &text);
    void endWrite();
    // The server's first answer to the text written last has come, or none will (the write
    // failed). Until then the server may not have begun the text: it may still be on its way or
    // wait unread in the socket's buffers, and a stop that comes meanwhile finds nothing running.
    // `moreToCome`: the text holds further statements, which the server runs after it
    // (textAnswered).
    void answered(bool moreToCome = false);
    // The server has answered the last statement of the text written last.
    void textAnswered();
    // Whether `unit` runs and the server has not answered the text it wrote last, which is its
    // statement numbered `statement` (see statement()).
    bool awaitsAnswer(quint64 unit, quint64 statement) const;
    // The number of the running unit's latest statement (beginStatement), 0 before its first.
    quint64 statement() const;
    // The text the running unit wrote last, while the server has not answered all of it: what it
    // may still run. Empty when it has answered, or no unit runs.
    QByteArray unansweredText() const;
    // Refuses every stoppable read from now on; the number of the one the session runs now, 0
    // when it runs none.
    quint64 stopReads();
    // Whether `read` (a number stopReads gave) is still the session's latest statement.
    bool isReadRunning(quint64 read) const;
    // sendWhileRunning for one read: `send` is called while `read` is the session's latest
    // statement, and no statement is sent on the session until it has returned.
    bool sendWhileReadRuns(quint64 read, const std::function<bool()> &send);

private:
    // Counts a send in `sending` while it runs; false without calling it when `aimed` is not
    // true under the lock.
    bool sendCounted(int &sending, const std::function<bool()> &aimed,
                     const std::function<bool()> &send);
    bool readRunsLocked(quint64 read) const;

    mutable QMutex m_mutex;
    QWaitCondition m_sendsDone;
    quint64 m_running = 0;       // guarded by m_mutex
    int m_sending = 0;           // guarded by m_mutex: unit stops being sent now
    quint64 m_statement = 0;     // guarded by m_mutex: the unit's latest statement, 0 for none
    quint64 m_lastStatement = 0; // guarded by m_mutex
    bool m_statementStoppable = false; // guarded by m_mutex
    bool m_readsStopped = false;       // guarded by m_mutex
    int m_readStopsSending = 0;        // guarded by m_mutex
    bool m_writing = false;            // guarded by m_mutex: a text is being written
    bool m_awaitingAnswer = false;     // guarded by m_mutex: see answered()
    bool m_moreToCome = false;         // guarded by m_mutex: see answered()
    QByteArray m_text;                 // guarded by m_mutex: see unansweredText()
};
