#pragma once
#include <mutex>
#include <utility>

namespace halvex {

// A process-wide callback that one thread installs and any thread may call: callers take a copy
// under the lock and call it outside, so a handler may replace itself.
template <typename Handler>
class HandlerSlot {
public:
  void set(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }
  Handler get() const {
    std::lock_guard lock(mutex_);
    return handler_;
  }

private:
  mutable std::mutex mutex_;
  Handler handler_;
};

}  // namespace halvex
