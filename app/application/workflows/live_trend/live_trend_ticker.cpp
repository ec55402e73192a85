/*
 * Turns the callbacks of a periodic timer into a stream of consecutive numbers. LiveTrendTicker
 * hands its timer a callback that holds a bare pointer to the ticker, so dispose(), which the
 * destructor also runs, has to stop the timer before the stream closes. After dispose() a further
 * start() does nothing.
 */
#include "application/workflows/live_trend/live_trend_ticker.h"

#include <QTimer>

namespace halvex {

// Qt's default coarse timer may be off by 5 percent, which is 100 ms at 2 s.
QtTickTimer::QtTickTimer() : timer_(std::make_unique<QTimer>()) { timer_->setTimerType(Qt::PreciseTimer); }
QtTickTimer::~QtTickTimer() = default;

void QtTickTimer::start(std::chrono::milliseconds interval, std::function<void()> onTick) {
  // Without this a second start() would leave the earlier callback connected and each timeout
  // would run both.
  QObject::disconnect(timer_.get(), nullptr, nullptr, nullptr);
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), std::move(onTick));
  timer_->start(interval);
}

void QtTickTimer::stop() {
  timer_->stop();
  QObject::disconnect(timer_.get(), nullptr, nullptr, nullptr);
}

void ManualTickTimer::start(std::chrono::milliseconds interval, std::function<void()> onTick) {
  interval_ = interval;
  onTick_ = std::move(onTick);
}

LiveTrendTicker::LiveTrendTicker(std::chrono::seconds interval, std::shared_ptr<TickTimer> timer)
    : interval_(interval.count() > 0 ? interval : kDefaultInterval),
      timer_(timer ? std::move(timer) : std::make_shared<QtTickTimer>()) {}

LiveTrendTicker::~LiveTrendTicker() { dispose(); }

void LiveTrendTicker::start() {
  if (disposed_) return;
  timer_->start(interval_, [this] {
    // The counter moves on before the number goes out, so a resetCounter() called by a listener
    // during delivery holds and the next tick is 0.
    const int tick = counter_;
    ++counter_;
    ticks_.add(tick);
  });
}

void LiveTrendTicker::dispose() {
  if (disposed_) return;
  disposed_ = true;
  timer_->stop();
  ticks_.close();
}

}  // namespace halvex
