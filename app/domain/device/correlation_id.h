#pragma once
#include <string>

namespace halvex {

// Ties the log-search events and uploads of one device operation together:
// "CORVAN:" followed by a random version-4 UUID.
class CorrelationId {
public:
  explicit CorrelationId(std::string value) : value_(std::move(value)) {}
  static CorrelationId createRandom();
  const std::string& value() const { return value_; }
  const std::string& toString() const { return value_; }
  bool operator==(const CorrelationId&) const = default;

private:
  std::string value_;
};

}  // namespace halvex
