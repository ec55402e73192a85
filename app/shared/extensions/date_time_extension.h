#pragma once
#include <chrono>
#include <optional>
#include <string>

namespace halvex {

// Local time as "yyyy-MM-ddTHH:mm:ss" followed by the UTC offset as sign and four digits (+0100).
std::string toIso8601StringWithTimezone(std::chrono::system_clock::time_point time);

// UTC as "yyyy-MM-ddTHH:mm:ss.mmm" plus three more digits when there are microseconds, and "Z".
std::string toIso8601Utc(std::chrono::system_clock::time_point time);

// What a date and time without zone means to the one who wrote it.
enum class ZonelessTime { local, utc };

// An ISO-8601 date and time ("T" or a blank between, fraction up to microseconds) with "Z", an
// offset (+01:00, +0100; a blank may come before either) or none, which means `zoneless`; none
// for any other text, an impossible date included. Times beyond what a time point holds give its
// nearest end.
std::optional<std::chrono::system_clock::time_point> parseIso8601(const std::string& text,
                                                                  ZonelessTime zoneless = ZonelessTime::local);

// The ambient clock's current time (system_clock time points are UTC).
std::chrono::system_clock::time_point nowUtc();

}  // namespace halvex
