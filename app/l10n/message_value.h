#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace halvex::l10n {

// An argument of kind "value": any value, put into a text in its ordinary form. Texts stay
// unchanged; integers are plain decimal digits (no grouping, no locale digits).
class MessageValue {
public:
  MessageValue(std::string_view text) : text_(text) {}  // NOLINT: implicit on purpose
  MessageValue(const char* text) : text_(text) {}       // NOLINT
  MessageValue(std::string text) : text_(std::move(text)) {}  // NOLINT
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  MessageValue(T number) : text_(std::to_string(number)) {}  // NOLINT

  const std::string& text() const { return text_; }

private:
  std::string text_;
};

}  // namespace halvex::l10n
