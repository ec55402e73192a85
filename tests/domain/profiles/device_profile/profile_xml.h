/*
 * Builds device profile XML for tests by joining strings: datapointXml makes single elements, and
 * profileXml wraps them in a fixed document. Nothing is escaped, so ids, features and values must
 * already be valid XML text.
 */
#pragma once
#include <string>

namespace halvex::test {

// A profile document around the given datapoint elements, in subprofile "Main".
inline std::string profileXml(const std::string& datapoints, const std::string& properties = "") {
  return "<deviceprofile><dataprofiles><dataprofile id=\"Test\" version=\"1\">" + properties +
         "</dataprofile></dataprofiles><subprofiles><subprofile id=\"Main\">" + datapoints +
         "</subprofile></subprofiles></deviceprofile>";
}

// One datapoint element; each aspect is given as (aspect, "feature=value#feature=value").
inline std::string datapointXml(const std::string& id, std::initializer_list<std::pair<std::string, std::string>> aspects) {
  std::string xml = "<datapoint id=\"" + id + "\">";
  for (const auto& [aspect, features] : aspects) {
    xml += "<aspectvalues aspect=\"" + aspect + "\">";
    size_t start = 0;
    // "a=1#b=2" is cut at index 3, then reading goes on at index 4. Empty features give an aspect
    // without values.
    while (start < features.size()) {
      auto end = features.find('#', start);
      if (end == std::string::npos) end = features.size();
      const auto pair = features.substr(start, end - start);
      const auto eq = pair.find('=');
      // The first "=" splits the pair, so a value may contain "=" but not "#".
      xml += "<aspectvalue feature=\"" + pair.substr(0, eq) + "\">" + pair.substr(eq + 1) + "</aspectvalue>";
      start = end + 1;
    }
    xml += "</aspectvalues>";
  }
  return xml + "</datapoint>";
}

}  // namespace halvex::test
