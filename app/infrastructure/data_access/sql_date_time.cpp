#include "infrastructure/data_access/sql_date_time.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace halvex::data_access {

std::string toSqlDateTime(SqlTimePoint time) {
  using namespace std::chrono;
  const auto micros = time_point_cast<microseconds>(time);
  const auto day = floor<days>(micros);
  const year_month_day ymd(day);
  const hh_mm_ss<microseconds> clock(micros - day);
  const long long fraction = clock.subseconds().count();
  char buffer[48];
  if (fraction % 1000 == 0) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long long>(clock.hours().count()), static_cast<long long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()), fraction / 1000);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long long>(clock.hours().count()), static_cast<long long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()), fraction);
  }
  return buffer;
}

SqlTimePoint fromSqlDateTime(const std::string& text) {
  using namespace std::chrono;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &consumed) != 6)
    throw std::invalid_argument("Not a stored date-time: " + text);
  size_t pos = static_cast<size_t>(consumed);
  long long micros = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    int digits = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      if (digits < 6) micros = micros * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    for (; digits < 6; ++digits) micros *= 10;
  }
  minutes offset{0};
  if (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos < text.size() && text[pos] == 'Z') {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int oh = 0, om = 0, n = 0;
    if (std::sscanf(text.c_str() + pos + 1, "%2d:%2d%n", &oh, &om, &n) != 2)
      throw std::invalid_argument("Not a stored date-time: " + text);
    offset = minutes(oh * 60 + om) * (text[pos] == '-' ? -1 : 1);
    pos += 1 + static_cast<size_t>(n);
  }
  if (pos != text.size()) throw std::invalid_argument("Not a stored date-time: " + text);
  const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  if (!ymd.ok()) throw std::invalid_argument("Not a stored date-time: " + text);
  return sys_days(ymd) + hours(h) + minutes(mi) + seconds(s) + microseconds(micros) - offset;
}

}  // namespace halvex::data_access
