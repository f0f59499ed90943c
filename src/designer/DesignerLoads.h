#pragma once

#include "LatestRequest.h"
#include "WhenFinished.h"

#include <QFuture>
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

    // No watched result is under way.
    bool idle() const { return m_underWay == 0; }
    // Starts a new generation: every result still under way is dropped.
    void beginGeneration() { m_generation.start(); }

    // Hands the future's result to `apply` on this thread, unless `receiver` is destroyed first
    // (the watcher dies with it) or a new generation begins meanwhile.
    template <typename Result>
    void watch(const QFuture<Result> &future, QObject *receiver,
               std::function<void(const Result &)> apply)
    {
        const quint64 started = m_generation.latest();
        ++m_underWay;
        whenFinished(
            receiver, future,
            [self = QPointer<DesignerLoads>(this), started] {
                return self && self->arrived(started);
            },
            std::move(apply));
    }

signals:
    // No watched result is under way any more, and the last one has been handed on (or
    // dropped): every page shows what it read.
    void settled();

private:
    // A result of `generation` is in: it is no longer under way, and it is wanted while its
    // generation is the current one.
    bool arrived(quint64 generation);

    LatestRequest m_generation;
    // Results watched and not arrived; one whose receiver went first stays counted, which only
    // makes idle() answer no.
    int m_underWay = 0;
};
