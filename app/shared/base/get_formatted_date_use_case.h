#pragma once
#include <chrono>
#include <optional>
#include <string>

namespace halvex {

// Formats a date in the user's locale: the locale's short numeric date ("yMd") by default, with
// its hours-minutes-seconds time ("jms") when asked. An unknown locale falls back to en_US.
class GetFormattedDateUseCase {
public:
  GetFormattedDateUseCase(std::string locale, std::chrono::system_clock::time_point expiryDate, bool withTime = false,
                          std::optional<std::string> datePattern = std::nullopt);
  std::string execute() const;

private:
  std::string locale_;
  std::chrono::system_clock::time_point expiryDate_;
  bool withTime_;
  std::optional<std::string> datePattern_;
};

}  // namespace halvex
