#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <type_traits>
#include <utility>

// Hands the result of pool work to a callback on the GUI thread, without waiting for it: the
// caller returns at once, the window goes on taking input, and `onFinished` runs from the event
// loop once the future has its result. The watcher is a child of `context`, so when the context
// is destroyed first the callback never runs. A callback may therefore use its context and what
// the context owns; anything else it needs it captures by value or behind a QPointer, and it
// asks again for whatever may have gone meanwhile (a connection's bridge, a tree item):
//
//     const QString db = m_database;
//     whenFinished(this,
//                  bridge->runExclusive([db](BridgeSession &session) { return work(session, db);
//                  }), [this](const StatusResult &result) {
//                      if (!result.ok())
//                          UserPrompts::instance().critical(this, tr("Error"), result.error);
//                  });
//
// Where only the newest of several requests counts (a page load superseded by the next one),
// `stillWanted`, a callable returning bool, is asked once when the future has finished, just
// before `onFinished`; when it says no the result is dropped unseen. A LatestRequest numbers the
// requests:
//
//     const quint64 load = m_loads.start(); // every earlier load is no longer wanted
//     whenFinished(
//         this, bridge->runExclusive([request](BridgeSession &session) {
//             return loadPage(session, request);
//         }),
//         [this, load] { return m_loads.isLatest(load); },
//         [this](const PageResult &page) { showPage(page); });
//
// `stillWanted` may use the context like the callback; it is not asked when the context went
// first. The work itself runs on to its end whatever happens to the context; a bridge waits for
// the tasks it runs before it goes. A future without a result type (QFuture<void>) calls
// `onFinished()` with no argument; one that should have a result but ended without it
// (cancelled) calls nothing. Call it on the GUI thread (the thread of `context`).
template <typename T, typename StillWanted, typename Callback>
void whenFinished(QObject *context, const QFuture<T> &future, StillWanted stillWanted,
                  Callback onFinished)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, stillWanted = std::move(stillWanted),
                      onFinished = std::move(onFinished)]() mutable {
                         // Taken out first: the callback may destroy the context, and with it
                         // the watcher that holds this connection.
                         StillWanted wanted = std::move(stillWanted);
                         Callback callback = std::move(onFinished);
                         watcher->deleteLater();
                         if (!wanted())
                             return;
                         if constexpr (std::is_void_v<T>) {
                             callback();
                         } else if (watcher->future().resultCount() > 0) {
                             const T result = watcher->result();
                             callback(result);
                         }
                     });
    watcher->setFuture(future);
}

template <typename T, typename Callback>
void whenFinished(QObject *context, const QFuture<T> &future, Callback onFinished)
{
    whenFinished(
        context, future, [] { return true; }, std::move(onFinished));
}
