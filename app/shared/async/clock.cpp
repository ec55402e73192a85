/*
 * Holds the process-wide current clock as an atomic pointer, starting with the system clock. An
 * override swaps its own clock in and puts the previous one back when destroyed, so nested
 * overrides must end in reverse order and a clock must outlive its override.
 */
#include "shared/async/clock.h"

#include <atomic>

namespace halvex {
namespace {
const SystemClock kSystemClock;
std::atomic<const Clock*> gCurrent{&kSystemClock};
}  // namespace

const Clock& Clock::current() { return *gCurrent.load(std::memory_order_acquire); }

Clock::TimePoint ManualClock::now() const {
  return TimePoint{TimePoint::duration{ticks_.load()}};
}

void ManualClock::set(TimePoint t) {
  ticks_.store(t.time_since_epoch().count());
}

void ManualClock::advance(std::chrono::nanoseconds d) {
  // Nanoseconds finer than the system clock's tick are cut off.
  ticks_.fetch_add(std::chrono::duration_cast<TimePoint::duration>(d).count());
}

ScopedClockOverride::ScopedClockOverride(const Clock& clock)
    : previous_(gCurrent.exchange(&clock, std::memory_order_acq_rel)) {}

ScopedClockOverride::~ScopedClockOverride() { gCurrent.store(previous_, std::memory_order_release); }

}  // namespace halvex
