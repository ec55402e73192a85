/*
 * Looks up single facts of a data point as text, flag or integer. Each relation pairs a feature
 * name with the aspects to search, and their order is the precedence. The string lookup asks
 * valueInAspect for one aspect after another and stops at the first text found; the boolean and
 * integer readers only interpret that text. Changing the order in a relation therefore changes
 * which of several competing values a profile yields, without any error.
 */
#include "domain/profiles/device_profile/aspect_value_access.h"

#include "domain/profiles/device_profile/profile_value_parsers.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {

namespace {
// These texts are compared exactly, including case, with the aspect names of the parsed data
// point. The profile loader passes the same text as kApp to isAspectSupported to decide which data
// points it keeps.
constexpr const char* kDefault = "default";
constexpr const char* kByteConversion = "byteconversion";
constexpr const char* kApp = "halvexovrella";
constexpr const char* kSlaveDevice = "qvslavedevice";
constexpr const char* kSlavePool = "qvslavepoolaccess";
constexpr const char* kEeprom = "eepromAccess";
}  // namespace

// These constants hold vectors and are built during static initialization, so the initializer of a
// static object in another source file must not rely on them. Here the default aspect wins, and
// the application aspect counts only when the default one has no name.
const AspectValueRelations AspectValueRelations::aspectValueName{"name", {kDefault, kApp}};
// The application aspect ranks before the default one here, unlike in the name, format,
// restriction and access relations.
const AspectValueRelations AspectValueRelations::aspectValueBaseTypeApp{"basetype", {kByteConversion, kApp, kDefault}};
// Searches the default aspect alone, so a base type given only under byteconversion is found by
// the app relation above but not by this one.
const AspectValueRelations AspectValueRelations::aspectValueBaseTypeCloud{"basetype", {kDefault}};
// A format under byteconversion overrides one under default: if both are present, the default text
// is not looked at.
const AspectValueRelations AspectValueRelations::aspectValueFormat{"format", {kByteConversion, kDefault, kApp}};
const AspectValueRelations AspectValueRelations::aspectValueRestriction{"restriction", {kByteConversion, kDefault, kApp}};
const AspectValueRelations AspectValueRelations::aspectValueSigned{"signed", {kByteConversion}};
const AspectValueRelations AspectValueRelations::aspectValueAccessValue{"access", {kDefault, kApp}};
const AspectValueRelations AspectValueRelations::aspectValueNfcPowered{"nfcPowered", {kApp}};
const AspectValueRelations AspectValueRelations::aspectValueNfcAccess{"nfcAccess", {kApp}};
const AspectValueRelations AspectValueRelations::aspectValueServiceInterface{"serviceInterface", {kApp}};
const AspectValueRelations AspectValueRelations::aspectValueServiceInterfaceAccess{"serviceInterfaceAccess", {kApp}};
const AspectValueRelations AspectValueRelations::aspectValueQvs1200Interface{"qvs1200Interface", {kApp}};
const AspectValueRelations AspectValueRelations::aspectValueQvs1200InterfaceAccess{"qvs1200InterfaceAccess", {kApp}};
const AspectValueRelations AspectValueRelations::aspectValueSampleValue{"sampleValue", {kApp}};
const AspectValueRelations AspectValueRelations::aspectValueDefaultValue{"defaultValue", {kApp}};
const AspectValueRelations AspectValueRelations::aspectValueRefreshOnConfigurationWrite{"refreshOnConfigurationWrite", {kApp}};
const AspectValueRelations AspectValueRelations::aspectValueCloseNfcConnectionOnWrite{"closeNfcConnectionOnWrite", {kApp}};
const AspectValueRelations AspectValueRelations::aspectValueNfcChipSilenceTriggerValue{"nfcChipSilenceTriggerValue", {kApp}};
const AspectValueRelations AspectValueRelations::aspectValueSendToCloud{"sendToCloud", {kApp}};
// Read from the default aspect only; the same feature under the application aspect has no effect.
const AspectValueRelations AspectValueRelations::aspectValuePrivacy{"privacy", {kDefault}};
const AspectValueRelations AspectValueRelations::aspectValueSoftwareModuleVersionKey{"softwareModuleVersionKey", {kApp}};
// From here on the relations name a single aspect each, so a feature placed under another aspect
// counts as missing.
const AspectValueRelations AspectValueRelations::aspectValueReadCommandId{"read-command-id", {kSlaveDevice}};
const AspectValueRelations AspectValueRelations::aspectValueReadCommandOpCode{"read-command-code", {kSlaveDevice}};
const AspectValueRelations AspectValueRelations::aspectValueReadParamRange{"read-param-range", {kSlaveDevice}};
const AspectValueRelations AspectValueRelations::aspectValueReadTemplate{"read-param-template", {kSlaveDevice}};
const AspectValueRelations AspectValueRelations::aspectValueWriteCommandId{"write-command-id", {kSlaveDevice}};
const AspectValueRelations AspectValueRelations::aspectValueWriteCommandOpCode{"write-command-code", {kSlaveDevice}};
const AspectValueRelations AspectValueRelations::aspectValueWriteParamRange{"write-param-range", {kSlaveDevice}};
const AspectValueRelations AspectValueRelations::aspectValueWriteTemplate{"write-param-template", {kSlaveDevice}};
const AspectValueRelations AspectValueRelations::aspectValueAddress{"address", {kSlaveDevice}};
const AspectValueRelations AspectValueRelations::aspectValueStringEncoding{"str-encoding", {kSlaveDevice}};
const AspectValueRelations AspectValueRelations::aspectValuePoolId{"pool-id", {kSlavePool}};
const AspectValueRelations AspectValueRelations::aspectValueParamRangeString{"param-range", {kSlavePool}};
const AspectValueRelations AspectValueRelations::aspectValueEepromOffset{"eepromOffset", {kEeprom}};
const AspectValueRelations AspectValueRelations::aspectValueDataBlockIndex{"dataBlockIndex", {kEeprom}};
const AspectValueRelations AspectValueRelations::aspectValueNumberOfBytes{"numberOfBytes", {kEeprom}};

