/*
 * Reads the integers, floating-point numbers, ranges and byte lists that profiles hold as text.
 * parseProfileInt and parseProfileDouble do the number work; the range and template parsers take
 * the brackets apart, pass the pieces to them and check limits on the results.
 * RestrictionRangeParser and IntRangeParser demand an exact bracketed pattern, while the two
 * QvOperation parsers just strip brackets and split at commas. The plain number functions fail
 * silently, and the parsers built on them log the refused text.
 */
#include "domain/profiles/device_profile/profile_value_parsers.h"

#include <charconv>
#include <cmath>
#include <regex>
#include <string>

#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

logging::LoggerPtr loggerNamed(const char* name) { return logging::LoggerFactoryInstance::getLoggerByName(name); }

// Gives one piece more than there are separators, empty ones included: "1,,2" gives three and ""
// gives one. The pieces are views into text, which must outlive them.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    const size_t pos = text.find(separator, start);
    pieces.push_back(text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
    if (pos == std::string_view::npos) return pieces;
    start = pos + 1;
  }
}

// Removes the first occurrence of a character.
std::string withoutFirst(std::string text, char c) {
  const auto pos = text.find(c);
  if (pos != std::string::npos) text.erase(pos, 1);
  return text;
}

}  // namespace

std::optional<int64_t> parseProfileInt(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  std::string_view digits = text;
  if (digits.front() == '-' || digits.front() == '+') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  // The sign is already gone, so "-0x10" reads as -16. A bare "0x" stays decimal and fails at the
  // 'x'.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  if (digits.empty()) return std::nullopt;
  // Parsing into an unsigned magnitude makes room for the smallest int64_t, whose absolute value
  // does not fit in int64_t.
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // The end check refuses trailing characters such as "12a", which from_chars would otherwise
  // accept as 12.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (negative) {
    if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
    // Unsigned subtraction wraps without overflow: magnitude 1 becomes 0xFFFFFFFFFFFFFFFF, which
    // converts to -1.
    return static_cast<int64_t>(0 - magnitude);
  }
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

