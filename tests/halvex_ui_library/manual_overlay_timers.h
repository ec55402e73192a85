/*
 * Gives tests a clock for overlays that moves only by advance(), installed as the current
 * OverlayTimers from construction to destruction. The cancel functions from start() hold this, so
 * the object must outlive their use.
 */
#pragma once
#include <map>

#include "halvex_ui_library/overlays/overlay_timers.h"

namespace halvex::ui_library::testing {

// Overlay timers driven by the test: advance() fires what is due, in order.
class ManualOverlayTimers final : public OverlayTimers {
public:
  ManualOverlayTimers() { OverlayTimers::setCurrent(this); }
  ~ManualOverlayTimers() override { OverlayTimers::setCurrent(nullptr); }

  std::function<void()> start(std::chrono::milliseconds delay, std::function<void()> onFire) override {
    const int id = next_++;
    timers_[id] = {now_ + delay, std::move(onFire)};
    return [this, id] { timers_.erase(id); };
  }
  void advance(std::chrono::milliseconds by) {
    const auto until = now_ + by;
    for (;;) {
      auto due = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.at <= until && (due == timers_.end() || it->second.at < due->second.at)) due = it;
      if (due == timers_.end()) break;
      now_ = due->second.at;
      // Moved out and erased before it runs, so the callback may start or cancel timers; the
      // search then begins anew and also finds a new timer due by until.
      auto fire = std::move(due->second.fire);
      timers_.erase(due);
      fire();
    }
    now_ = until;
  }
  std::size_t pending() const { return timers_.size(); }

private:
  struct Timer {
    std::chrono::milliseconds at;
    std::function<void()> fire;
  };
  std::chrono::milliseconds now_{0};
  int next_ = 0;
  std::map<int, Timer> timers_;
};

}  // namespace halvex::ui_library::testing
