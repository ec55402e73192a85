/*
 * Checks that the activation time comes out as local seconds since the epoch, built with the
 * zone's January offset in summer as well and with the milliseconds cut off. A case switches the
 * process time zone and the clock for one loop pass before it runs the use case.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "application/workflows/mid/get_activation_time_use_case.h"
#include "shared/async/clock.h"

namespace halvex::mid {
namespace {

class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    // The C library rereads TZ here; without this call a zone that was set up earlier could stay
    // in use.
    tzset();
  }
  ~ScopedTimeZone() {
    // A variable that was unset before is unset again, since an empty TZ would not mean the
    // system's own zone.
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  std::optional<std::string> saved_;
};

TEST(GetActivationTime, UsesTheJanuaryOffsetAllYearAndCutsToWholeSeconds) {
  using namespace std::chrono;
  const struct {
    const char* zone;
    sys_time<milliseconds> utc;
    long long expected;  // local seconds without daylight-saving time
  } cases[] = {
      // July in Zurich: one hour (January's offset), not the two of summer time.
      {"Europe/Zurich", sys_days{2024y / July / 15} + 12h + 999ms, 1721044800LL + 3600},
      {"Europe/Zurich", sys_days{2024y / January / 15} + 12h, 1705320000LL + 3600},
      {"UTC", sys_days{2024y / July / 15} + 12h + 500ms, 1721044800LL},
      {"America/New_York", sys_days{2024y / July / 15} + 12h, 1721044800LL - 5 * 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedTimeZone zone(c.zone);
    ManualClock clock(system_clock::time_point(c.utc));
    ScopedClockOverride useClock(clock);
    EXPECT_EQ(GetActivationTimeUseCase().execute(), DevicePropertyValue(NumberPropertyValue{static_cast<double>(c.expected)}));
  }
}

}  // namespace
}  // namespace halvex::mid
