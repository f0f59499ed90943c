/*
 * Fills the job runner with idle jobs that spin until cancelled, all owned through one QObject
 * whose deletion, in release() or the destructor, ends them.
 */
#include "JobRunnerBlockade.h"

#include "JobContext.h"
#include "JobRunner.h"

#include <QThread>

JobRunnerBlockade::JobRunnerBlockade()
    : m_holders(std::make_unique<QObject>())
{
    // More holders than the runner has threads: whatever starts after them waits.
    const int holders = QThread::idealThreadCount() + 4;
    for (int i = 0; i < holders; ++i) {
        JobRunner::instance()->start(
            QStringLiteral("holder"),
            [](JobContext &context) {
                // Polls every 2 ms, so a cancel is noticed within about that long.
                while (!context.isCancelled())
                    QThread::msleep(2);
                return context.cancelled();
            },
            m_holders.get());
    }
}

JobRunnerBlockade::~JobRunnerBlockade()
{
    release();
}

void JobRunnerBlockade::release()
{
    // Resetting an empty pointer does nothing, so release() followed by the destructor is
    // harmless.
    m_holders.reset();
}
