#pragma once

#include <atomic>

// Whether the kills of one stop reach the server, for a window that tells the user when a stop
// waits for a server that does not answer. Written by the stop's thread, read from any thread.
class StopReach final
{
public:
    // The server answered a kill (it may have found the statement over already).
    void noteReached()
    {
        m_reached.store(true);
        m_waiting.store(false);
    }
    // A try to reach the server failed: its connect or the kill itself got no answer in time.
    void noteUnanswered() { m_waiting.store(true); }

    bool hasReached() const { return m_reached.load(); }
    // The latest try to reach the server failed, and the stop goes on trying.
    bool waitsForServer() const { return m_waiting.load(); }

private:
    std::atomic<bool> m_reached{false};
    std::atomic<bool> m_waiting{false};
};
