/*
 * Finds the data points that copying between two devices depends on and compares their values. The
 * map from parameters to data points is the base: it joins the inputs of copyable parameters with
 * the names found in visibility rules, and the inverse map and the read-only set are both derived
 * from it, calculated anew on each call. forcedEqualProperties falls back on the read-only set
 * when the profile names no list, and firstForcedEqualDifference takes such a list and looks for
 * the first mismatch.
 */
#include "application/workflows/copy_paste/copy_paste_workflow_helper.h"

#include "shared/extensions/text_scanning.h"

#include <algorithm>

namespace halvex::copy_paste {

namespace {

std::string nameList(const std::vector<DeviceProperty>& properties) {
  std::string text = "[";
  for (size_t i = 0; i < properties.size(); ++i) text += (i ? ", " : "") + properties[i].name;
  return text + "]";
}

bool isExcluded(const UiProfile& profile, const DisplayParameter& parameter) {
  const auto& configuration = profile.configurations().copyPasteConfiguration;
  // Without a copy and paste configuration no parameter is excluded.
  if (!configuration) return false;
  return std::any_of(configuration->excludedDisplayParameters.begin(), configuration->excludedDisplayParameters.end(),
                     [&](const DisplayParameter& excluded) { return excluded.name == parameter.name; });
}

}  // namespace

// uiProfile is kept by reference and must outlive the helper.
CopyPasteWorkflowHelper::CopyPasteWorkflowHelper(const UiProfile& uiProfile, DeviceProfilePtr deviceProfile,
                                                 logging::LoggerPtr logger)
    : uiProfile_(uiProfile), deviceProfile_(std::move(deviceProfile)), logger_(std::move(logger)) {}

bool CopyPasteWorkflowHelper::isCopyable(const DisplayParameter& parameter) const {
  // A parameter that can be reset counts as editable even when its editable field says otherwise;
  // the exclusion list overrides both.
  const bool editable = parameter.editable == Editable::yes || parameter.resettableTo.has_value();
  return editable && !isExcluded(uiProfile_, parameter);
}

// The rule is searched as text and not evaluated, so a data point counts whichever branch of the
// rule mentions it. A missing rule names nothing.
std::vector<DeviceProperty> CopyPasteWorkflowHelper::namedInRule(const std::optional<std::string>& rule) const {
  std::vector<DeviceProperty> named;
  if (!rule) return named;
  for (const auto& property : deviceProfile_->properties())
    if (text::occursAsWholeWord(property.name, *rule)) named.push_back(property);
  return named;
}

std::map<std::string, DevicePropertySet> CopyPasteWorkflowHelper::calculateDisplayParameterToDeviceProperties() const {
  std::map<std::string, DevicePropertySet> result;
  for (const auto& parameter : uiProfile_.parameters()) {
    if (!isCopyable(parameter)) continue;
    const auto& display = parameter.inputDeviceProperties;
    const auto visibility = namedInRule(parameter.isVisible);
    if (logger_) {
      logger_->debug("Device properties impacting display value of {Name}: {List}", {parameter.name, nameList(display)});
      logger_->debug("Device properties impacting visibility of {Name}: {List}", {parameter.name, nameList(visibility)});
    }
    // The set compares by name, so a data point that is both an input and part of the visibility
    // rule is held once.
    DevicePropertySet both(display.begin(), display.end());
    both.insert(visibility.begin(), visibility.end());
    // The emptiness check keeps operator[] from creating an entry for a parameter without
    // dependencies. Inserting, not assigning, lets parameters of the same name add up.
    if (!both.empty()) result[parameter.name].insert(both.begin(), both.end());
  }
  // A section's rule hides or shows its parameters together, so its data points are added to each
  // copyable one. A parameter that had no entry from the first pass can get one here.
  for (const auto& section : uiProfile_.allSections()) {
    const auto named = namedInRule(section.isVisible);
    if (named.empty()) continue;
    if (logger_)
      logger_->debug("Device properties impacting visibility of section {Title}: {List}",
                     {section.title ? section.title->en : std::string(), nameList(named)});
    for (const auto& parameter : section.parameters)
      if (isCopyable(parameter)) result[parameter.name].insert(named.begin(), named.end());
  }
  return result;
}

// If A depends on x and y, and B on y, the result maps x to {A} and y to {A, B}.
std::map<std::string, std::set<std::string>, std::less<>> CopyPasteWorkflowHelper::calculateDevicePropertyToDisplayParameters() const {
  std::map<std::string, std::set<std::string>, std::less<>> inverse;
  for (const auto& [parameter, properties] : calculateDisplayParameterToDeviceProperties())
    for (const auto& property : properties) inverse[property.name].insert(parameter);
  return inverse;
}

// Collecting into a set leaves a data point shared by several parameters in the result once,
// ordered by name.
DevicePropertySet CopyPasteWorkflowHelper::calculateReadOnlyDeviceProperties() const {
  DevicePropertySet readOnly;
  for (const auto& [parameter, properties] : calculateDisplayParameterToDeviceProperties())
    for (const auto& property : properties)
      if (property.isReadOnly()) readOnly.insert(property);
  return readOnly;
}

std::vector<DeviceProperty> forcedEqualProperties(const std::optional<std::vector<std::string>>& namedList,
                                                  const UiProfile& uiProfile, DeviceProfilePtr deviceProfile,
                                                  logging::LoggerPtr logger) {
  std::vector<DeviceProperty> forced;
  // A list that is present but empty still counts as given: nothing is forced equal, and the
  // read-only fallback is not used.
  if (namedList) {
    for (const auto& name : *namedList)
      if (auto property = deviceProfile->getDevicePropertyByName(name)) forced.push_back(*property);
    return forced;
  }
  const auto readOnly = CopyPasteWorkflowHelper(uiProfile, std::move(deviceProfile), std::move(logger))
                            .calculateReadOnlyDeviceProperties();
  return {readOnly.begin(), readOnly.end()};
}

std::optional<std::string> firstForcedEqualDifference(const std::vector<DeviceProperty>& forcedEqual,
                                                      const PropertyToValueMap& source, const PropertyToValueMap& target) {
  // The order of forcedEqual decides which difference is reported when there are several: the
  // order of the named list, or by name for the read-only fallback.
  for (const auto& property : forcedEqual) {
    const auto ours = source.get(property);
    const auto theirs = target.get(property);
    if (ours == theirs) continue;
    return "Property " + property.name + " is not equal. Value of Source: " + (ours ? toString(*ours) : "null") +
           ", Value of Target: " + (theirs ? toString(*theirs) : "null");
  }
  return std::nullopt;
}

// The same id in another version counts as a different data profile.
bool sameDataProfile(const DeviceProfile& source, const DeviceProfile& target) {
  return source.dataProfile().id == target.dataProfile().id && source.dataProfile().version == target.dataProfile().version;
}

}  // namespace halvex::copy_paste
