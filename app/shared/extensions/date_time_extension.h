#pragma once
#include <chrono>
#include <string>

namespace halvex {

// Local time as "yyyy-MM-ddTHH:mm:ss" followed by the UTC offset as sign and four digits (+0100).
std::string toIso8601StringWithTimezone(std::chrono::system_clock::time_point time);

// The ambient clock's current time (system_clock time points are UTC).
std::chrono::system_clock::time_point nowUtc();

}  // namespace halvex
