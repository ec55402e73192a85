#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/profiles/device_profile/property_enums.h"

namespace halvex {

// The format of a data point: "application/vnd.halvex.fixpt;offset=0;scaling=0.1;dp=1".
struct DatapointFormat {
  DatapointFormatType type = DatapointFormatType::fixpoint;
  // Ordered; a repeated key keeps its first position and takes the later value.
  std::vector<std::pair<std::string, std::optional<std::string>>> parameters;

  // None for no text, an empty text or an unknown type identifier (logged).
  static std::optional<DatapointFormat> parseDatapointFormat(const std::optional<std::string>& text);

  // Enumeration formats: the first parameter key split at "|", non-integers dropped.
  std::optional<std::vector<int64_t>> getPossibleValues() const;
  std::optional<double> getDoubleParameter(const std::string& key) const;
  std::optional<int64_t> getIntParameter(const std::string& key) const;
  bool hasParameter(const std::string& key) const;

  bool operator==(const DatapointFormat&) const = default;
};

}  // namespace halvex
