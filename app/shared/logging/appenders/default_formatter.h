#pragma once
#include <string>

#include "shared/async/clock.h"
#include "shared/logging/log_event.h"

namespace halvex::logging {

// "2026-12-16T12:04:02.123456Z : INFO : Logger : message" and, with a caught exception,
// " : Type :\n" and the stack trace.
class DefaultFormatter {
public:
  std::string format(const LogEvent& event) const;
};

// ISO-8601 in UTC with milliseconds, and microseconds only when there are any.
std::string formatIso8601Utc(Clock::TimePoint time);
// "yyyy-MM-dd" of the UTC date.
std::string formatUtcDate(Clock::TimePoint time);

}  // namespace halvex::logging
