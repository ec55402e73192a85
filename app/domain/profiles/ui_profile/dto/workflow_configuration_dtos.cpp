/*
 * Converts the configuration records for trends, simple commissioning, reset and restart, NFC and
 * PoE between document maps and C++ values. Each fromJson pulls its keys in turn and hands nested
 * maps to the record they belong to; each toJson writes the same keys back. The where text passed
 * along names the place in the document for error messages. Whether a key is required is decided
 * by the reader chosen for it, and a failure throws, so callers get a complete record or none.
 */
#include "domain/profiles/ui_profile/dto/workflow_configuration_dtos.h"

namespace halvex {
namespace {

// optionalMap returns null for a missing map, and here that becomes an error, so callers can use
// the result as a reference. The reference points into the document passed in and must not outlive
// it.
const PlainValue& requireMapAt(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* value = plain::optionalMap(map, key, where);
  if (!value) throw TypeMismatchError("Expected a map for \"" + key + "\" in " + where + ", found nothing");
  return *value;
}

// Takes the list by reference and so has no case for a missing one: callers fetch it with
// requireList first. An empty list gives an empty vector, and an item that is not a map is
// rejected before T::fromJson runs.
template <typename T>
std::vector<T> records(const PlainValue& list, const std::string& where) {
  std::vector<T> out;
  for (const auto& item : list) out.push_back(T::fromJson(plain::requireMap(item, where)));
  return out;
}

}  // namespace

// The axis limits are read as text and not as numbers, so a numeric conversion, if needed, is up
// to the code that uses them.
TrendConfigurationDatapointDto TrendConfigurationDatapointDto::fromJson(const PlainValue& map) {
  const std::string where = "trend datapoint";
  TrendConfigurationDatapointDto dto;
  dto.dataPointId = plain::requireText(map, "dataPointId", where);
  dto.axisMaxValue = plain::optionalText(map, "axisMaxValue", where);
  dto.axisMinValue = plain::optionalText(map, "axisMinValue", where);
  dto.isVisible = plain::optionalText(map, "isVisible", where);
  // The result is optional, which keeps an absent flag apart from a written false.
  dto.interpolatedLine = BooleanConverter::fromJson(plain::find(map, "interpolatedLine"));
  return dto;
}

PredefinedDatapointGroupDto PredefinedDatapointGroupDto::fromJson(const PlainValue& map) {
  const std::string where = "predefined datapoint group";
  PredefinedDatapointGroupDto dto;
  dto.title = plain::requireText(map, "title", where);
  // The where text of the group serves for an item that is not a map; once an item is a map,
  // errors inside it are reported as "trend datapoint".
  dto.datapoints = records<TrendConfigurationDatapointDto>(plain::requireList(map, "datapoints", where), where);
  dto.isVisible = plain::optionalText(map, "isVisible", where);
  return dto;
}

// Both parameterId and getParameterId may be unset, and this reader does not demand one of them.
// Code that uses the record has to handle either.
ControlConfigurationDto ControlConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "controlConfiguration";
  ControlConfigurationDto dto;
  dto.parameterInitialValue = plain::requireText(map, "parameterInitialValue", where);
  dto.parameterId = plain::optionalText(map, "parameterId", where);
  dto.getParameterId = plain::optionalText(map, "getParameterId", where);
  return dto;
}

LiveTrendConfigurationDto LiveTrendConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "liveTrendConfiguration";
  LiveTrendConfigurationDto dto;
  dto.intervalSeconds = plain::requireInteger(map, "intervalSeconds", where);
  // Without this map the member stays unset. If the map is present it must be complete, since
  // parameterInitialValue is required inside it.
  if (const auto* control = plain::optionalMap(map, "controlConfiguration", where))
    dto.controlConfiguration = ControlConfigurationDto::fromJson(*control);
  return dto;
}

// All three keys must be present, though both lists may be empty.
TrendConfigurationDto TrendConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "trendConfiguration";
  TrendConfigurationDto dto;
  dto.predefinedDatapointGroups =
      records<PredefinedDatapointGroupDto>(plain::requireList(map, "predefinedDatapointGroups", where), where);
  dto.allHistoryDatapointIds =
      records<TrendConfigurationDatapointDto>(plain::requireList(map, "allHistoryDatapointIds", where), where);
  // The live trend is a plain member and not an optional, so its map has to exist; requireMapAt
  // reports a missing one by key and place.
  dto.liveTrendConfiguration = LiveTrendConfigurationDto::fromJson(requireMapAt(map, "liveTrendConfiguration", where));
  return dto;
}

