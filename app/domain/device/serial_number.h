#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "halvex_logging/logger.h"

namespace halvex {

// A device serial number: eight number groups. Groups 6 to 8 are bytes (only their low 8 bits
// count). The family group (6) is not part of the short text form nor of equality.
class SerialNumber {
public:
  SerialNumber(int64_t group1, int64_t group2, int64_t group3, int64_t group4, int64_t group5,
               int64_t familyGroup, int64_t group7, int64_t group8);

  // All groups -1: used by connectors and simulated devices before the real one is read.
  static SerialNumber unknown();
  // Short or long text form; throws ArgumentError "<text> is not a valid serial number".
  static SerialNumber fromString(std::string_view text);

  int64_t group1() const { return group1_; }
  int64_t group2() const { return group2_; }
  int64_t group3() const { return group3_; }
  int64_t group4() const { return group4_; }
  int64_t group5() const { return group5_; }
  int64_t familyGroup() const { return familyGroup_; }
  int64_t group7() const { return group7_; }
  int64_t group8() const { return group8_; }

  // "01234-05678-123-045"
  std::string representation() const;
  // What screens show: the representation, empty for the unknown serial number.
  std::string shownRepresentation() const { return *this == unknown() ? std::string() : representation(); }
  // "01234-05678-001-123-045"
  std::string representationLong() const;
  std::string toString() const { return representation(); }
  // Low four bits of the family group.
  int familyCategory() const;

  bool operator==(const SerialNumber& other) const;
  size_t hash() const;

private:
  int64_t group1_, group2_, group3_, group4_, group5_, familyGroup_, group7_, group8_;
};

// The 7-byte form used on the bus, in the tag memory and in data points.
namespace SerialNumberSerializer {
std::vector<uint8_t> serialize(const SerialNumber& serialNumber);
// None (and an error log line) unless exactly 7 bytes.
std::optional<SerialNumber> deserialize(const std::vector<uint8_t>& bytes);
}  // namespace SerialNumberSerializer

// Parses the short form 12345-67890-123-456 and the long form 12345-67890-001-123-456.
namespace SerialNumberStringParser {
std::optional<SerialNumber> parse(std::string_view text);
}  // namespace SerialNumberStringParser

}  // namespace halvex

template <>
struct std::hash<halvex::SerialNumber> {
  size_t operator()(const halvex::SerialNumber& s) const { return s.hash(); }
};
