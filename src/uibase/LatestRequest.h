#pragma once

#include <QtGlobal>

// Tells the newest of a kind of requests (a tab's loads, the listings of one database) from the
// older ones, whose results are to be dropped when they arrive (see whenFinished). Requests that
// belong together, such as the loads of one designer, share the latest number.
// The numbers are unique in the whole program: a LatestRequest made anew (an entry removed from
// a map and added again) never takes a request of its predecessor for its own newest one. Use it
// on one thread (the GUI thread).
class LatestRequest final
{
public:
    // A new request: every one started before it is no longer wanted.
    quint64 start();
    // Every request under way is no longer wanted; none starts.
    void dropAll() { start(); }

    // 0 before the first start().
    quint64 latest() const { return m_latest; }
    bool isLatest(quint64 request) const { return request == m_latest; }

private:
    quint64 m_latest = 0;
};