// The two success message properties are required. The three lists are optional, and when absent
// they stay unset and do not become empty.
SimpleCommissioningConfigurationDto SimpleCommissioningConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "simpleCommissioningConfiguration";
  SimpleCommissioningConfigurationDto dto;
  dto.successMessageNameDeviceProperty = plain::requireText(map, "successMessageNameDeviceProperty", where);
  dto.successMessageSerialNumberDeviceProperty = plain::requireText(map, "successMessageSerialNumberDeviceProperty", where);
  // The value is a list of lists, for example [[a, b], [c]], so it is unpacked by hand with a
  // check on both levels. An absent list skips the block, while an empty one sets the member to no
  // groups.
  if (const auto* groups = plain::optionalList(map, "displayParameterGroups", where)) {
    std::vector<std::vector<std::string>> all;
    for (const auto& group : *groups) {
      // A bare name in place of a group is an error and is not taken as a group of one.
      if (!group.is_array()) throw TypeMismatchError("Expected a list of texts in displayParameterGroups, found " + kindName(group));
      std::vector<std::string> names;
      for (const auto& name : group) {
        // Names have to be text already: a number in the list throws and is not converted.
        if (!name.is_string()) throw TypeMismatchError("Expected a text in displayParameterGroups, found " + kindName(name));
        names.push_back(name.get<std::string>());
      }
      all.push_back(std::move(names));
    }
    // Assigned after the loops are through, so the member is set only from a list whose items have
    // all passed the checks.
    dto.displayParameterGroups = std::move(all);
  }
  dto.excludeDisplayParameters = plain::optionalTextList(map, "excludeDisplayParameters", where);
  dto.devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget =
      plain::optionalTextList(map, "devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget", where);
  return dto;
}

// The four keys are read independently and an empty map gives a record with nothing set. The
// reader does not check that a parameter comes with its value, so code that uses a pair has to
// test both halves.
ResetAndRestartConfigurationDto ResetAndRestartConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "resetAndRestartConfiguration";
  ResetAndRestartConfigurationDto dto;
  dto.resetConfigurationParameter = plain::optionalText(map, "resetConfigurationParameter", where);
  dto.resetConfigurationValue = plain::optionalInteger(map, "resetConfigurationValue", where);
  dto.restartDeviceParameter = plain::optionalText(map, "restartDeviceParameter", where);
  dto.restartDeviceValue = plain::optionalInteger(map, "restartDeviceValue", where);
  return dto;
}

// The parameter and value for disabling are required, the pair for restarting is optional. The
// three texts go through the translated text converter and may be unset, so code that shows them
// must cope with a missing one.
DisableNfcConfigurationDto DisableNfcConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "disableNfcConfiguration";
  DisableNfcConfigurationDto dto;
  dto.title = TranslatedStringConverter::fromJson(plain::find(map, "title"));
  dto.instructions = TranslatedStringConverter::fromJson(plain::find(map, "instructions"));
  dto.changeWarningMessage = TranslatedStringConverter::fromJson(plain::find(map, "changeWarningMessage"));
  dto.disableNfcParameter = plain::requireText(map, "disableNfcParameter", where);
  dto.disableNfcParameterValue = plain::requireInteger(map, "disableNfcParameterValue", where);
  dto.restartParameter = plain::optionalText(map, "restartParameter", where);
  dto.restartParameterValue = plain::optionalInteger(map, "restartParameterValue", where);
  return dto;
}

// Takes where from the caller because the same reader serves two steps; an error then names
// "enable" or "disable" and not just a step.
PoeActivationStepDto PoeActivationStepDto::fromJson(const PlainValue& map, const std::string& where) {
  PoeActivationStepDto dto;
  dto.title = plain::requireText(map, "title", where);
  dto.instructions = plain::requireText(map, "instructions", where);
  dto.parameterValue = plain::requireInteger(map, "parameterValue", where);
  return dto;
}

