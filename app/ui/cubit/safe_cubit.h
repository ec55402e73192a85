#pragma once
#include <functional>
#include <utility>

#include "shared/async/stream.h"

namespace halvex::ui {

// Base of every screen's state holder: an immutable state, a stream of its changes and a closed
// flag. Emissions after close are dropped, because subscriptions and delayed work often outlive
// the screen that owned the holder. Widget-free, so it is tested without a window.
template <typename S>
class SafeCubit {
public:
  explicit SafeCubit(S initial) : state_(std::move(initial)) {}
  SafeCubit(const SafeCubit&) = delete;
  SafeCubit& operator=(const SafeCubit&) = delete;
  virtual ~SafeCubit() {
    if (!closed_) subject_.close();
  }

  const S& state() const { return state_; }
  // Every state emitted after the listener subscribed (the current one is `state()`).
  Stream<S> stream() const { return subject_.stream(); }
  bool isClosed() const { return closed_; }

  // A state equal to the current one is not delivered again. (Named so because Qt reserves "emit".)
  void emitState(S next) {
    if (closed_ || next == state_) return;
    state_ = std::move(next);
    subject_.add(state_);
  }

  void callIfNotClosed(const std::function<void()>& callback) {
    if (!closed_ && callback) callback();
  }

  // Final: later emits and callIfNotClosed calls do nothing.
  virtual void close() {
    if (closed_) return;
    closed_ = true;
    subject_.close();
  }

private:
  S state_;
  BroadcastSubject<S> subject_;
  bool closed_ = false;
};

}  // namespace halvex::ui
