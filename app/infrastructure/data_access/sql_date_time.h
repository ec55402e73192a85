#pragma once
#include <chrono>
#include <string>

namespace halvex::data_access {

using SqlTimePoint = std::chrono::system_clock::time_point;

// Date-times are stored as ISO-8601 text in UTC with milliseconds (microseconds where not zero)
// and a trailing "Z"; that text orders chronologically, so stored times compare as text.
std::string toSqlDateTime(SqlTimePoint time);
// A local time: its ISO-8601 form in that offset, a blank, the offset's sign and two-digit hours and
// minutes ("2024-03-01T13:00:00.000 +01:00"). An offset with seconds has no stored form: it fails
// with std::invalid_argument "Cannot be mapped to SQL: Invalid UTC offset <offset>".
std::string toSqlDateTime(SqlTimePoint time, std::chrono::seconds utcOffset);
// Reads the stored form back. Text with a UTC offset (" +01:00" or "+01:00") is converted; text
// without zone is taken as UTC. Anything else fails with std::invalid_argument.
SqlTimePoint fromSqlDateTime(const std::string& text);

}  // namespace halvex::data_access
