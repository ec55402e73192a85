/*
 * Converts between time points and ISO-8601 text. Writing goes through the C calendar functions,
 * with local time and UTC handled separately. Parsing reads a fixed 19-character date and time,
 * then an optional fraction, then an optional zone, and each part starts where the previous one
 * ended. Whole seconds and microseconds are kept apart until the end, where the seconds are
 * checked against the range of a time point.
 */
#include "shared/extensions/date_time_extension.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "shared/async/clock.h"

namespace halvex {

std::string toIso8601StringWithTimezone(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  const long offsetMinutes = local.tm_gmtoff / 60;
  // The sign is printed separately, so the division works on the magnitude: -210 minutes gives
  // "-0330".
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
  // Division truncates toward zero, so times before 1970 leave a negative fraction. At -1
  // microsecond, seconds 0 and fraction -1 become -1 and 999999, printed as 23:59:59.999999 of the
  // day before.
  if (fraction < 0) fraction += 1000000, seconds -= 1;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buffer[96];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld", utc.tm_year + 1900,
                        utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction / 1000);
  // Appends at the end of the first text: a fraction of 123456 gives ".123456", while 123000 stays
  // ".123".
  if (fraction % 1000) std::snprintf(buffer + n, sizeof buffer - n, "%03lld", fraction % 1000);
  return std::string(buffer) + "Z";
}

namespace {

bool twoDigits(std::string_view text, size_t at, int& value) {
  // The length check comes first, so a short text is refused before its characters are read.
  if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
      !std::isdigit(static_cast<unsigned char>(text[at + 1])))
    return false;
  value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return true;
}

// "Z" gives 0, "+01:00" and "+0100" their seconds east of UTC; none for anything else.
std::optional<long long> offsetSeconds(std::string_view zone) {
  if (zone == "Z") return 0;
  if (zone.size() != 5 && zone.size() != 6) return std::nullopt;
  if (zone[0] != '+' && zone[0] != '-') return std::nullopt;
  if (zone.size() == 6 && zone[3] != ':') return std::nullopt;
  int hours = 0, minutes = 0;
  // The minutes are the last two characters, which suits both forms: index 3 in "+0100" and 4 in
  // "+01:00".
  if (!twoDigits(zone, 1, hours) || !twoDigits(zone, zone.size() - 2, minutes) || hours > 23 || minutes > 59)
    return std::nullopt;
  const long long seconds = (hours * 60LL + minutes) * 60;
  return zone[0] == '+' ? seconds : -seconds;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parseIso8601(const std::string& text, ZonelessTime zoneless) {
  using namespace std::chrono;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  char separator = 0;
  // The widths are only upper bounds, so "2024-1-5T..." would also scan. Requiring 19 characters
  // consumed refuses such short fields; `used` stays 0 when the scan stops early.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &year, &month, &day, &separator, &hour, &minute,
                  &second, &used) != 7 || used != 19 || (separator != 'T' && separator != ' '))
    return std::nullopt;
  const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  // Second 60 is let through for leap seconds; it counts on into the next minute. The date check
  // refuses days such as 30 February.
  if (!date.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
    return std::nullopt;
  size_t at = 19;
  long long micros = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    int digits = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      // Digits after the sixth are read but dropped, so the fraction is cut off and not rounded.
      if (digits < 6) micros = micros * 10 + (text[at] - '0');
      ++digits, ++at;
    }
    if (digits == 0) return std::nullopt;
    // Scales short fractions to microseconds: ".5" reads as 5 and five rounds make it 500000.
    for (int d = digits; d < 6; ++d) micros *= 10;
  }
  std::string_view zone(text);
  zone.remove_prefix(at);
  // A lone trailing blank is kept, so it fails as a zone below instead of passing for a text
  // without one.
  if (zone.size() > 1 && zone[0] == ' ') zone.remove_prefix(1);
  long long secondsSinceEpoch = 0;
  if (zone.empty() && zoneless == ZonelessTime::local) {
    std::tm fields{};
    fields.tm_year = year - 1900, fields.tm_mon = month - 1, fields.tm_mday = day;
    fields.tm_hour = hour, fields.tm_min = minute, fields.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date.
    fields.tm_isdst = -1;
    secondsSinceEpoch = std::mktime(&fields);
  } else {
    const auto offset = zone.empty() ? std::optional<long long>(0) : offsetSeconds(zone);
    if (!offset) return std::nullopt;
    // The offset is subtracted because it lies east of UTC: 12:00+01:00 is 11:00 UTC.
    secondsSinceEpoch = duration_cast<seconds>(sys_days(date).time_since_epoch()).count() + hour * 3600LL +
                        minute * 60LL + second - *offset;
  }
  // Beyond what a time point holds (about the years 1678 to 2261): the nearest end, not an overflow.
  using Point = system_clock::time_point;
  // The one second of margin leaves room for the fraction added last, which would otherwise
  // overflow just below the maximum.
  const auto limit = duration_cast<seconds>(Point::max().time_since_epoch()).count() - 1;
  if (secondsSinceEpoch >= limit) return Point::max();
  if (secondsSinceEpoch <= -limit) return Point::min();
  return Point(seconds(secondsSinceEpoch)) + microseconds(micros);
}

std::chrono::system_clock::time_point nowUtc() { return Clock::current().now(); }

}  // namespace halvex
