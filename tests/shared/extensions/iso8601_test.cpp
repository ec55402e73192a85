/*
 * Checks writing and reading of ISO 8601 texts against one base time, including the round trip
 * from time point to text and back. Texts with a zone must give the same instant whatever their
 * offset; malformed ones give nullopt. Texts without a zone are read as UTC or as local time, as
 * the caller chooses.
 */
#include <ctime>

#include <gtest/gtest.h>

#include "shared/extensions/date_time_extension.h"

namespace halvex {
namespace {

using namespace std::chrono;

TEST(Iso8601Test, UtcTextsRoundTripWithMicrosecondsAndOffsetsAreApplied) {
  const auto base = sys_days{2024y / January / 5} + 15h + 4min + 5s;
  // Three fraction digits are written even when they are zero, and six once there are microseconds
  // to keep.
  EXPECT_EQ(toIso8601Utc(base), "2024-01-05T15:04:05.000Z");
  EXPECT_EQ(toIso8601Utc(base + 123ms), "2024-01-05T15:04:05.123Z");
  EXPECT_EQ(toIso8601Utc(base + 123456us), "2024-01-05T15:04:05.123456Z");
  struct Case {
    std::string text;
    std::optional<system_clock::time_point> expected;
  };
  // The offset is subtracted to reach UTC: 13:34:05-0130 is 13:34:05 plus 1:30, which is 15:04:05.
  // A blank may stand before the zone but not after it.
  const Case cases[] = {
      {"2024-01-05T15:04:05Z", base},
      {"2024-01-05T15:04:05.123456Z", base + 123456us},
      {"2024-01-05 15:04:05.5Z", base + 500ms},
      {"2024-01-05T16:04:05+01:00", base},
      {"2024-01-05T13:34:05-0130", base},
      {"2999-01-01T00:00:00Z", system_clock::time_point::max()},  // beyond a time point: its end
      {"2024-13-05T15:04:05Z", std::nullopt},
      {"2024-01-05", std::nullopt},
      {"2024-01-05T15:04:05.Z", std::nullopt},
      {"2024-01-05T15:04:05 UTC", std::nullopt},
      {"2024-01-05T16:04:05.000 +01:00", base},
      {"2024-01-05T15:04:05 Z", base},
      {"2024-02-30T15:04:05Z", std::nullopt},  // no such day: refused, not moved into March
      {"2024-01-05T24:00:00Z", std::nullopt},
      {"2024-01-05T16:04:05+01:00junk", std::nullopt},
      {"2024-01-05T16:04:05+1:00", std::nullopt},
      {"2024-01-05T16:04:05+24:00", std::nullopt},
      {"2024-01-05T16:04:05+01:00 ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseIso8601(c.text), c.expected) << c.text;
  EXPECT_EQ(parseIso8601(toIso8601Utc(base + 7us)), base + 7us);
}

TEST(Iso8601Test, TextWithoutZoneIsReadAsTheCallerSays) {
  const auto base = sys_days{2024y / July / 5} + 15h + 4min + 5s;
  EXPECT_EQ(parseIso8601("2024-07-05T15:04:05", ZonelessTime::utc), base);
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so 124 and 6 mean July 2024.
  local.tm_year = 124, local.tm_mon = 6, local.tm_mday = 5, local.tm_hour = 15, local.tm_min = 4, local.tm_sec = 5;
  // With -1, mktime itself works out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  EXPECT_EQ(parseIso8601("2024-07-05T15:04:05"), system_clock::from_time_t(std::mktime(&local)));
  // A zone in the text wins over the caller's choice.
  EXPECT_EQ(parseIso8601("2024-07-05T15:04:05Z", ZonelessTime::local), base);
}

}  // namespace
}  // namespace halvex
