/*
 * Holds workflow settings in the shape they have in the profile document, with parameters still
 * given as plain names. Each record is filled by its static fromJson, turned back by toJson and
 * compared field by field; records that contain others form small trees of values. Optional fields
 * keep an absent entry apart from an empty text, an empty list or a zero.
 */
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/ui_profile/plain_document.h"
#include "domain/profiles/ui_profile/translated_string.h"

namespace halvex {

// Transfer records of the workflow configurations, key by key.

struct TrendConfigurationDatapointDto {
  std::string dataPointId;
  // All three are texts, the axis limits included, so code that needs numbers has to convert them
  // and cope with text that is not a number.
  std::optional<std::string> axisMaxValue, axisMinValue, isVisible;
  std::optional<bool> interpolatedLine;
  static TrendConfigurationDatapointDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const TrendConfigurationDatapointDto&) const = default;
};

struct PredefinedDatapointGroupDto {
  std::string title;
  std::vector<TrendConfigurationDatapointDto> datapoints;
  std::optional<std::string> isVisible;
  static PredefinedDatapointGroupDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const PredefinedDatapointGroupDto&) const = default;
};

struct ControlConfigurationDto {
  std::string parameterInitialValue;
  std::optional<std::string> parameterId, getParameterId;
  static ControlConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const ControlConfigurationDto&) const = default;
};

struct LiveTrendConfigurationDto {
  int64_t intervalSeconds = 0;
  // Equality tells a missing control configuration from a present one whose texts are all empty.
  std::optional<ControlConfigurationDto> controlConfiguration;
  static LiveTrendConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const LiveTrendConfigurationDto&) const = default;
};

struct TrendConfigurationDto {
  std::vector<PredefinedDatapointGroupDto> predefinedDatapointGroups;
  std::vector<TrendConfigurationDatapointDto> allHistoryDatapointIds;
  LiveTrendConfigurationDto liveTrendConfiguration;
  static TrendConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const TrendConfigurationDto&) const = default;
};

struct SimpleCommissioningConfigurationDto {
  std::string successMessageNameDeviceProperty;
  std::string successMessageSerialNumberDeviceProperty;
  // The outer list has three states: absent, present but empty, and filled. Equality tells them
  // apart, so copying code must not turn one into another.
  std::optional<std::vector<std::vector<std::string>>> displayParameterGroups;
  std::optional<std::vector<std::string>> excludeDisplayParameters;
  std::optional<std::vector<std::string>> devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget;
  static SimpleCommissioningConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const SimpleCommissioningConfigurationDto&) const = default;
};

struct ResetAndRestartConfigurationDto {
  std::optional<std::string> resetConfigurationParameter;
  // Name and value are optional separately, so one can be set without the other; check both before
  // using them as a pair.
  std::optional<int64_t> resetConfigurationValue;
  std::optional<std::string> restartDeviceParameter;
  std::optional<int64_t> restartDeviceValue;
  static ResetAndRestartConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const ResetAndRestartConfigurationDto&) const = default;
};

struct DisableNfcConfigurationDto {
  std::optional<TranslatedStringDto> title, instructions, changeWarningMessage;
  std::string disableNfcParameter;
  // Zero is also the initial value, so a zero here does not show whether it was ever set.
  int64_t disableNfcParameterValue = 0;
  std::optional<std::string> restartParameter;
  std::optional<int64_t> restartParameterValue;
  static DisableNfcConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const DisableNfcConfigurationDto&) const = default;
};

struct PoeActivationStepDto {
  std::string title;
  std::string instructions;
  int64_t parameterValue = 0;
  // Reading a step takes a second argument besides the map, unlike the other records here. The
  // workflow record holds two steps of this one type, enable and disable.
  static PoeActivationStepDto fromJson(const PlainValue& map, const std::string& where);
  PlainValue toJson() const;
  bool operator==(const PoeActivationStepDto&) const = default;
};

struct PoeActivationWorkflowDto {
  std::string instructionsImage;
  std::string changeWarningMessage;
  std::string parameter;
  PoeActivationStepDto enable;
  PoeActivationStepDto disable;
  static PoeActivationWorkflowDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const PoeActivationWorkflowDto&) const = default;
};

}  // namespace halvex
