/*
 * Declares the records for a complete UI profile and for the screens, parameters and widgets
 * inside it. UiProfileDto is the root: its fromJson builds the tree from a document map and its
 * toJson gives the map back. Texts and units stay as TranslatedStringDto, which may be just a
 * label, and parameters are referred to by name, so a record on its own does not show whether a
 * reference leads anywhere. The records own their content by value and can be copied and compared
 * freely.
 */
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/profiles/ui_profile/display_parameter.h"
#include "domain/profiles/ui_profile/plain_document.h"
#include "domain/profiles/ui_profile/translated_string.h"
#include "domain/profiles/ui_profile/dto/configuration_dtos.h"
#include "domain/profiles/ui_profile/dto/section_dto.h"

namespace halvex {

// Transfer records: the document key by key, before labels and parameter names are resolved.

enum class ScreenLayoutDto { main, configuration, diagnosis, advancedOperations, deviceValues };
// The index of a word is cast to ScreenLayoutDto and back, so a new layout needs a member and a
// word at the same position.
const std::vector<std::string>& screenLayoutWords();  // "Main", "Configuration", ... in member order

// A screen may carry an image, a getImageName text, both or neither; reading does not make one
// exclude the other.
struct ScreenDto {
  ScreenLayoutDto layout = ScreenLayoutDto::main;
  std::vector<SectionDto> sections;
  std::optional<std::string> image;
  std::optional<std::string> getImageName;
  static ScreenDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const ScreenDto&) const = default;
};

// The three parts are independent and may all be unset, so a present description can still be
// empty.
struct DisplayParameterDescriptionDto {
  std::optional<TranslatedStringDto> title;
  std::optional<TranslatedStringDto> text;
  std::optional<std::string> image;
  static DisplayParameterDescriptionDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const DisplayParameterDescriptionDto&) const = default;
};

// The optional members keep "not stated in the document" visible. Code that uses the record has to
// decide what an unset member means, as isReadOnly does for editable.
struct DisplayParameterDto {
  std::string name;
  std::optional<DisplayType> displayType;
  std::optional<TranslatedStringDto> displayTitle;
  std::optional<std::string> icon;
  std::optional<Editable> editable;
  std::optional<std::string> resettableTo;
  std::optional<int64_t> decimalDigits;
  std::optional<TranslatedStringDto> inputHint;
  // Pairs keep the options in the order they were read, which need not be numeric. The reader
  // leaves this unset if any option lacks a text, so a table that is set has a text for each
  // number.
  std::optional<std::vector<std::pair<int64_t, TranslatedStringDto>>> enumValues;
  std::optional<std::vector<std::string>> inputDeviceProperties;
  std::optional<std::vector<std::string>> outputDeviceProperties;
  std::optional<std::vector<std::string>> overriddenDeviceProperties;
  std::optional<std::string> getDisplayValue, setDeviceValues, getHealthStatus, isVisible;
  std::optional<bool> enableNegativeInput;
  std::optional<ButtonAction> buttonAction;
  std::optional<TranslatedStringDto> displayUnit;
  // Limits are floating point while decimalDigits and maxLength are whole numbers. No check here
  // requires minValue to lie below maxValue.
  std::optional<double> minValue, maxValue;
  std::optional<int64_t> maxLength;
  std::optional<DisplayParameterDescriptionDto> parameterDescription;
  std::optional<std::string> reusableTextComponentGroupId;
  std::optional<bool> isReusableTextComponentGroupRoot;

  static DisplayParameterDto fromJson(const PlainValue& map);

  PlainValue toJson() const;
  // Unset counts as read-only: a parameter can be edited only if the document says so explicitly.
  // Testing for Editable::no instead would make parameters without the key editable.
  bool isReadOnly() const { return editable != Editable::yes; }
  bool operator==(const DisplayParameterDto&) const = default;
};

// Unlike the other widgets, this one is held directly in UiProfileDto and is required when a
// profile is read.
struct DataWidgetDto {
  std::vector<std::string> kpiDatapoints;
  std::string getDeviceImage;
  std::vector<SectionDto> deviceDataSections;
  static DataWidgetDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const DataWidgetDto&) const = default;
};

// The section is not optional, so a health widget without one is rejected on reading and does not
// yield an empty section.
struct HealthWidgetDto {
  SectionDto section;
  static HealthWidgetDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const HealthWidgetDto&) const = default;
};

// The group has its own visibility text, separate from that of a section, and refers to its
// datapoints by id in display order as written.
struct DatapointGroupDto {
  std::string groupId;
  std::optional<std::string> isVisible;
  std::vector<std::string> datapointIds;
  static DatapointGroupDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const DatapointGroupDto&) const = default;
};

struct EnergyWidgetDto {
  std::vector<DatapointGroupDto> datapointGroups;
  static EnergyWidgetDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const EnergyWidgetDto&) const = default;
};

struct FeaturesWidgetDto {
  std::vector<SectionDto> sections;
  static FeaturesWidgetDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const FeaturesWidgetDto&) const = default;
};

// The order of the members has to follow demoModeFamilyWords(), since reading casts the index of
// the word to this enum and writing casts it back.
enum class DemoModeFamilyDto { air, water, sensors };  // words: demoModeFamilyWords()

// A whole UI profile document.
struct UiProfileDto {
  // Holds the text "null" when the document gives no version, so it is not empty after reading.
  std::string formatVersion;
  std::string deviceDescription;
  DemoModeFamilyDto demoModeFamily = DemoModeFamilyDto::air;
  bool demoModeDefault = false;
  std::optional<bool> qvLoginSupport;
  std::optional<bool> iOSdirectNFCsupport;
  // A missing list and an empty one both end up as an empty vector here, and the same goes for
  // parameters. The list of strings, in contrast, must be present in the document.
  std::vector<ScreenDto> screens;
  std::vector<TranslatedStringDto> strings;
  std::vector<DisplayParameterDto> parameters;
  DataWidgetDto dataWidget;
  std::optional<HealthWidgetDto> healthWidget;
  std::optional<EnergyWidgetDto> energyWidget;
  std::optional<FeaturesWidgetDto> featuresWidget;
  // Its keys are not nested in the document but lie next to the members above, so their names must
  // not clash with any of those.
  ConfigurationDtos configurations;

  // Throws TypeMismatchError, InvalidValueError, FormatError (and InvalidProfileException from
  // configuration readers).
  static UiProfileDto fromJson(const PlainValue& map);
  // The result is a new map that shares nothing with the record. Unset optional members are
  // written as null and not left out.
  PlainValue toJson() const;
  bool operator==(const UiProfileDto&) const = default;
};

namespace DisplayUnitConverter {
// A unit code ("PASCAL") gives the inline unit, another text a label reference, a map a translated
// text. Throws FormatError "unknown display unit: " + value for anything else.
std::optional<TranslatedStringDto> fromJson(const PlainValue* value);
// A unit read from its code is written as the code again; other texts as translated texts.
PlainValue toJson(const std::optional<TranslatedStringDto>& value);
}  // namespace DisplayUnitConverter

}  // namespace halvex