// The data point is kept by reference, not copied, so it must outlive this object. The loader
// meets this by creating one accessor per data point inside its loop over the model.
AspectValueAccess::AspectValueAccess(std::string subprofileId, const Datapoint& datapoint,
                                     bool useLegacyDataProfile1Identifier)
    : subprofileId_(std::move(subprofileId)), datapoint_(datapoint),
      useLegacyDataProfile1Identifier_(useLegacyDataProfile1Identifier),
      logger_(logging::LoggerFactoryInstance::getLogger<AspectValueAccess>()) {}

// The presence of the list is enough: an aspect without a single value still counts as supported.
bool AspectValueAccess::isAspectSupported(const std::string& aspect) const {
  for (const auto& list : datapoint_.aspectValueLists)
    if (list.aspect == aspect) return true;
  return false;
}

// Gives none both when the aspect is absent and when it lacks the feature, so callers that must
// tell the two apart need isAspectSupported.
std::optional<std::string> AspectValueAccess::valueInAspect(const char* aspect, const char* feature) const {
  for (const auto& list : datapoint_.aspectValueLists) {
    if (list.aspect != aspect) continue;
    for (const auto& value : list.values)
      if (value.feature == feature) return value.text;
    return std::nullopt;  // later lists of the same aspect are never read
  }
  return std::nullopt;
}

std::optional<std::string> AspectValueAccess::extractStringAspectValue(const AspectValueRelations& relation) const {
  // An empty text is still a found value and ends the search; only a missing feature moves on to
  // the next aspect.
  for (const char* aspect : relation.aspects)
    if (auto text = valueInAspect(aspect, relation.feature)) return text;
  return std::nullopt;
}

bool AspectValueAccess::extractBooleanAspectValue(const AspectValueRelations& relation, bool defaultValue) const {
  // A missing text equals neither literal and so ends at the default. Text such as "True" does
  // too, and since the lookup has already stopped, a valid value in a later aspect is not tried.
  const auto text = extractStringAspectValue(relation);
  if (text == "true") return true;
  if (text == "false") return false;
  return defaultValue;
}

std::optional<int64_t> AspectValueAccess::extractIntAspectValue(const AspectValueRelations& relation) const {
  const auto text = extractStringAspectValue(relation);
  if (!text) return std::nullopt;
  // Only the first text found is parsed. If it is unreadable the result is none, even when a later
  // aspect holds a proper number.
  auto value = parseProfileInt(*text);
  if (!value) logger_->error("Invalid datapoint {Id}: {Text} cannot be parsed as int.", {id(), *text});
  return value;
}

}  // namespace halvex
