/*
 * One static counter shared by all instances numbers requests from 1.
 */
#include "LatestRequest.h"

#include <atomic>

quint64 LatestRequest::start()
{
    static std::atomic<quint64> lastIssued{0};
    m_latest = ++lastIssued;
    return m_latest;
}
