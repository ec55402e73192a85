/*
 * Turns the text of string data points into bytes and back, one class per coding, and picks the
 * class for a data point. Latin-1 and UTF-8 share a strict UTF-8 reader on the way in and a common
 * clean-up on the way out. The hexadecimal and address codings check the form of the text instead
 * and answer none when it does not fit. The codings hold no state, which is why the two text
 * codings can each be handed out as one shared instance.
 */
#include "domain/profiles/device_profile/string_property_encoder_decoder.h"

#include <algorithm>
#include <regex>

#include "domain/device/device_property_serialization_exception.h"
#include "domain/device/firmware_version.h"
#include "shared/extensions/string_extensions.h"
#include "domain/profiles/device_profile/datapoint_format.h"
#include "domain/profiles/device_profile/ip_address_property.h"
#include "platform/utf16.h"

namespace halvex {
namespace {

// Decodes UTF-8 into code points; throws on malformed input.
std::vector<char32_t> utf8CodePoints(const std::string& s) {
  std::vector<char32_t> out;
  size_t i = 0;
  // Throws, so the code behind each call can rely on the condition just checked.
  auto fail = [] { throw DevicePropertySerializationException("Invalid UTF-8 text"); };
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) cp = c;
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else fail();
    // i + extra is the index of the last continuation byte, so this stops a truncated sequence
    // before it is read. With 3 bytes and a three-byte lead at index 1, 1 + 2 >= 3 fails.
    if (i + extra >= s.size() && extra > 0) fail();
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<uint8_t>(s[i + k]);
      if ((cc & 0xC0) != 0x80) fail();
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point that needs each number of extra bytes, used to refuse overlong forms: C0
    // 80 yields 0 with one extra byte, below 0x80. Surrogates and values above 0x10FFFF are
    // refused as well.
    static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail();
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

// Covers Unicode blanks as well as ASCII ones, including the no-break space and U+FEFF, so a
// leading byte order mark is trimmed too.
bool isWhiteSpace(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// Drops control characters unless kept, then trims: leading always, trailing unless kept.
std::string cleanDecoded(std::vector<char32_t> cps, bool keep) {
  // Runs before the trimming, so that blanks hidden behind zero padding become trailing ones:
  // "AB", 00, 20, 00 first turns into "AB " and then into "AB".
  if (!keep) std::erase_if(cps, [](char32_t c) { return c <= 31; });
  size_t begin = 0;
  while (begin < cps.size() && isWhiteSpace(cps[begin])) ++begin;
  size_t end = cps.size();
  if (!keep)
    while (end > begin && isWhiteSpace(cps[end - 1])) --end;
  std::string out;
  for (size_t i = begin; i < end; ++i) platform::appendUtf8(out, cps[i]);
  return out;
}

// The high half of the byte comes first: 0xAF picks digits[10] and digits[15]. The digits argument
// must hold 16 characters, and its letter case sets that of the result.
std::string hexPair(uint8_t b, const char* digits) { return {digits[b >> 4], digits[b & 0x0F]}; }

}  // namespace

// The static local is built once on the first call, also when threads race for it, and every
// caller shares that object.
StringCodingPtr Latin1EncoderDecoder::instance() {
  static const StringCodingPtr shared = std::make_shared<Latin1EncoderDecoder>();
  return shared;
}

std::optional<std::vector<uint8_t>> Latin1EncoderDecoder::encode(const std::string& text, int64_t length,
                                                                 bool fillUpWithBlanks) const {
  // Decoding comes before the length check, so malformed text throws even when the length is
  // negative. Working on code points makes the length count characters, which equal bytes in
  // Latin-1.
  auto cps = utf8CodePoints(text);
  if (length < 0) return std::nullopt;
  // The cut comes before the range check below, so a character outside Latin-1 is an error only if
  // it lies within the first length characters.
  if (static_cast<int64_t>(cps.size()) > length) cps.resize(static_cast<size_t>(length));
  // "AB" with length 4 becomes 41 42 20 20; without filling it stays 41 42.
  if (fillUpWithBlanks) cps.resize(static_cast<size_t>(length), U' ');
  std::vector<uint8_t> bytes;
  bytes.reserve(cps.size());
  for (char32_t c : cps) {
    if (c > 255) throw DevicePropertySerializationException("Text contains a character that is not Latin-1: \"" + text + "\"");
    bytes.push_back(static_cast<uint8_t>(c));
  }
  return bytes;
}

std::optional<std::string> Latin1EncoderDecoder::decode(const std::vector<uint8_t>& bytes, bool keep) const {
  // Each Latin-1 byte equals its code point, so widening the unsigned bytes is the whole decoding.
  return cleanDecoded(std::vector<char32_t>(bytes.begin(), bytes.end()), keep);
}

StringCodingPtr Utf8EncoderDecoder::instance() {
  static const StringCodingPtr shared = std::make_shared<Utf8EncoderDecoder>();
  return shared;
}

std::optional<std::vector<uint8_t>> Utf8EncoderDecoder::encode(const std::string& text, int64_t length,
                                                               bool fillUpWithBlanks) const {
  if (length < 0) return std::nullopt;
  utf8CodePoints(text);  // refuse malformed text before cutting it
  size_t cut = text.size();
  if (static_cast<int64_t>(cut) > length) {
    cut = static_cast<size_t>(length);
    // Back off to the start of the character that would be split.
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  // The fill here is zero bytes, not spaces. For "aé" (61 C3 A9) and length 2 the cut moves from 2
  // back to 1, as A9 continues a character, and the result is 61 00, or just 61 without filling.
  std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut), bytes.begin());
  if (!fillUpWithBlanks) std::erase(bytes, 0);
  return bytes;
}

std::optional<std::string> Utf8EncoderDecoder::decode(const std::vector<uint8_t>& bytes, bool keep) const {
  // The bytes are checked as strictly as input text, so a field that ends in the middle of a
  // character throws instead of giving a partial text.
  return cleanDecoded(utf8CodePoints(std::string(bytes.begin(), bytes.end())), keep);
}

std::optional<std::vector<uint8_t>> HexEncoderDecoder::encode(const std::string& text, int64_t length, bool) const {
  const bool anyHexDigit = std::any_of(text.begin(), text.end(), [](char c) { return hexDigitValue(c) >= 0; });
  // An odd number of digits is refused because the last byte would be incomplete.
  if (text.empty() || !anyHexDigit || text.size() % 2 != 0 || length <= 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = hexDigitValue(text[i]), lo = hexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  // The value is right-aligned. For length 2, "0001FF" gives 01 FF, "FF" gives 00 FF, and "0101FF"
  // is refused because its surplus byte is not zero.
  const auto n = static_cast<size_t>(length);
  if (bytes.size() > n) {
    // Only leading zero bytes may go: cutting a longer value to its low bytes would write another one.
    const auto surplus = bytes.end() - static_cast<std::ptrdiff_t>(n);
    if (std::any_of(bytes.begin(), surplus, [](uint8_t b) { return b != 0; })) return std::nullopt;
    bytes.erase(bytes.begin(), surplus);
  }
  else bytes.insert(bytes.begin(), n - bytes.size(), 0);
  return bytes;
}

std::optional<std::string> HexEncoderDecoder::decode(const std::vector<uint8_t>& bytes, bool) const {
  std::string out;
  for (uint8_t b : bytes) out += hexPair(b, "0123456789ABCDEF");
  return out;
}

std::optional<std::vector<uint8_t>> Ipv4EncoderDecoder::encode(const std::string& text, int64_t length, bool) const {
  // A field of another size is refused rather than padded, since an address has exactly four
  // bytes.
  if (length != 4) return std::nullopt;
  const auto parts = parseIpv4Address(text);
  if (!parts) return std::nullopt;
  return std::vector<uint8_t>(parts->begin(), parts->end());
}

std::optional<std::string> Ipv4EncoderDecoder::decode(const std::vector<uint8_t>& bytes, bool) const {
  if (bytes.size() != 4) return std::nullopt;
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
         std::to_string(bytes[3]);
}

std::optional<std::vector<uint8_t>> MacAddressEncoderDecoder::encode(const std::string& text, int64_t length, bool) const {
  if (length != 6) return std::nullopt;
  // Each separator is matched on its own, so a text may mix ":" and "-". Being static, the pattern
  // is compiled only once.
  static const std::regex mac("^([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]"
                              "([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})$");
  std::smatch m;
  if (!std::regex_match(text, m, mac)) return std::nullopt;
  std::vector<uint8_t> bytes;
  // The match guarantees two hexadecimal digits per group, so the conversion cannot throw and the
  // value fits a byte: "ff" gives 255.
  for (int i = 1; i <= 6; ++i) bytes.push_back(static_cast<uint8_t>(std::stoi(m[i].str(), nullptr, 16)));
  return bytes;
}

// Joins however many bytes it gets, without asking for six; no bytes give an empty text.
std::optional<std::string> MacAddressEncoderDecoder::decode(const std::vector<uint8_t>& bytes, bool) const {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) out += (i ? ":" : "") + hexPair(bytes[i], "0123456789abcdef");
  return out;
}

std::optional<std::vector<uint8_t>> FirmwareVersionEncoderDecoder::encode(const std::string& text, int64_t length,
                                                                          bool) const {
  // The length is checked before the text is parsed; both a wrong length and an unreadable version
  // give none.
  if (length != 5) return std::nullopt;
  auto version = FirmwareVersion::fromString(text);
  if (!version) return std::nullopt;
  return FirmwareVersionSerializer::serialize(*version);
}

std::optional<std::string> FirmwareVersionEncoderDecoder::decode(const std::vector<uint8_t>& bytes, bool) const {
  auto version = FirmwareVersionSerializer::deserialize(bytes);
  if (!version) return std::nullopt;
  return version->toString();
}

// The restriction text counts only when there is no format; once a format is given, its type alone
// decides. An absent restriction compares unequal to "cs:utf-8" and so leads to Latin-1.
StringCodingPtr chooseStringCoding(const std::optional<DatapointFormat>& format,
                                   const std::optional<std::string>& restriction) {
  if (!format)
    return restriction == "cs:utf-8" ? Utf8EncoderDecoder::instance() : Latin1EncoderDecoder::instance();
  switch (format->type) {
    case DatapointFormatType::binary: return std::make_shared<HexEncoderDecoder>();
    case DatapointFormatType::firmwareVersion: return std::make_shared<FirmwareVersionEncoderDecoder>();
    // Only the "v4" parameter selects the 4-byte form; other address data points are carried as
    // Latin-1 text.
    case DatapointFormatType::ipAddress:
      if (format->hasParameter("v4")) return std::make_shared<Ipv4EncoderDecoder>();
      return Latin1EncoderDecoder::instance();
    case DatapointFormatType::macAddress: return std::make_shared<MacAddressEncoderDecoder>();
    default: return Latin1EncoderDecoder::instance();
  }
}

}  // namespace halvex
