/*
 * Converts between UTF-16 and UTF-8 in two flavours that share convert() and toUtf16(). The plain
 * one puts U+FFFD in place of what it cannot convert. The byte one escapes each invalid byte as a
 * lone low surrogate, so that bytesToUtf16() followed by utf16ToBytes() gives back the same bytes,
 * valid UTF-8 or not.
 */
#include "platform/utf16.h"

#include <cstdint>
#include <optional>

namespace halvex::platform {

// Does not check for surrogates or values above U+10FFFF; the caller has to. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

// With escapes, a lone U+DC80..U+DCFF stands for the raw byte 0x80..0xFF.
std::string convert(const char16_t* text, std::size_t length, bool escapes = false) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (escapes && unit >= 0xDC80 && unit <= 0xDCFF) {
      // Tested before the general surrogate case, which would turn the escape into U+FFFD. U+DCE9
      // gives the byte E9.
      out += static_cast<char>(unit - 0xDC00);
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

// With escapes, each byte that starts no valid sequence becomes U+DC80..U+DCFF instead of U+FFFD.
std::u16string toUtf16(const std::string& text, bool escapes) {
  std::u16string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = s[i];
    // The number of continuation bytes the lead byte announces; 99 marks a byte that cannot start
    // a sequence, such as 0x80 or 0xFF.
    std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 99;
    std::optional<char32_t> cp;
    if (extra == 0) {
      cp = c;
    } else if (extra <= 3) {
      bool ok = true;
      // Keeps the payload bits of the lead byte: masks 0x1F, 0x0F and 0x07 for 1, 2 and 3
      // continuation bytes.
      char32_t value = c & (0x3F >> extra);
      for (std::size_t k = 1; ok && k <= extra; ++k) {
        if (i + k >= n || (s[i + k] & 0xC0) != 0x80) ok = false;
        else value = (value << 6) | (s[i + k] & 0x3F);
      }
      static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
      // The minimum turns away overlong forms: C0 AF decodes to 0x2F, below 0x80.
      if (ok && value >= kMin[extra] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) cp = value;
    }
    if (!cp) {  // one byte that starts no valid sequence
      // Just this byte is consumed and the next is tried as a new start: E2 82 41 gives DCE2 DC82
      // 0041 with escapes. ASCII does not get here, so c is at least 0x80.
      out += escapes ? static_cast<char16_t>(0xDC00 + c) : u'\uFFFD';
      i += 1;
      continue;
    }
    i += extra + 1;
    if (*cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      const char32_t v = *cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(*cp);
    }
  }
  return out;
}

}  // namespace

std::string utf16ToUtf8(const char16_t* text) {
  if (text == nullptr) return {};
  // The length ends at the first zero unit, while the string overloads keep zeros inside the text.
  return convert(text, std::char_traits<char16_t>::length(text));
}

std::string utf16ToUtf8(const std::u16string& text) { return convert(text.data(), text.size()); }

std::string utf16ToBytes(const std::u16string& text) { return convert(text.data(), text.size(), true); }

std::string utf16ToBytes(const char16_t* text) {
  if (text == nullptr) return {};
  return convert(text, std::char_traits<char16_t>::length(text), true);
}

std::u16string utf8ToUtf16(const std::string& text) { return toUtf16(text, false); }

std::u16string bytesToUtf16(const std::string& bytes) { return toUtf16(bytes, true); }

}  // namespace halvex::platform
