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
// The work itself runs on to its end whatever happens to the context; a bridge waits for the
// tasks it runs before it goes. A future without a result (QFuture<void>) calls `onFinished()`
// with no argument. Call it on the GUI thread (the thread of `context`).
template <typename T, typename Callback>
void whenFinished(QObject *context, const QFuture<T> &future, Callback onFinished)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, onFinished = std::move(onFinished)]() mutable {
                         // Taken out first: the callback may destroy the context, and with it
                         // the watcher that holds this connection.
                         Callback callback = std::move(onFinished);
                         watcher->deleteLater();
                         if constexpr (std::is_void_v<T>) {
                             callback();
                         } else {
                             const T result = watcher->result();
                             callback(result);
                         }
                     });
    watcher->setFuture(future);
}
