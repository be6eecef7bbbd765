#pragma once

// Handing work done on another thread back to the UI thread.

#include <functional>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QPointer>

namespace orvanta::ui {

// Queues `step` on the UI thread's event queue through the application object, which outlives
// every window. Steps run in posting order, and not at all when `target` is gone by then.
// Safe from any thread.
template <typename Target>
void post_to(const QPointer<Target>& target,
             std::type_identity_t<std::function<void(Target&)>> step) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, step = std::move(step)] {
            if (target) {
                step(*target);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace orvanta::ui
