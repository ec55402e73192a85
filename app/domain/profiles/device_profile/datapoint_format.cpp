/*
 * Splits a format text into a type and an ordered parameter list, and reads typed values back out
 * of that list. Parsing fails only for missing text or an unknown type; odd parameters are kept
 * without a value, and the trouble shows when a getter asks for them. The numeric getters share
 * findValue and answer a missing key, a key without a value and unreadable text alike, with a log
 * entry and none.
 */
#include "domain/profiles/device_profile/datapoint_format.h"

#include <algorithm>
#include <unordered_map>

#include "domain/profiles/device_profile/profile_value_parsers.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

logging::LoggerPtr formatLogger() { return logging::LoggerFactoryInstance::getLoggerByName("DatapointFormat"); }

}  // namespace

std::optional<DatapointFormat> DatapointFormat::parseDatapointFormat(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  // The parts are views into the caller's text, which outlives them. There is at least one part,
  // so parts[0] exists, and a trailing ";" adds an empty part that becomes a parameter with an
  // empty key.
  std::vector<std::string_view> parts;
  std::string_view rest = *text;
  while (true) {
    const auto pos = rest.find(';');
    parts.push_back(rest.substr(0, pos));
    if (pos == std::string_view::npos) break;
    rest.remove_prefix(pos + 1);
  }
  // Only the type identifier is trimmed; blanks around parameter keys and values stay, so "; dp=1"
  // yields the key " dp".
  const auto type = datapointFormatTypeForIdentifier(trimProfileText(parts[0]));
  if (!type) {
    formatLogger()->error("Unknown format type: {Type}", {std::string(parts[0])});
    return std::nullopt;
  }
  DatapointFormat format{*type, {}};
  // Where each key stands: a repeated key keeps its first place and takes the later value, and
  // finding it must not mean searching the list once per parameter.
  std::unordered_map<std::string_view, size_t> placeOf;
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    const auto eq = part.find('=');
    const std::string_view key = part.substr(0, eq);
    std::optional<std::string> value;
    // Exactly one "=" gives a value: "dp=1" holds "1" and "dp=" holds an empty text, while "dp"
    // and "dp=1=2" keep the key dp without a value.
    if (eq != std::string_view::npos && part.find('=', eq + 1) == std::string_view::npos)
      value = std::string(part.substr(eq + 1));
    // The list size is the index the new entry is about to get, so it has to be taken before the
    // append below.
    const auto [place, added] = placeOf.try_emplace(key, format.parameters.size());
    if (added) format.parameters.emplace_back(std::string(key), std::move(value));
    else format.parameters[place->second].second = std::move(value);
  }
  return format;
}

std::optional<std::vector<int64_t>> DatapointFormat::getPossibleValues() const {
  if (type != DatapointFormatType::enumType || parameters.empty()) return std::nullopt;
  std::vector<int64_t> values;
  // The values stand in the key because the list carries no "=". A first parameter "0|1|x|3" gives
  // 0, 1 and 3; if nothing parses, the result is an empty list rather than none.
  std::string_view list = parameters.front().first;
  while (true) {
    const auto pos = list.find('|');
    if (auto v = parseProfileInt(list.substr(0, pos))) values.push_back(*v);
    if (pos == std::string_view::npos) break;
    list.remove_prefix(pos + 1);
  }
  return values;
}

// True also for a key without a value, for which the numeric getters still give none.
bool DatapointFormat::hasParameter(const std::string& key) const {
  return std::any_of(parameters.begin(), parameters.end(), [&key](const auto& p) { return p.first == key; });
}

namespace {
// Null means the key is absent; a pointer to an empty optional means it is there without a value.
// The pointer refers into the format and is valid only while its parameters stay unchanged.
const std::optional<std::string>* findValue(const DatapointFormat& f, const std::string& key) {
  for (const auto& [k, v] : f.parameters)
    if (k == key) return &v;
  return nullptr;
}
}  // namespace

std::optional<double> DatapointFormat::getDoubleParameter(const std::string& key) const {
  const auto* value = findValue(*this, key);
  if (!value || !*value) {
    formatLogger()->error("Parameter {Key} is null and null can not be converted to double.", {key});
    return std::nullopt;
  }
  auto number = parseProfileDouble(**value);
  if (!number) formatLogger()->error("Parameter {Key} value {Value} can not be converted to double.", {key, **value});
  return number;
}

std::optional<int64_t> DatapointFormat::getIntParameter(const std::string& key) const {
  const auto* value = findValue(*this, key);
  if (!value || !*value) {
    formatLogger()->error("Parameter {Key} is null and null can not be converted to int.", {key});
    return std::nullopt;
  }
  auto number = parseProfileInt(**value);
  if (!number) formatLogger()->error("Parameter {Key} value {Value} can not be converted to int.", {key, **value});
  return number;
}

}  // namespace halvex
