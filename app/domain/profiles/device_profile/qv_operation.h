/*
 * Holds one bus command as a plain value that can be compared, hashed and printed.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvex {

// One bus command as the profile describes it.
struct QvOperation {
  std::string symbolicName{};
  int64_t opCode = 0;
  std::optional<int64_t> address{};
  std::optional<std::vector<uint8_t>> parameterTemplate{};
  std::optional<std::string> stringEncoding{};
  int64_t startRequestParameterBytes = 0;
  int64_t lengthRequestParameterBytes = 0;
  int64_t startResponseParameterBytes = 0;
  int64_t lengthResponseParameterBytes = 0;

  // Compares all fields, so a new field takes part at once, while hash() and toString() list their
  // fields by hand.
  bool operator==(const QvOperation&) const = default;
  size_t hash() const;
  // "QvOperation(symbolicName: X, opCode: 1, ...)"
  std::string toString() const;
};

}  // namespace halvex

// Lets the standard unordered containers take QvOperation as a key without a hasher of their own.
template <>
struct std::hash<halvex::QvOperation> {
  size_t operator()(const halvex::QvOperation& o) const { return o.hash(); }
};
