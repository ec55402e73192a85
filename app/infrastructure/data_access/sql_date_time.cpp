#include "infrastructure/data_access/sql_date_time.h"

#include <stdexcept>

#include "shared/extensions/date_time_extension.h"

namespace halvex::data_access {

std::string toSqlDateTime(SqlTimePoint time) { return toIso8601Utc(time); }

SqlTimePoint fromSqlDateTime(const std::string& text) {
  const auto time = parseIso8601(text, ZonelessTime::utc);
  if (!time) throw std::invalid_argument("Not a stored date-time: " + text);
  return *time;
}

}  // namespace halvex::data_access
