/*
 * Supplies cancellable one-shot delays from Qt timers, or from whatever object setCurrent() put in
 * their place, which it does not own.
 */
#include "halvex_ui_library/overlays/overlay_timers.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace halvex::ui_library {
namespace {

class QtOverlayTimers final : public OverlayTimers {
public:
  std::function<void()> start(std::chrono::milliseconds delay, std::function<void()> onFire) override {
    // The timer has no parent and deletes itself after firing. The QPointer then turns null, so a
    // late cancel does nothing.
    QPointer<QTimer> timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::CoarseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, onFire = std::move(onFire)] {
      // Deletion waits for the event loop, so the timer outlives the callback.
      timer->deleteLater();
      onFire();
    });
    timer->start(clampedTimerInterval(delay));
    return [timer] {
      if (timer) {
        timer->stop();
        timer->deleteLater();
      }
    };
  }
};

OverlayTimers* replaced = nullptr;

}  // namespace

// Negative delays become 0, and 3,000,000,000 ms becomes 2,147,483,647.
int clampedTimerInterval(std::chrono::milliseconds delay) {
  const auto count = delay.count();
  return static_cast<int>(std::clamp<long long>(count, 0, std::numeric_limits<int>::max()));
}

OverlayTimers& OverlayTimers::current() {
  static QtOverlayTimers qtTimers;
  return replaced ? *replaced : qtTimers;
}

void OverlayTimers::setCurrent(OverlayTimers* timers) { replaced = timers; }

}  // namespace halvex::ui_library
