#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <functional>

// The designer's background reads. Each belongs to a generation; a result whose generation is
// no longer the current one (a newer column load or a save began meanwhile) is dropped when
// it arrives, and so is a result whose receiver is gone.
class DesignerLoads final : public QObject
{
    Q_OBJECT

public:
    explicit DesignerLoads(QObject *parent = nullptr);

    int generation() const { return m_generation; }
    // No watched result is under way.
    bool idle() const { return m_underWay == 0; }
    // Starts a new generation: every result still under way is dropped.
    int beginGeneration() { return ++m_generation; }

    // Hands the future's result to `apply` on this thread, unless `receiver` is destroyed first
    // (the watcher dies with it) or a new generation begins meanwhile.
    template <typename Result>
    void watch(const QFuture<Result> &future, QObject *receiver,
               std::function<void(const Result &)> apply)
    {
        auto *watcher = new QFutureWatcher<Result>(receiver);
        const int started = m_generation;
        ++m_underWay;
        connect(watcher, &QFutureWatcherBase::finished, watcher,
                [self = QPointer<DesignerLoads>(this), watcher, started, apply = std::move(apply)] {
                    watcher->deleteLater();
                    if (self)
                        --self->m_underWay;
                    if (self && started == self->m_generation &&
                        watcher->future().resultCount() > 0) {
                        apply(watcher->result());
                    }
                });
        watcher->setFuture(future);
    }

private:
    int m_generation = 0;
    // Results watched and not arrived; one whose receiver went first stays counted, which only
    // makes idle() answer no.
    int m_underWay = 0;
};
