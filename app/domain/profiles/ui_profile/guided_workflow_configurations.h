/*
 * Defines the configurations that guided workflows run on, with parameters, labels and sections
 * already resolved, and the adapters that build them from their DTOs. Each adapter reads one DTO,
 * uses the parameter repository and the string adapter for lookups, and returns a new value. The
 * types compare by content. Application selection is a tree in which selections hold applications
 * and an application may lead to further selections. Configured numbers can still be texts, for
 * which two parsing functions are declared.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/profiles/ui_profile/display_parameter.h"
#include "domain/profiles/ui_profile/dto/guided_workflow_dtos.h"
#include "domain/profiles/ui_profile/section.h"
#include "domain/profiles/ui_profile/translated_string.h"

namespace halvex {

// Forward declarations are enough, because the header uses both classes only through const
// references.
class TranslatedStringAdapter;
class DisplayParameterRepository;

// Ordered: below `write` a step configures, above it the workflow has succeeded.
enum class ConfigurableWorkflowStepType { configuration, write, success };
std::string toString(ConfigurableWorkflowStepType type);  // "CONFIGURATION", "WRITE", "SUCCESS"

// Steps sit in a vector and the adapter keeps the DTO's order.
struct ConfigurableWorkflowStepConfiguration {
  ConfigurableWorkflowStepType type = ConfigurableWorkflowStepType::configuration;
  std::vector<Section> sections;
  bool operator==(const ConfigurableWorkflowStepConfiguration&) const = default;
};

// A workflow described entirely by the profile; a CONFIGURED_WORKFLOW button of the same name starts it.
struct ConfigurableWorkflowConfiguration {
  // The adapter fills this struct by position, so keep the field order in step with its
  // initialiser; steps comes last and starts empty there.
  std::string name;
  std::string workflowTitle;
  // The initial value is true, unlike the two flags after it. The adapter overwrites all three, so
  // the defaults matter only for objects built elsewhere.
  bool isButtonPrimary = true;
  bool isExpectingPoweredDevice = false;
  bool isExpectingCloudConnectivity = false;
  std::vector<ConfigurableWorkflowStepConfiguration> steps;
  bool operator==(const ConfigurableWorkflowConfiguration&) const = default;
};

// An extra screen opened by the SHOW_SCREEN button named like its identifier parameter.
struct ScreenConfiguration {
  DisplayParameter identifier;
  std::optional<TranslatedString> subtitle;
  std::vector<Section> sections;
  bool operator==(const ScreenConfiguration&) const = default;
};

struct MidActivationConfiguration {
  // The initial value applies only to objects built without the adapter, which always copies the
  // DTO's duration.
  int64_t timerDuration = 30000;
  DisplayParameter midDeviceCheckParameter;
  // Kept as a raw value because a profile can give a number or a text. With the parser below, "1"
  // and 1 both become 1.0, while an absent value gives nullopt and so matches nothing.
  std::optional<PlainValue> midDeviceCheckParameterIsMidDeviceValue;
  DisplayParameter midLockedCheckParameter;
  std::optional<PlainValue> midLockedCheckParameterActivatedValue;
  DisplayParameter activateDevice;
  int64_t activateDeviceValue = 0;
  DisplayParameter commissioningTime;
  std::vector<std::string> beforeWriteOutputDeviceProperties;  // each name once, in first-seen order
  std::optional<std::string> beforeWriteSetDeviceValues;
  std::vector<Section> configureSections;
  std::vector<Section> reviewSections;
  bool operator==(const MidActivationConfiguration&) const = default;
};

// A configured value the device's data point is compared with: numbers, and texts that are
// numbers, compare by number; anything else never matches.
std::optional<double> numberOfConfiguredValue(const std::optional<PlainValue>& value);

struct MidReportContentDefinition {
  std::string id;
  std::vector<Section> informationSections;
  std::vector<Section> additionalInformationSections;
  // A vector of pairs keeps the order of the mapping, but finding a key means a linear search and
  // the type does not forbid a repeated key.
  std::vector<std::pair<std::string, DisplayParameter>> parameterMapping;  // report field key -> parameter
  bool operator==(const MidReportContentDefinition&) const = default;
};

struct MidReportTemplate {
  TranslatedString name;
  std::string id;
  MidReportLanguage language = MidReportLanguage::en;
  // Plain text rather than a pointer or index, so the definitions can be copied or reordered
  // without touching the templates. Whoever follows it must handle an id that is not found.
  std::string contentDefinitionId;
  bool operator==(const MidReportTemplate&) const = default;
};

struct MidReportConfiguration {
  TranslatedString templateTitle;
  std::vector<MidReportContentDefinition> contentDefinitions;
  std::vector<MidReportTemplate> templates;
  bool operator==(const MidReportConfiguration&) const = default;
};

// A data-layout version: the header byte and the 24-bit data version.
struct TrivexDhvDdv {
  // Both numbers are stored in 64 bits and the type enforces no range. A value wider than its
  // field makes profileName longer instead of being cut.
  int64_t dhv = 0;
  int64_t ddv = 0;
  // "PROFILE_DDV_04_3E0029"
  std::string profileName() const;
  bool operator==(const TrivexDhvDdv&) const = default;
};

struct TrivexWorkflowConfiguration {
  std::string id;
  std::optional<TranslatedString> subtitle;
  std::optional<TranslatedString> warning;
  // Absent and empty are different states, and both survive conversion and comparison. Test the
  // optional before looping over it.
  std::optional<std::vector<TrivexDhvDdv>> compatibleProfiles;
  int64_t steps = 0;
  std::vector<Section> configurationSections;
  std::vector<TextPairs> overrides;  // entry 1 for the first device, entry 2 for the second
  bool operator==(const TrivexWorkflowConfiguration&) const = default;
};

// Needed because the two types refer to each other: an application holds a vector of selections
// and a selection a vector of applications. std::vector may be declared with an incomplete element
// type as long as the type is complete before its members are used.
struct TrivexApplicationSelectionConfiguration;

// One entry of a selection. It can name a workflow, lead to further selections, or both or neither
// as far as the type goes, so readers should test each optional separately.
struct TrivexApplication {
  TranslatedString name;
  std::optional<std::string> workflowId;
  std::optional<std::vector<TrivexApplicationSelectionConfiguration>> nextSelection;
  // Only declared here, since the selection type is still incomplete; the body is in the source
  // file, where both types are complete.
  bool operator==(const TrivexApplication& other) const;
};

struct TrivexApplicationSelectionConfiguration {
  TranslatedString sectionTitle;
  std::optional<TranslatedString> message;
  std::vector<TrivexApplication> applications;
  bool operator==(const TrivexApplicationSelectionConfiguration& other) const;
};

struct TrivexCommissioningConfiguration {
  std::vector<TrivexWorkflowConfiguration> workflows;
  // The top level of the tree. Deeper levels hang off the nextSelection of the applications, so a
  // search for a workflow id has to descend recursively.
  std::vector<TrivexApplicationSelectionConfiguration> applicationSelection;
  bool operator==(const TrivexCommissioningConfiguration&) const = default;
};

// The integer an override value text stands for: decimal digits with an optional sign, blanks
// around allowed. None for anything else, so that no guessed number reaches a device.
std::optional<int64_t> overrideInteger(const std::string& text);

// The adapter initialises this struct by position, and the two limits share one type, so swapping
// them here would exchange minimum and maximum silently.
struct ProductionFileMapping {
  DisplayParameter parameter;
  std::optional<std::string> minValue;
  std::optional<std::string> maxValue;
  // Pairs of raw text and label in the DTO's order. An absent map differs from an empty one, and
  // the type does not rule out the same text twice.
  std::optional<std::vector<std::pair<std::string, TranslatedString>>> valueMap;
  bool operator==(const ProductionFileMapping&) const = default;
};

struct PreCommissioningConfiguration {
  std::vector<std::pair<std::string, ProductionFileMapping>> productionFileMappings;  // by column name
  // Copied unchanged from the DTO; the names inside are not checked against the column names
  // above.
  std::optional<std::vector<std::vector<std::string>>> productionFileGroups;
  std::vector<Section> sectionsLeft;
  std::vector<Section> sectionsRight;
  // An optional text and not a bool, in spite of its name, so testing it in a condition only tells
  // whether it is present.
  std::optional<std::string> shouldWriteRs485CommunicationParameters;
  bool operator==(const PreCommissioningConfiguration&) const = default;
};

// The adapter assigns these fields by name, so their order is free. The parameters all share one
// type, however, so a mix-up between two of them would still compile.
struct ActiveVavCalibrationConfiguration {
  DisplayParameter deltaPressureAtVolumeNominalParameter;
  DisplayParameter volumeNominalParameter;
  DisplayParameter minimalAirVolumeParameter;
  DisplayParameter volumeReferenceParameter;
  DisplayParameter measurementsNumberParameter;
  DisplayParameter measurementsFrequencyParameter;
  DisplayParameter actualFlowParameter;
  DisplayParameter actualPressureParameter;
  DisplayParameter stopMotorParameter;
  int64_t stopMotorParameterValue = 0;
  // False stands both for a flag set to false and for one the DTO left out.
  bool calibrationWithCharacteristics = false;
  std::vector<Section> sections;
  bool operator==(const ActiveVavCalibrationConfiguration&) const = default;
};

// Names resolve through the profile's parameters and strings; an unknown one throws
// InvalidProfileException and the profile does not load.
namespace WorkflowConfigurationAdapters {
// Like the other adapters, this reads the DTO through a const reference and returns its result by
// value. If a lookup throws, the caller receives no partly filled configuration.
ConfigurableWorkflowConfiguration toConfigurableWorkflowConfiguration(const ConfigurableWorkflowConfigurationDto& dto,
                                                                      const DisplayParameterRepository& parameters,
                                                                      const TranslatedStringAdapter& strings);
ScreenConfiguration toScreenConfiguration(const ScreenConfigurationDto& dto, const DisplayParameterRepository& parameters,
                                          const TranslatedStringAdapter& strings);
MidActivationConfiguration toMidActivationConfiguration(const MidActivationConfigurationDto& dto,
                                                        const DisplayParameterRepository& parameters,
                                                        const TranslatedStringAdapter& strings);
MidReportConfiguration toMidReportConfiguration(const MidReportConfigurationDto& dto,
                                                const DisplayParameterRepository& parameters,
                                                const TranslatedStringAdapter& strings);
// Converts the workflows first and then the whole selection tree. Workflow ids named in the tree
// are copied without checking that such a workflow exists.
TrivexCommissioningConfiguration toTrivexCommissioningConfiguration(const TrivexCommissioningConfigurationDto& dto,
                                                                    const DisplayParameterRepository& parameters,
                                                                    const TranslatedStringAdapter& strings);
PreCommissioningConfiguration toPreCommissioningConfiguration(const PreCommissioningConfigurationDto& dto,
                                                              const DisplayParameterRepository& parameters,
                                                              const TranslatedStringAdapter& strings);
ActiveVavCalibrationConfiguration toActiveVavCalibrationConfiguration(const ActiveVavCalibrationConfigurationDto& dto,
                                                                      const DisplayParameterRepository& parameters,
                                                                      const TranslatedStringAdapter& strings);
}  // namespace WorkflowConfigurationAdapters

}  // namespace halvex
