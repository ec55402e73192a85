/*
 * Converts time points to the text kept in the database and back. Writing gives either UTC or a
 * local wall time followed by its offset, and a single reader takes both.
 */
#include "infrastructure/data_access/sql_date_time.h"

#include <stdexcept>

#include "shared/extensions/date_time_extension.h"

namespace halvex::data_access {

std::string toSqlDateTime(SqlTimePoint time) { return toIso8601Utc(time); }

namespace {
std::string twoDigits(long long n) { return (n < 10 ? "0" : "") + std::to_string(n); }
}  // namespace

std::string toSqlDateTime(SqlTimePoint time, std::chrono::seconds utcOffset) {
  const long long total = utcOffset.count();
  const char sign = total < 0 ? '-' : '+';
  // The sign is split off first because division keeps it: -12600 seconds would give -3 hours and
  // the text "0-3". From the magnitude 12600 come 3 hours and 210 % 60 = 30 minutes, so "-03:30".
  const long long magnitude = total < 0 ? -total : total;
  const std::string hoursAndMinutes = twoDigits(magnitude / 3600) + ":" + twoDigits(magnitude / 60 % 60);
  // An offset of 3630 seconds leaves 30 and is reported as "+01:00:30".
  if (magnitude % 60 != 0)
    throw std::invalid_argument(std::string("Cannot be mapped to SQL: Invalid UTC offset ") + sign + hoursAndMinutes + ":" +
                                twoDigits(magnitude % 60));
  // The UTC form of the local wall time, without its "Z".
  std::string local = toIso8601Utc(time + utcOffset);
  if (!local.empty() && local.back() == 'Z') local.pop_back();
  return local + " " + sign + hoursAndMinutes;
}

SqlTimePoint fromSqlDateTime(const std::string& text) {
  const auto time = parseIso8601(text, ZonelessTime::utc);
  if (!time) throw std::invalid_argument("Not a stored date-time: " + text);
  return *time;
}

}  // namespace halvex::data_access
