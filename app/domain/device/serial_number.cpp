/*
 * Converts serial numbers between eight number groups, dashed text and seven bytes. Text goes
 * through parseQuietly, which parse wraps with an error log line and fromString wraps again with
 * an exception. Bytes go through serialize and deserialize, which pack groups 1 to 3 and groups 4
 * to 5 into one 16-bit block each. Equality, hash and the short text form ignore the family group
 * and take only the low byte of groups 7 and 8.
 */
#include "domain/device/serial_number.h"
#include "domain/device/serial_number_typing.h"

#include <regex>

#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

// Pads but never cuts: 45 at width 3 gives "045", and 12345 at width 4 stays whole.
std::string padded(int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Three digits of text can exceed a byte: 300 counts as 300 & 0xFF = 44, so it prints as "044" in
// group 7 or 8 and equals 44 there. The constructor keeps the full value.
int64_t lowByte(int64_t v) { return v & 0xFF; }

void combine(size_t& seed, int64_t v) { seed ^= std::hash<int64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

SerialNumber::SerialNumber(int64_t group1, int64_t group2, int64_t group3, int64_t group4, int64_t group5,
                           int64_t familyGroup, int64_t group7, int64_t group8)
    : group1_(group1), group2_(group2), group3_(group3), group4_(group4), group5_(group5),
      familyGroup_(familyGroup), group7_(group7), group8_(group8) {}

// Neither parsing nor deserializing yields a negative group, so this value equals no number read
// that way.
SerialNumber SerialNumber::unknown() { return SerialNumber(-1, -1, -1, -1, -1, -1, -1, -1); }

SerialNumber SerialNumber::fromString(std::string_view text) {
  auto parsed = SerialNumberStringParser::parse(text);
  if (!parsed) throw ArgumentError(std::string(text) + " is not a valid serial number");
  return *parsed;
}

std::string SerialNumber::representation() const {
  return padded(group1_, 1) + padded(group2_, 2) + padded(group3_, 2) + "-" + std::to_string(group4_) +
         padded(group5_, 4) + "-" + padded(lowByte(group7_), 3) + "-" + padded(lowByte(group8_), 3);
}

std::string SerialNumber::representationLong() const {
  return padded(group1_, 1) + padded(group2_, 2) + padded(group3_, 2) + "-" + std::to_string(group4_) +
         padded(group5_, 4) + "-" + padded(lowByte(familyGroup_), 3) + "-" + padded(lowByte(group7_), 3) + "-" +
         padded(lowByte(group8_), 3);
}

int SerialNumber::familyCategory() const { return static_cast<int>(familyGroup_ & 0x0F); }

// Ignoring the family group lets a number parsed from the short form, where it is 0, match the
// same number read from bytes.
bool SerialNumber::operator==(const SerialNumber& o) const {
  return group1_ == o.group1_ && group2_ == o.group2_ && group3_ == o.group3_ && group4_ == o.group4_ &&
         group5_ == o.group5_ && lowByte(group7_) == lowByte(o.group7_) && lowByte(group8_) == lowByte(o.group8_);
}

// Must use the fields and masks of operator==, or equal numbers would hash apart in unordered
// containers.
size_t SerialNumber::hash() const {
  size_t seed = 0;
  for (int64_t v : {group1_, group2_, group3_, group4_, group5_, lowByte(group7_), lowByte(group8_)}) combine(seed, v);
  return seed;
}

namespace SerialNumberSerializer {

// For 01234-05678-123-045 the blocks are 0 * 10000 + 12 * 100 + 34 = 1234 (0x04D2) and 5678
// (0x162E), high byte first; one byte each for the family group, 123 and 45 follows.
std::vector<uint8_t> serialize(const SerialNumber& s) {
  const auto block1 = static_cast<uint16_t>(s.group1() * 10000 + s.group2() * 100 + s.group3());
  const auto block2 = static_cast<uint16_t>(s.group4() * 10000 + s.group5());
  return {static_cast<uint8_t>(block1 >> 8),       static_cast<uint8_t>(block1),
          static_cast<uint8_t>(block2 >> 8),       static_cast<uint8_t>(block2),
          static_cast<uint8_t>(s.familyGroup()),   static_cast<uint8_t>(s.group7()),
          static_cast<uint8_t>(s.group8())};
}

std::optional<SerialNumber> deserialize(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != 7) {
    const auto logger = logging::LoggerFactoryInstance::getLoggerByName("SerialNumberSerializer");
    logger->error("Serial number has to be of length {Expected}. But was {Actual}.",
                  {"7", std::to_string(bytes.size())});
    return std::nullopt;
  }
  // Undoes the decimal packing: 1234 splits into 0, 12 and 34. Two bytes end at 65535, so groups 1
  // and 4 come out as 0 to 6.
  const int v = bytes[0] * 256 + bytes[1];
  const int w = bytes[2] * 256 + bytes[3];
  return SerialNumber(v / 10000, (v % 10000) / 100, v % 100, w / 10000, w % 10000, bytes[4], bytes[5], bytes[6]);
}

}  // namespace SerialNumberSerializer

namespace SerialNumberStringParser {

std::optional<SerialNumber> parse(std::string_view text) {
  auto parsed = parseQuietly(text);
  if (!parsed) {
    const auto logger = logging::LoggerFactoryInstance::getLoggerByName("SerialNumberStringParser");
    logger->error("{Text} is not a valid serial number in either representation", {std::string(text)});
  }
  return parsed;
}

std::optional<SerialNumber> parseQuietly(std::string_view text) {
  // [0-9] rather than \d: only ASCII digits count.
  static const std::regex shortForm("^([0-9])([0-9]{2})([0-9]{2})-([0-9])([0-9]{4})-([0-9]{3})-([0-9]{3})$");
  static const std::regex longForm(
      "^([0-9])([0-9]{2})([0-9]{2})-([0-9])([0-9]{4})-([0-9]{3})-([0-9]{3})-([0-9]{3})$");
  const std::string s(text);
  std::smatch m;
  // Reads the latest match through a reference to m, so it may be called only after a successful
  // regex_match.
  auto g = [&m](int i) { return static_cast<int64_t>(std::stol(m[i].str())); };
  // The short form carries no family group, so it becomes 0. No text fits both forms, as their
  // lengths differ.
  if (std::regex_match(s, m, shortForm)) return SerialNumber(g(1), g(2), g(3), g(4), g(5), 0, g(6), g(7));
  if (std::regex_match(s, m, longForm)) return SerialNumber(g(1), g(2), g(3), g(4), g(5), g(6), g(7), g(8));
  return std::nullopt;
}

}  // namespace SerialNumberStringParser

}  // namespace halvex
