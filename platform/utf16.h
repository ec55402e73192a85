#pragma once
#include <string>

// Conversions between the UTF-16 texts of the native exports and the UTF-8 texts used inside.
namespace halvex::platform {

// Invalid sequences become U+FFFD. A null pointer gives the empty text.
std::string utf16ToUtf8(const char16_t* text);
std::string utf16ToUtf8(const std::u16string& text);
std::u16string utf8ToUtf16(const std::string& text);
// Any bytes through UTF-16 and back unchanged: bytes that are not valid UTF-8 travel as the
// lone surrogates U+DC80..U+DCFF, which utf16ToBytes turns back into those bytes.
std::u16string bytesToUtf16(const std::string& bytes);
std::string utf16ToBytes(const char16_t* text);
std::string utf16ToBytes(const std::u16string& text);
// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace halvex::platform
