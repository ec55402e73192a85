#pragma once
#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace halvex {

// Runs only the last action of a burst, a fixed time after the burst ended. Lives on one worker.
class Debouncer {
public:
  static constexpr std::chrono::milliseconds kDefaultDelay{600};

  explicit Debouncer(std::chrono::milliseconds delay = kDefaultDelay);
  ~Debouncer();
  Debouncer(const Debouncer&) = delete;
  Debouncer& operator=(const Debouncer&) = delete;

  // Cancels the pending action, if any, and schedules this one.
  void run(std::function<void()> action);
  std::chrono::milliseconds delay() const { return delay_; }

private:
  std::chrono::milliseconds delay_;
  std::unique_ptr<QTimer> timer_;
  std::function<void()> action_;
};

}  // namespace halvex
