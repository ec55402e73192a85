/*
 * Turns a log event into text: UTC time, level, logger name and rendered message, with the
 * exception type and stack trace added when one was caught. Time points are split once into a date
 * and a time of day, which the two public time formats share.
 */
#include "shared/logging/appenders/default_formatter.h"

#include <chrono>
#include <cstdio>

#include "shared/exceptions/halvex_exception.h"

namespace halvex::logging {
namespace {
using namespace std::chrono;

struct UtcParts {
  year_month_day date;
  hh_mm_ss<microseconds> time;
};

// floor rounds down also before 1970, so the time of day is never negative: one microsecond before
// the epoch gives 1969-12-31 and 23:59:59.999999.
UtcParts splitUtc(Clock::TimePoint t) {
  auto micros = floor<microseconds>(t);
  auto day = floor<days>(micros);
  return {year_month_day(day), hh_mm_ss<microseconds>(micros - day)};
}

// The zero padding makes dates sort as text in time order; the log file housekeeping relies on
// this to delete the oldest names first.
std::string dateText(const year_month_day& d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buffer;
}
}  // namespace

std::string formatUtcDate(Clock::TimePoint time) { return dateText(splitUtc(time).date); }

std::string formatIso8601Utc(Clock::TimePoint time) {
  auto parts = splitUtc(time);
  auto micros = parts.time.subseconds().count();
  char buffer[64];
  // 123000 microseconds print as .123, 123456 as .123456 and 0 as .000.
  if (micros % 1000 == 0) {
    std::snprintf(buffer, sizeof buffer, "T%02d:%02d:%02d.%03dZ", static_cast<int>(parts.time.hours().count()),
                  static_cast<int>(parts.time.minutes().count()), static_cast<int>(parts.time.seconds().count()),
                  static_cast<int>(micros / 1000));
  } else {
    std::snprintf(buffer, sizeof buffer, "T%02d:%02d:%02d.%06dZ", static_cast<int>(parts.time.hours().count()),
                  static_cast<int>(parts.time.minutes().count()), static_cast<int>(parts.time.seconds().count()),
                  static_cast<int>(micros));
  }
  return dateText(parts.date) + buffer;
}

std::string DefaultFormatter::format(const LogEvent& event) const {
  std::string line = formatIso8601Utc(event.time);
  line += " : ";
  line += levelName(event.level);
  line += " : ";
  line += event.loggerName;
  line += " : ";
  line += event.messageTemplate->render();
  // The trace starts on a line of its own, so one event can span several lines. No final newline
  // is added here; the appenders add it.
  if (event.catchContext) {
    line += " : ";
    line += thrownTypeName(event.catchContext->exception);
    line += " :\n";
    line += event.catchContext->stackTrace;
  }
  return line;
}

}  // namespace halvex::logging
