#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The end of the program once its window has gone. The work still under way then (statements
// the user agreed to stop, their kills, reads being stopped, jobs being cancelled) gets `grace`
// to end; after that every connection of the program that still waits for a server gives up
// (DatabaseBridge::abandonAllConnections), so that a server that does not answer, paused or
// behind a network that dropped, cannot keep the program from ending.
class QuitDeadline final
{
public:
    explicit QuitDeadline(std::chrono::milliseconds grace);
    // Waits no longer: a program that ended before the deadline abandons nothing.
    ~QuitDeadline();
    QuitDeadline(const QuitDeadline &) = delete;
    QuitDeadline &operator=(const QuitDeadline &) = delete;

    // The window has gone: the grace begins.
    void start();

private:
    void waitAndAbandon();

    const std::chrono::milliseconds m_grace;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_over = false; // guarded by m_mutex
    std::thread m_thread;
};
