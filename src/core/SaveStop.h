#pragma once

#include "BridgeResults.h"
#include "BridgeSession.h"
#include "StatementWatch.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Lets the user stop a save under way (a design's ALTER TABLE, a grid's transaction) that the
// server keeps waiting, behind a lock another session holds. The save runs as one unit on its
// connection. Its statements that do the save's work go through run(); its clean-up (a rollback,
// putting back what it dropped, the session's settings) goes around them as before, so that a
// stopped save leaves the server as it was before the statement that the stop ended.
//
// A stop that comes before the unit has begun keeps all of it unsent. Once it has begun, no
// statement of the work is sent any more, and the one that runs is killed on the server (KILL
// QUERY, in the session it runs in then, again until the server has answered it): the kill is
// sent only while that statement runs or the session waits for the unit's next, never while a
// clean-up statement runs. A statement whose kill comes too late has run.
//
// Made on the GUI thread, which calls stop(); the unit's pool thread calls the rest.
class SaveStop final : public std::enable_shared_from_this<SaveStop>
{
public:
    // Where the save was when the stop came: not begun (nothing will be sent), running,
    // putting back what it had changed before its work ended (putBack: the stop is not taken),
    // or ended (its outcome is on its way).
    enum class Stage { Waiting, Running, PuttingBack, Ended };

    [[nodiscard]] static std::shared_ptr<SaveStop> create();

    // GUI thread. Stops the save; a second stop changes nothing.
    Stage stop();
    // Any thread: stop() was called.
    bool isStopped() const;

    // The unit's thread, first thing: false when the save was stopped before, and it is to send
    // nothing. `unit` is the unit's number on `bridge` (BridgeSession::unit).
    [[nodiscard]] bool begin(const DatabaseBridge &bridge, quint64 unit);
    // The unit's thread, when it is done.
    void end();
    // The unit's thread: sends a statement of the save's work, unless the save was stopped;
    // then it fails unsent with stoppedError().
    StatusResult run(const std::function<StatusResult()> &statement);
    // Whether the save was stopped and its work ended by the stop: a statement refused, or
    // killed while it ran.
    bool stoppedTheWork() const;

    // When a stop that did not end the work came, as far as the program can tell: after the
    // server had answered the work's last statement, or before, while the program waited for
    // that answer, and then whether a kill reached the server before the answer came. Only the
    // work's last statement can be running then: one after it would have been refused.
    enum class LateStop { AfterTheWork, KillNotReached, KillReachedLate };
    // The unit's thread once it is done, or any thread once its outcome has come: nothing
    // when the save was not stopped, or its work was.
    std::optional<LateStop> lateStop() const;

    // The unit's thread: `restore` puts back `what` (named for the user: "the foreign key
    // `fk`"), which the save had changed before its work ended, stopped or failed. No stop
    // reaches it, since ending it would leave the table without what it puts back: a stop that
    // comes meanwhile is not taken.
    void putBack(const QString &what, const std::function<void()> &restore);
    // A put-back that runs: what it puts back, and what the server kept it waiting for when it
    // was last looked at (lookAtPutBack).
    struct PutBack
    {
        QString what;
        StatementWatch::Wait wait = StatementWatch::Wait::Unknown;
    };
    // Any thread: the put-back that runs now, if one does.
    std::optional<PutBack> puttingBack() const;
    // Off the GUI thread (DatabaseBridge::killerPool): looks once at what the server keeps the
    // put-back that runs waiting for, unless another look is under way. Blocks for as long as
    // the server takes to answer, at most a connect's time.
    void lookAtPutBack();

    static QString stoppedError();

private:
    SaveStop() = default;
    // Sends a kill through `send` while a statement of the work runs.
    bool sendWhileWorkRuns(const std::function<bool()> &send);

    mutable std::mutex m_mutex;
    std::mutex m_killing;           // held while a kill is sent: the unit sends nothing meanwhile
    Stage m_stage = Stage::Waiting; // guarded by m_mutex
    bool m_stopped = false;         // guarded by m_mutex
    bool m_workStopped = false;     // guarded by m_mutex
    bool m_running = false;         // guarded by m_mutex: a statement of the work runs
    bool m_stoppedWhileRunning = false; // guarded by m_mutex
    bool m_killReached = false;         // guarded by m_mutex: the server answered a kill
    std::function<bool()> m_killer;     // guarded by m_mutex
    StatementWatch m_watch;             // guarded by m_mutex
    std::optional<PutBack> m_putBack;   // guarded by m_mutex
    bool m_looking = false;             // guarded by m_mutex: a look at the put-back is under way
};

// `statement` through `stop` (SaveStop::run) when there is one.
StatusResult runUnlessStopped(SaveStop *stop, const std::function<StatusResult()> &statement);

// Runs `work` as the save's unit on `bridge` (DatabaseBridge::runExclusive) under `stop`. When
// the stop came before the unit began, nothing is sent and the result is `notBegun()`.
template <typename Work, typename NotBegun>
auto runStoppableSave(DatabaseBridge *bridge, std::shared_ptr<SaveStop> stop, Work work,
                      NotBegun notBegun)
{
    // The bridge lives while its unit runs, which is the only time this uses it.
    return bridge->runExclusive([bridge, stop = std::move(stop), work = std::move(work),
                                 notBegun = std::move(notBegun)](BridgeSession &session) mutable {
        if (!stop->begin(*bridge, session.unit()))
            return notBegun();
        auto result = work(session, *stop);
        stop->end();
        return result;
    });
}
