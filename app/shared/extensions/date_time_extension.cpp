#include "shared/extensions/date_time_extension.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "shared/async/clock.h"

namespace halvex {

std::string toIso8601StringWithTimezone(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  const long offsetMinutes = local.tm_gmtoff / 60;
  const long magnitude = std::labs(offsetMinutes);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return buffer;
}

std::chrono::system_clock::time_point nowUtc() { return Clock::current().now(); }

}  // namespace halvex
