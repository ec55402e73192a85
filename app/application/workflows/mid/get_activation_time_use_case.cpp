/*
 * Computes the current time as local seconds from the ambient clock, shifted by a fixed zone
 * offset that is read from the C library for one reference date.
 */
#include "application/workflows/mid/get_activation_time_use_case.h"

#include <chrono>
#include <ctime>

#include "shared/async/clock.h"

namespace halvex::mid {

long januaryOffsetSeconds() {
  tzset();
  std::tm january{};
  // tm_year counts from 1900, so 100 is the year 2000.
  january.tm_year = 100;
  january.tm_mon = 0;
  january.tm_mday = 1;
  // A negative value lets mktime decide whether daylight-saving time applied.
  january.tm_isdst = -1;
  const std::time_t instant = std::mktime(&january);
  std::tm local{};
  localtime_r(&instant, &local);
  return local.tm_gmtoff;
}

DevicePropertyValue GetActivationTimeUseCase::execute() const {
  using namespace std::chrono;
  const auto nowMs = duration_cast<milliseconds>(Clock::current().now().time_since_epoch()).count();
  const long long localMs = nowMs + static_cast<long long>(januaryOffsetSeconds()) * 1000;
  // Whole seconds, cut towards the past as the meter counts them.
  long long seconds = localMs / 1000;
  // Division cuts towards zero: -1500 ms gives -1 with remainder -500, which this corrects to -2.
  if (localMs % 1000 < 0) --seconds;
  return NumberPropertyValue{static_cast<double>(seconds)};
}

}  // namespace halvex::mid