// Both steps are required, and they share the one parameter stored here: each step brings its own
// value for it. Texts are required plain text, unlike the optional translated texts of the NFC
// record.
PoeActivationWorkflowDto PoeActivationWorkflowDto::fromJson(const PlainValue& map) {
  const std::string where = "poeActivationWorkflow";
  PoeActivationWorkflowDto dto;
  dto.instructionsImage = plain::requireText(map, "instructionsImage", where);
  dto.changeWarningMessage = plain::requireText(map, "changeWarningMessage", where);
  dto.parameter = plain::requireText(map, "parameter", where);
  dto.enable = PoeActivationStepDto::fromJson(requireMapAt(map, "enable", where), "enable");
  dto.disable = PoeActivationStepDto::fromJson(requireMapAt(map, "disable", where), "disable");
  return dto;
}

// Like the other writers here, it writes a key for an unset member too, so the shape of the map
// does not depend on the content.
PlainValue TrendConfigurationDatapointDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["dataPointId"] = dataPointId;
  map["axisMaxValue"] = plain::orNull(axisMaxValue);
  map["axisMinValue"] = plain::orNull(axisMinValue);
  map["isVisible"] = plain::orNull(isVisible);
  map["interpolatedLine"] = BooleanConverter::toJson(interpolatedLine);
  return map;
}

PlainValue PredefinedDatapointGroupDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["title"] = title;
  map["datapoints"] = plain::records(datapoints);
  map["isVisible"] = plain::orNull(isVisible);
  return map;
}

PlainValue ControlConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["parameterInitialValue"] = parameterInitialValue;
  map["parameterId"] = plain::orNull(parameterId);
  map["getParameterId"] = plain::orNull(getParameterId);
  return map;
}

// An unset control configuration still gets its key, through plain::record, whereas the live trend
// itself is written directly by its parent because it always exists.
PlainValue LiveTrendConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["intervalSeconds"] = intervalSeconds;
  map["controlConfiguration"] = plain::record(controlConfiguration);
  return map;
}

PlainValue TrendConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["predefinedDatapointGroups"] = plain::records(predefinedDatapointGroups);
  map["allHistoryDatapointIds"] = plain::records(allHistoryDatapointIds);
  map["liveTrendConfiguration"] = liveTrendConfiguration.toJson();
  return map;
}

// Nested groups go out as the same list of lists that was read, with their order unchanged.
PlainValue SimpleCommissioningConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["successMessageNameDeviceProperty"] = successMessageNameDeviceProperty;
  map["successMessageSerialNumberDeviceProperty"] = successMessageSerialNumberDeviceProperty;
  map["displayParameterGroups"] = plain::orNull(displayParameterGroups);
  map["excludeDisplayParameters"] = plain::orNull(excludeDisplayParameters);
  map["devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget"] =
      plain::orNull(devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget);
  return map;
}

// Parameters and values are written separately, so a record with only half of a pair is passed on
// as it is.
PlainValue ResetAndRestartConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["resetConfigurationParameter"] = plain::orNull(resetConfigurationParameter);
  map["resetConfigurationValue"] = plain::orNull(resetConfigurationValue);
  map["restartDeviceParameter"] = plain::orNull(restartDeviceParameter);
  map["restartDeviceValue"] = plain::orNull(restartDeviceValue);
  return map;
}

PlainValue DisableNfcConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["title"] = TranslatedStringConverter::toJson(title);
  map["instructions"] = TranslatedStringConverter::toJson(instructions);
  map["changeWarningMessage"] = TranslatedStringConverter::toJson(changeWarningMessage);
  map["disableNfcParameter"] = disableNfcParameter;
  map["disableNfcParameterValue"] = disableNfcParameterValue;
  map["restartParameter"] = plain::orNull(restartParameter);
  map["restartParameterValue"] = plain::orNull(restartParameterValue);
  return map;
}

// The names "enable" and "disable" are not part of a step; the parent supplies them as keys, which
// is why both steps write the same three keys.
PlainValue PoeActivationStepDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["title"] = title;
  map["instructions"] = instructions;
  map["parameterValue"] = parameterValue;
  return map;
}

// The two step maps go under the keys that fromJson looks up, so swapping them would exchange the
// values for switching on and off without any error.
PlainValue PoeActivationWorkflowDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["instructionsImage"] = instructionsImage;
  map["changeWarningMessage"] = changeWarningMessage;
  map["parameter"] = parameter;
  map["enable"] = enable.toJson();
  map["disable"] = disable.toJson();
  return map;
}

}  // namespace halvex
