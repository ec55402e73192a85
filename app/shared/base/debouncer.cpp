/*
 * Keeps only the latest action and restarts a single-shot timer on each call, so a burst ends in
 * one run.
 */
#include "shared/base/debouncer.h"

#include <QTimer>

namespace halvex {

Debouncer::Debouncer(std::chrono::milliseconds delay) : delay_(delay), timer_(std::make_unique<QTimer>()) {
  timer_->setSingleShot(true);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    // Taken out before the call, so an action that calls run() again keeps its newly scheduled
    // successor.
    auto action = std::move(action_);
    action_ = nullptr;
    if (action) action();
  });
}

Debouncer::~Debouncer() = default;

void Debouncer::run(std::function<void()> action) {
  action_ = std::move(action);
  timer_->start(delay_);  // restarting cancels the pending run
}

}  // namespace halvex
