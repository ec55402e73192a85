/*
 * Drops characters from the end until the encoder accepts the text, then returns the decoded bytes
 * rather than the shortened input.
 */
#include "application/use_cases/value_editing/apply_max_length_use_case.h"

#include <exception>

namespace halvex {
namespace {

// Removes UTF-8 continuation bytes, then their lead byte, so the two bytes of "é" go together.
void dropLastCharacter(std::string& text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty()) text.pop_back();
}

}  // namespace

std::string ApplyMaxLengthUseCase::execute() const {
  if (!maxLength_ || !encoder_) return text_;
  std::string text = text_;
  while (true) {
    std::optional<std::vector<uint8_t>> bytes;
    try {
      bytes = encoder_->encode(text, *maxLength_, /*fillUpWithBlanks=*/false);
    } catch (const std::exception&) {
      // Ends the loop when even empty text is refused.
      if (text.empty()) return {};
      dropLastCharacter(text);
      continue;
    }
    if (!bytes) return {};
    try {
      return encoder_->decode(*bytes, /*keepControlCharactersAndTrailingSpaces=*/true).value_or(std::string());
    } catch (const std::exception&) {
      return {};
    }
  }
}

}  // namespace halvex
