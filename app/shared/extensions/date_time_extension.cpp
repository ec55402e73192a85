#include "shared/extensions/date_time_extension.h"

#include <cctype>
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

std::string toIso8601Utc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
  long long seconds = micros / 1000000;
  long long fraction = micros % 1000000;
  if (fraction < 0) fraction += 1000000, seconds -= 1;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buffer[96];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld", utc.tm_year + 1900,
                        utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction / 1000);
  if (fraction % 1000) std::snprintf(buffer + n, sizeof buffer - n, "%03lld", fraction % 1000);
  return std::string(buffer) + "Z";
}

std::optional<std::chrono::system_clock::time_point> parseIso8601(const std::string& text) {
  int year, month, day, hour, minute, second, used = 0;
  char separator = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &year, &month, &day, &separator, &hour, &minute,
                  &second, &used) != 7 || used != 19 || (separator != 'T' && separator != ' '))
    return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  size_t at = 19;
  long long micros = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    int digits = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      if (digits < 6) micros = micros * 10 + (text[at] - '0');
      ++digits, ++at;
    }
    if (digits == 0) return std::nullopt;
    for (int d = digits; d < 6; ++d) micros *= 10;
  }
  std::tm fields{};
  fields.tm_year = year - 1900, fields.tm_mon = month - 1, fields.tm_mday = day;
  fields.tm_hour = hour, fields.tm_min = minute, fields.tm_sec = second;
  std::time_t seconds;
  const std::string zone = text.substr(at);
  if (zone.empty()) {
    fields.tm_isdst = -1;
    seconds = std::mktime(&fields);
  } else if (zone == "Z") {
    seconds = timegm(&fields);
  } else {
    int offsetHours = 0, offsetMinutes = 0;
    char sign = zone[0];
    if ((sign != '+' && sign != '-') ||
        (std::sscanf(zone.c_str() + 1, "%2d:%2d", &offsetHours, &offsetMinutes) != 2 &&
         std::sscanf(zone.c_str() + 1, "%2d%2d", &offsetHours, &offsetMinutes) != 2))
      return std::nullopt;
    const int offset = (offsetHours * 60 + offsetMinutes) * 60;
    seconds = timegm(&fields) - (sign == '+' ? offset : -offset);
  }
  // Beyond what a time point holds (about the years 1678 to 2261): the nearest end, not an overflow.
  using Point = std::chrono::system_clock::time_point;
  const auto limit = std::chrono::duration_cast<std::chrono::seconds>(Point::max().time_since_epoch()).count() - 1;
  if (seconds >= limit) return Point::max();
  if (seconds <= -limit) return Point::min();
  return Point(std::chrono::seconds(seconds)) + std::chrono::microseconds(micros);
}

std::chrono::system_clock::time_point nowUtc() { return Clock::current().now(); }

}  // namespace halvex
