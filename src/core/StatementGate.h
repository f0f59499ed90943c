#pragma once

#include <QList>
#include <QMutex>
#include <QWaitCondition>

#include <memory>

class DatabaseBridge;

// Whether the statements of one piece of work (a query tab's statement, a listing) may still
// go to the server. The one who asked for the work holds them (they wait, unsent, until let go)
// or withdraws them for good; the bridge looks at the gate right before each text of the work
// leaves, after every reconnect and every statement of the program's own that goes before it.
// Any thread.
class StatementGate final
{
public:
    // Counted: the gate is open again once every hold has been let go.
    void hold();
    void release();
    // For good, and whether held or not: nothing of the work is sent from now on.
    void withdraw();
    bool isWithdrawn() const;
    bool isHeld() const;
    // The work's side, before it sends a statement: waits while the gate is held; false once
    // the work was withdrawn.
    bool waitUntilOpen();

private:
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    int m_holds = 0;          // guarded by m_mutex
    bool m_withdrawn = false; // guarded by m_mutex
};

// The gates of the work one owner (a query tab) has asked for on its connections, for the
// owner's thread: held, let go and withdrawn together, or withdrawn on one connection. Gates of
// work that has ended drop out by themselves.
class StatementGates final
{
public:
    // A gate for new work on `connection`, held while the owner holds its work.
    std::shared_ptr<StatementGate> open(const DatabaseBridge *connection);
    void hold();
    void release();
    bool isHeld() const { return m_holds > 0; }
    void withdraw();
    void withdrawOn(const DatabaseBridge *connection);
    // The owner is done with its work: every gate is withdrawn, and one opened later (an answer
    // that comes in while the owner goes may ask for more) is withdrawn from the start.
    void withdrawForGood();

private:
    struct Entry
    {
        const DatabaseBridge *connection = nullptr;
        std::weak_ptr<StatementGate> gate;
    };
    QList<Entry> m_entries;
    int m_holds = 0;
    bool m_withdrawn = false;
};
