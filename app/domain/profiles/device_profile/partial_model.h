#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pugi {
class xml_node;
}

namespace halvex {

// The neutral form of a profile file, before data points are interpreted.
struct AspectValue {
  std::optional<std::string> feature;
  std::string text;
};

struct AspectValueList {
  std::optional<std::string> aspect;
  std::vector<AspectValue> values;
};

struct Datapoint {
  std::string id;
  std::vector<AspectValueList> aspectValueLists;
};

struct Subprofile {
  std::string id;
  std::vector<Datapoint> datapoints;
};

struct DataProfileProperties {
  std::string id;
  std::string version;
  // In document order; a repeated key keeps its first position and the last text.
  std::vector<std::pair<std::string, std::string>> properties;

  std::optional<std::string> getPropertyByName(const std::string& key) const;
};

struct PartialModel {
  std::vector<Subprofile> subprofiles;
  DataProfileProperties dataProfileProperties;
};

namespace PartialModelFactory {
// None (logged) when a subprofile or data point lacks its id or the dataprofile is missing or
// incomplete.
std::optional<PartialModel> from(const pugi::xml_node& root);
// Parses a whole profile document; XML errors are logged and give none.
std::optional<PartialModel> fromText(std::string_view xml);
}  // namespace PartialModelFactory

}  // namespace halvex
