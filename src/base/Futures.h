// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <type_traits>
#include <utility>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

namespace Futures {

// Runs `done` with the future's result on `context`'s thread once the future
// has finished, and never once `context` is gone: the watcher that waits is
// the context's child and goes with it. (Qt's own then(context, …) still
// posts to a context that was deleted while the work ran.) A cancelled
// future runs nothing. Call it from `context`'s own thread.
template <typename T, typename F>
void whenDone(QFuture<T> future, QObject* context, F&& done)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, done = std::forward<F>(done)]() mutable {
                         watcher->deleteLater();
                         const QFuture<T> finished = watcher->future();
                         if (finished.isCanceled())
                             return;
                         if constexpr (std::is_void_v<T>)
                             done();
                         else
                             done(finished.result());
                     });
    watcher->setFuture(std::move(future));
}

} // namespace Futures
