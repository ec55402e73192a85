#pragma once
#include <chrono>
#include <functional>

namespace halvex::ui_library {

// Timers of overlays (toast removal), replaceable so that tests control time.
class OverlayTimers {
public:
  virtual ~OverlayTimers() = default;
  // Runs onFire once after `delay` on the main worker; the returned function cancels it.
  virtual std::function<void()> start(std::chrono::milliseconds delay, std::function<void()> onFire) = 0;

  static OverlayTimers& current();
  // Replaces the timers (nullptr: the Qt timers again); for tests.
  static void setCurrent(OverlayTimers* timers);
};

// A delay as a Qt timer interval: longer delays than a timer can hold are clamped to its longest.
int clampedTimerInterval(std::chrono::milliseconds delay);

}  // namespace halvex::ui_library
