#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>

// Waits for `future` while the event loop goes on: the window repaints, other tabs work and
// their results arrive. The caller must expect to be deleted meanwhile (hold a QPointer to it)
// and keep the user from starting the same work again until it returns.
template <typename Result> Result waitWhileResponsive(const QFuture<Result> &future)
{
    QEventLoop loop;
    QFutureWatcher<Result> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future.result(); // waits on, should the program quit meanwhile
}
