/*
 * Checks the exact text the default formatter produces for fixed UTC times. The helpers build a
 * time point from calendar parts and an event under one fixed logger name, so each expected line
 * can be written out in full. The tests cover the time and level columns, template arguments, the
 * lines added for a caught exception, and the date text on both sides of a year change.
 */
#include "shared/logging/appenders/default_formatter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "shared/exceptions/halvex_exception.h"
#include "shared/logging/message_template_impl.h"

namespace halvex::logging {
namespace {
using namespace std::chrono;

Clock::TimePoint utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int micros) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) + microseconds(micros);
}

LogEvent event(LogLevel level, Clock::TimePoint time, std::string message, std::optional<CatchContext> e = {}) {
  return LogEvent{std::make_shared<MessageTemplateImpl>(std::move(message)), level, time, "ReadFlow", std::move(e)};
}

struct LineCase {
  LogLevel level;
  Clock::TimePoint time;
  std::string line;
};

TEST(DefaultFormatterTest, FormatsTimeLevelLoggerAndMessage) {
  // The fraction has three digits when the microseconds are whole milliseconds, otherwise six:
  // 123000 gives .123 and 0 gives .000, while 7 gives .000007.
  const std::vector<LineCase> cases = {
      {LogLevel::debug, utc(2026, 12, 16, 12, 4, 2, 123456), "2026-12-16T12:04:02.123456Z : DEBUG : ReadFlow : m"},
      {LogLevel::info, utc(2026, 12, 16, 12, 4, 2, 123000), "2026-12-16T12:04:02.123Z : INFO : ReadFlow : m"},
      {LogLevel::warning, utc(2026, 1, 2, 3, 4, 5, 0), "2026-01-02T03:04:05.000Z : WARNING : ReadFlow : m"},
      {LogLevel::error, utc(2026, 1, 2, 3, 4, 5, 7), "2026-01-02T03:04:05.000007Z : ERROR : ReadFlow : m"},
      {LogLevel::critical, utc(1999, 12, 31, 23, 59, 59, 999999),
       "1999-12-31T23:59:59.999999Z : CRITICAL : ReadFlow : m"},
  };
  DefaultFormatter formatter;
  for (const auto& c : cases) EXPECT_EQ(formatter.format(event(c.level, c.time, "m")), c.line);
}

TEST(DefaultFormatterTest, RendersTheTemplate) {
  LogEvent e{std::make_shared<MessageTemplateImpl>("Read {Count} points", std::vector<std::string>{"7"}),
             LogLevel::info, utc(2026, 12, 16, 0, 0, 0, 0), "X", std::nullopt};
  EXPECT_EQ(DefaultFormatter().format(e), "2026-12-16T00:00:00.000Z : INFO : X : Read 7 points");
}

TEST(DefaultFormatterTest, CaughtExceptionAddsTypeAndStackTraceOnFollowingLines) {
  CatchContext context{std::make_exception_ptr(std::out_of_range("bad index")), "#0 main\n#1 start"};
  auto line = DefaultFormatter().format(event(LogLevel::error, utc(2026, 12, 16, 12, 4, 2, 0), "failed", context));
  // The type appears without its std:: qualifier and the what() text "bad index" is left out; the
  // stack trace starts on a line of its own.
  EXPECT_EQ(line, "2026-12-16T12:04:02.000Z : ERROR : ReadFlow : failed : out_of_range :\n#0 main\n#1 start");
}

TEST(DefaultFormatterTest, UtcDateOfTheEvent) {
  // One millisecond before midnight UTC still belongs to the old year.
  EXPECT_EQ(formatUtcDate(utc(2026, 12, 31, 23, 59, 59, 999000)), "2026-12-31");
  EXPECT_EQ(formatUtcDate(utc(2027, 1, 1, 0, 0, 0, 0)), "2027-01-01");
}

}  // namespace
}  // namespace halvex::logging
