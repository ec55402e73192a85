#pragma once
#include <atomic>
#include <chrono>

namespace halvex {

// The ambient clock. Every log time and every measured duration is taken from it, so tests can
// replace it process-wide (workers included) with ScopedClockOverride.
class Clock {
public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;

  static const Clock& current();
};

class SystemClock final : public Clock {
public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }
};

// A clock that only moves when told to; for tests.
class ManualClock final : public Clock {
public:
  explicit ManualClock(TimePoint start = TimePoint{}) : ticks_(start.time_since_epoch().count()) {}
  TimePoint now() const override;
  void set(TimePoint t);
  void advance(std::chrono::nanoseconds d);

private:
  std::atomic<TimePoint::rep> ticks_;
};

class ScopedClockOverride {
public:
  explicit ScopedClockOverride(const Clock& clock);
  ~ScopedClockOverride();
  ScopedClockOverride(const ScopedClockOverride&) = delete;
  ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

private:
  const Clock* previous_;
};

inline Clock::TimePoint clockNow() { return Clock::current().now(); }

}  // namespace halvex
