#pragma once
#include <string>

namespace halvex {

// The text with its diacritics removed (é becomes e), then in lower case. UTF-8 in and out.
std::string toLowerWithoutDiacritics(const std::string& text);

// Keeps the first occurrence of `piece` in the text and removes all later ones.
std::string removeAllExceptFirst(const std::string& text, const std::string& piece);

}  // namespace halvex
