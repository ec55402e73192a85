#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Helpers of the generated catalogue.
namespace halvex::l10n::detail {

// The pieces joined as they are: nothing added, nothing escaped.
std::string concat(std::initializer_list<std::string_view> pieces);

// Plain decimal digits with a leading minus sign where negative; never grouped.
std::string plainDigits(std::int64_t number);

// The count of a plural's "other" text in the compact short form of the locale's number data
// ("7", "1.5K" in English, "1,5 mil" in Spanish).
std::string compactCount(std::int64_t count, const std::string& localeName);

}  // namespace halvex::l10n::detail