std::string_view trimProfileText(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

std::optional<double> parseProfileDouble(std::string_view text) {
  text = trimProfileText(text);
  // std::from_chars takes no leading '+', so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace RestrictionRangeParser {

const std::regex& rangePattern() {
  static const std::regex pattern("^\\[([-+]?[0-9]+),([-+]?[0-9]+)]$");
  return pattern;
}

// std::regex recurses once per character of a repeated group: longer texts than any real range
// are refused before they reach it.
constexpr size_t kLongestRange = 64;

bool matchesRangePattern(std::string_view restriction) {
  return restriction.size() <= kLongestRange && std::regex_match(std::string(restriction), rangePattern());
}

std::optional<LengthAndSign> determineLengthInBytesAndSign(std::string_view restriction) {
  auto logger = [] { return loggerNamed("RestrictionRangeParser"); };
  const std::string text(restriction);
  std::smatch m;
  if (text.size() > kLongestRange || !std::regex_match(text, m, rangePattern())) {
    logger()->debug("Unknown integer restriction {Restriction}", {text});
    return std::nullopt;
  }
  // Bounds are read as doubles, so limits beyond 64 bits still parse and can be given a length
  // below.
  const auto min = parseProfileDouble(m[1].str());
  const auto max = parseProfileDouble(m[2].str());
  if (!min || !max) {
    logger()->debug("Unable to parse restriction {Restriction}", {text});
    return std::nullopt;
  }
  std::optional<int64_t> length;
  const double lo = *min, hi = *max;
  // A reversed range such as "[5,1]" leaves length unset and is logged as an error further down.
  if (lo > hi) {
  } else if (lo >= 0 && hi >= 0 && hi <= 18446744073709551615.0) {
    // Without negative bounds the unsigned limits apply: "[0,255]" needs 1 byte, "[0,256]" needs 2
    // and "[0,65536]" needs 4.
    length = hi > 4294967295.0 ? 8 : hi > 65535.0 ? 4 : hi > 255.0 ? 2 : 1;
  } else if (lo >= -9223372036854775808.0 && hi <= 9223372036854775808.0) {
    // With a negative lower bound both ends must fit the signed type: "[-1,200]" needs 2 bytes
    // because 200 exceeds 127.
    length = (lo < -2147483648.0 || hi > 2147483647.0) ? 8
             : (lo < -32768.0 || hi > 32767.0)         ? 4
             : (lo < -128.0 || hi > 127.0)             ? 2
                                                       : 1;
  } else if (std::isfinite(lo) && std::isfinite(hi)) {
    // Ranges wider than 64 bits settle for 8 bytes.
    length = 8;
  }
  if (!length) {
    logger()->debug("Error while parsing restriction {Restriction}", {text});
    return std::nullopt;
  }
  // The lower bound alone decides the sign.
  return LengthAndSign{*length, lo < 0};
}

}  // namespace RestrictionRangeParser

namespace IntRangeParser {

std::optional<Range> parse(std::string_view text) {
  auto logger = [] { return loggerNamed("IntRangeParser"); };
  static const std::regex pattern("^\\[([0-9]+),([0-9]+)\\]$");
  const std::string s(text);
  std::smatch m;
  std::optional<int64_t> first, last;
  if (s.size() <= RestrictionRangeParser::kLongestRange && std::regex_match(s, m, pattern)) {
    first = parseProfileInt(m[1].str());
    last = parseProfileInt(m[2].str());
  }
  // Catches a pattern mismatch as well as digits too large for 64 bits.
  if (!first || !last) {
    logger()->error("Param range {Range} cannot be parsed as int range", {s});
    return std::nullopt;
  }
  // The pattern admits no minus sign, so first cannot be negative and needs no check of its own.
  if (*first > *last || *last > kLargestProfileByteIndex) {
    logger()->error("Param range {Range} is out of bounds", {s});
    return std::nullopt;
  }
  return Range{*first, *last};
}

}  // namespace IntRangeParser

namespace QvOperationRangeParser {

std::optional<Range> parse(std::string_view text) {
  auto logger = [] { return loggerNamed("QvOperationRangeParser"); };
  const std::string s(text);
  // Brackets are optional here: "2,5" reads the same as "[2,5]". Blanks are not removed, so "[2,
  // 5]" is refused by parseProfileInt.
  const std::string inner = withoutFirst(withoutFirst(s, '['), ']');
  const auto pieces = splitAt(inner, ',');
  if (pieces.size() != 2) {
    logger()->error("Range {Range} can not parsed. Please use format [1,3]", {s});
    return std::nullopt;
  }
  const auto start = parseProfileInt(pieces[0]);
  const auto end = parseProfileInt(pieces[1]);
  if (!start || !end) {
    logger()->error("Range {Range} can not parsed as int range", {s});
    return std::nullopt;
  }
  // Byte positions of a telegram: anything else would overflow where a length is worked out.
  if (*start < 0 || *start > kLargestProfileByteIndex || *end < *start - 1 || *end > kLargestProfileByteIndex) {
    logger()->error("Range {Range} is out of bounds", {s});
    return std::nullopt;
  }
  // Turns the inclusive end into a length. An end one below the start is allowed and means empty:
  // "[3,2]" gives start 3, length 0.
  return Range{*start, *end - *start + 1};
}

}  // namespace QvOperationRangeParser

namespace QvOperationTemplateParser {

std::optional<std::vector<uint8_t>> parse(std::string_view text) {
  auto logger = [] { return loggerNamed("QvOperationTemplateParser"); };
  const std::string s(text);
  const std::string inner = withoutFirst(withoutFirst(s, '['), ']');
  std::vector<uint8_t> bytes;
  // An empty piece is not a number, so "[]" and "[1,2,]" are refused as a whole.
  for (auto piece : splitAt(inner, ',')) {
    const auto value = parseProfileInt(piece);
    if (!value) {
      logger()->error("Template {Template} can not be parsed. Please use comma separated list of bytes.", {s});
      return std::nullopt;
    }
    // Keeps the low eight bits, so -1 becomes FF.
    bytes.push_back(static_cast<uint8_t>(*value & 0xFF));
  }
  return bytes;
}

}  // namespace QvOperationTemplateParser

}  // namespace halvex
