/*
 * Declares plain value records that mirror parts of the profile document. Each record is built
 * from one map by its static fromJson and turned back into a map by toJson, and larger records
 * hand their nested maps and lists on to the records they contain, down to SectionDto. A
 * std::optional member can tell a value that was not given from an empty text, a zero or an empty
 * list, while the other members fall back on their defaults. Equality goes member by member, so
 * list order counts as well as content.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/profiles/ui_profile/dto/section_dto.h"
#include "domain/profiles/ui_profile/plain_document.h"
#include "domain/profiles/ui_profile/translated_string.h"

namespace halvex {

// Transfer records of the workflows and screens a profile describes with sections of its own
// parameters: configured workflows, show screens, MID activation and report, Trivex
// commissioning, pre-commissioning and the VAV calibrations. Maps keep their document order.

using TextPairs = std::vector<std::pair<std::string, std::string>>;

// The order of the members has to match the word list below, because a member and its word are
// tied by position: write has the value 1 and "WRITE" stands at index 1. A new member needs its
// word at the same place.
enum class ConfigurableWorkflowStepTypeDto { configuration, write, success };
const std::vector<std::string>& configurableWorkflowStepTypeWords();  // "CONFIGURATION", "WRITE", "SUCCESS"

// The step type defaults to configuration, so a record built by hand without a type is a
// configuration step with no sections.
struct ConfigurableWorkflowStepConfigurationDto {
  ConfigurableWorkflowStepTypeDto type = ConfigurableWorkflowStepTypeDto::configuration;
  std::vector<SectionDto> sections;
  static ConfigurableWorkflowStepConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const ConfigurableWorkflowStepConfigurationDto&) const = default;
};

struct ConfigurableWorkflowConfigurationDto {
  std::string name;
  std::string workflowTitle;
  bool isButtonPrimary = true;
  bool isExpectingPoweredDevice = false;
  bool isExpectingCloudConnectivity = false;
  std::vector<ConfigurableWorkflowStepConfigurationDto> steps;
  static ConfigurableWorkflowConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const ConfigurableWorkflowConfigurationDto&) const = default;
};

struct ScreenConfigurationDto {
  std::string identifier;
  std::optional<TranslatedStringDto> subtitle;
  std::vector<SectionDto> sections;
  static ScreenConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const ScreenConfigurationDto&) const = default;
};

struct MidActivationConfigurationDto {
  // This default applies to a record built in code; it equals a written 30000, so the record
  // cannot tell the two apart.
  int64_t timerDuration = 30000;
  std::string midDeviceCheckParameter;
  std::optional<PlainValue> midDeviceCheckParameterIsMidDeviceValue;  // any YAML value, as written
  std::string midLockedCheckParameter;
  // Kept as a document value and not as text, so the kind of the value, number or text for
  // instance, is preserved with it. An unset optional stands apart from any value held.
  std::optional<PlainValue> midLockedCheckParameterActivatedValue;
  std::string activateDevice;
  int64_t activateDeviceValue = 0;
  std::string commissioningTime;
  // The vector type does not enforce uniqueness, so code that fills this list has to drop repeats
  // itself. Because equality compares positions, two records with the same names in another order
  // are unequal.
  std::vector<std::string> beforeWriteOutputDeviceProperties;  // a set: each name once, first place kept
  std::optional<std::string> beforeWriteSetDeviceValues;
  std::vector<SectionDto> configureSections;
  std::vector<SectionDto> reviewSections;
  static MidActivationConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const MidActivationConfigurationDto&) const = default;
};

// Member order and code order must agree here too: de has the value 1 and "de" is at index 1 of
// the list.
enum class MidReportLanguage { en, de, it, fr, es };
const std::vector<std::string>& midReportLanguageCodes();  // "en", "de", "it", "fr", "es"

struct MidReportContentDefinitionDto {
  std::string id;
  std::vector<SectionDto> informationSections;
  std::vector<SectionDto> additionalInformationSections;
  TextPairs parameterMapping;  // report field key -> parameter name
  static MidReportContentDefinitionDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const MidReportContentDefinitionDto&) const = default;
};

struct MidReportTemplateDto {
  std::string name;
  std::string id;
  MidReportLanguage language = MidReportLanguage::en;
  // Held as bare text; the record itself does not check that a content definition with this id
  // exists.
  std::string contentDefinitionId;
  static MidReportTemplateDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const MidReportTemplateDto&) const = default;
};

struct MidReportConfigurationDto {
  std::vector<MidReportContentDefinitionDto> contentDefinitions;
  std::vector<MidReportTemplateDto> templates;
  std::string templateTitle;
  static MidReportConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const MidReportConfigurationDto&) const = default;
};

struct TrivexDhvDdvDto {
  int64_t dhv = 0;
  int64_t ddv = 0;
  static TrivexDhvDdvDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const TrivexDhvDdvDto&) const = default;
};

struct TrivexWorkflowConfigurationDto {
  std::string id;
  std::optional<TranslatedStringDto> subtitle;
  std::optional<TranslatedStringDto> warning;
  // Unset and an empty list are different states and compare unequal, so code that changes this
  // member must not swap one for the other.
  std::optional<std::vector<TrivexDhvDdvDto>> compatibleProfiles;
  int64_t steps = 0;
  std::vector<SectionDto> configurationSections;
  // No device name is stored with a set of overrides, so its position in the outer list is what
  // links it to a device. Removing or reordering entries shifts that link.
  std::vector<TextPairs> overrides;  // per device: property name -> value text
  static TrivexWorkflowConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const TrivexWorkflowConfigurationDto&) const = default;
};

// Declared ahead because applications and selections contain each other: an application can hold a
// list of further selections, which again hold applications. The vector in between makes this
// possible, since a type cannot directly contain itself.
struct TrivexApplicationSelectionConfigurationDto;

struct TrivexApplicationDto {
  std::string name;
  std::optional<std::string> workflowId;
  // This is where the tree goes one level deeper. A branch ends at an application whose
  // nextSelection is unset or empty.
  std::optional<std::vector<TrivexApplicationSelectionConfigurationDto>> nextSelection;
  static TrivexApplicationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  // Not defaulted in the class, unlike the neighbouring records: comparing nextSelection needs the
  // selection type, which is still incomplete at this point.
  bool operator==(const TrivexApplicationDto& other) const;
};

struct TrivexApplicationSelectionConfigurationDto {
  std::string sectionTitle;
  std::optional<TranslatedStringDto> message;
  std::vector<TrivexApplicationDto> applications;
  static TrivexApplicationSelectionConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  // Forms a recursion with the comparison of TrivexApplicationDto, so comparing two selections
  // walks the whole tree below them.
  bool operator==(const TrivexApplicationSelectionConfigurationDto& other) const;
};

struct TrivexCommissioningConfigurationDto {
  std::vector<TrivexWorkflowConfigurationDto> workflows;
  std::vector<TrivexApplicationSelectionConfigurationDto> applicationSelection;
  static TrivexCommissioningConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const TrivexCommissioningConfigurationDto&) const = default;
};

// The limits are kept as optional text, so this record does no numeric conversion, and a limit
// that is not given stays distinct from an empty one.
struct ProductionFileMappingDto {
  std::string parameter;
  std::optional<std::string> minValue;
  std::optional<std::string> maxValue;
  std::optional<TextPairs> valueMap;  // production-file text -> option label
  static ProductionFileMappingDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const ProductionFileMappingDto&) const = default;
};

struct PreCommissioningConfigurationDto {
  // A list of pairs keeps the order of the columns, at the price that finding a column by name
  // means scanning the list and that the type itself allows a name twice.
  std::vector<std::pair<std::string, ProductionFileMappingDto>> productionFileMappings;  // by column name
  std::optional<std::vector<std::vector<std::string>>> productionFileGroups;
  std::vector<SectionDto> sectionsLeft;
  std::vector<SectionDto> sectionsRight;
  std::optional<std::string> shouldWriteRs485CommunicationParameters;
  static PreCommissioningConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const PreCommissioningConfigurationDto&) const = default;
};

struct ActiveVavCalibrationConfigurationDto {
  std::string deltaPressureAtVolumeNominalParameter;
  std::string volumeNominalParameter;
  std::string volumeReferenceParameter;
  std::string minimalAirVolumeParameter;
  std::string measurementsNumberParameter;
  std::string measurementsFrequencyParameter;
  std::string actualFlowParameter;
  std::string actualPressureParameter;
  std::string stopMotorParameter;
  // Zero is also what a default record holds, so this member cannot show whether a value was
  // given. The optional flag below can, as it has three states: unset, true and false.
  int64_t stopMotorParameterValue = 0;
  std::optional<bool> calibrationWithCharacteristics;
  std::vector<SectionDto> sections;
  static ActiveVavCalibrationConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const ActiveVavCalibrationConfigurationDto&) const = default;
};

// Read and kept with the document; nothing else uses it.
struct CalibrationConfigurationDto {
  int64_t updateIntervalMs = 0;
  int64_t sampleNumber = 0;
  std::string forceControlSetValue;
  std::string forceControlResetValue;
  std::string parameterForceControl;
  std::string parameterWithCheckedLowerLimit;
  std::string parameterWritten;
  std::string parameterSampled;
  std::vector<SectionDto> sections;
  static CalibrationConfigurationDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  bool operator==(const CalibrationConfigurationDto&) const = default;
};

}  // namespace halvex
