#pragma once
#include <string>

namespace halvex {

// The text with its diacritics removed (é becomes e), then in lower case. UTF-8 in and out.
std::string toLowerWithoutDiacritics(const std::string& text);

// Keeps the first occurrence of `piece` in the text and removes all later ones.
std::string removeAllExceptFirst(const std::string& text, const std::string& piece);

// The value of one hexadecimal digit (either case), or -1 for any other character.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace halvex
