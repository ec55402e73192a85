#pragma once
#include <string>

// Conversions between the UTF-16 texts of the native exports and the UTF-8 texts used inside.
namespace halvex::platform {

// Invalid sequences become U+FFFD. A null pointer gives the empty text.
std::string utf16ToUtf8(const char16_t* text);
std::string utf16ToUtf8(const std::u16string& text);
std::u16string utf8ToUtf16(const std::string& text);
// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace halvex::platform
