#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>

// The result of a future that a GUI-thread operation must wait for before it goes on. The
// event loop runs meanwhile, so the window keeps painting and results of other work arrive,
// but by default without user input (QEventLoop::ExcludeUserInputEvents): the user cannot
// start something else in the middle of the operation. A window-modal progress dialog still
// takes its clicks where it processes events itself (QProgressDialog::setValue).
template <typename T>
T waitForFuture(const QFuture<T> &future,
                QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents)
{
    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec(flags);
    }
    return future.result();
}
