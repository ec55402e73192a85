#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/profiles/dynamic_ui_engine/device_configuration_presentation.h"
#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/device_profile/property_to_value_map.h"
#include "domain/profiles/ui_models/ui_models.h"
#include "domain/profiles/ui_profile/guided_workflow_configurations.h"

namespace halvex {

// UI models of the workflows and screens a profile describes; rebuilt with every profile UI model.

struct ConfiguredWorkflowStepsUiModel {
  ConfigurableWorkflowStepType type = ConfigurableWorkflowStepType::configuration;
  std::vector<SectionUiModel> sections;
};
struct ConfiguredWorkflowUiModel {
  std::string name;
  bool isExpectingPoweredDevice = false;
  bool isExpectingCloudConnectivity = false;
  std::vector<ConfiguredWorkflowStepsUiModel> steps;
};

struct ShowScreenConfigurationUiModel {
  DisplayParameterUiModel identifier;
  std::optional<TranslatedString> subtitle;
  std::vector<SectionUiModel> sections;
};

struct MidActivationUiModel {
  DisplayParameterUiModel activateDevice;
  int64_t activateDeviceValue = 0;
  DisplayParameterUiModel commissioningTime;
  std::vector<SectionUiModel> configureSections;
  std::vector<SectionUiModel> reviewSections;
};

struct MidReportContentDefinitionUiModel {
  std::string id;
  std::vector<SectionUiModel> informationSections;
  std::vector<SectionUiModel> additionalInformationSections;
  std::vector<std::pair<std::string, DisplayParameterUiModel>> parameterMapping;
};
struct MidReportTemplateUiModel {
  TranslatedString name;
  std::string id;
  MidReportLanguage language = MidReportLanguage::en;
  std::string contentDefinitionId;
};
struct MidReportUiModel {
  std::vector<MidReportContentDefinitionUiModel> contentDefinitions;
  std::vector<MidReportTemplateUiModel> templates;
};

struct TrivexWorkflowConfigurationUiModel {
  std::string id;
  std::optional<TranslatedString> warning;
  std::optional<std::vector<TrivexDhvDdv>> compatibleProfiles;
  int64_t steps = 0;
  std::vector<SectionUiModel> configurationSections;
  std::vector<PropertyToValueMap> overrides;  // per device, in override order
};
struct TrivexApplicationSelectionConfigurationUiModel;
struct TrivexApplicationUiModel {
  TranslatedString name;
  std::optional<std::string> workflowId;
  std::optional<std::vector<TrivexApplicationSelectionConfigurationUiModel>> nextSelection;
};
struct TrivexApplicationSelectionConfigurationUiModel {
  TranslatedString sectionTitle;
  std::vector<TrivexApplicationUiModel> applications;
};
struct TrivexCommissioningUiModel {
  std::vector<TrivexWorkflowConfigurationUiModel> workflows;
  std::vector<TrivexApplicationSelectionConfigurationUiModel> applicationSelection;
};

struct PreCommissioningUiModel {
  std::vector<SectionUiModel> sectionsLeft;
  std::vector<SectionUiModel> sectionsRight;
};

struct ActiveVavCalibrationUiModel {
  DisplayParameterUiModel deltaPressureAtVolumeNominalParameter;
  DisplayParameterUiModel volumeNominalParameter;
  DisplayParameterUiModel volumeReferenceParameter;
  DisplayParameterUiModel minimalAirVolumeParameter;
  DisplayParameterUiModel measurementsNumberParameter;
  DisplayParameterUiModel measurementsFrequencyParameter;
  DisplayParameterUiModel actualFlowParameter;
  DisplayParameterUiModel actualPressureParameter;
  DisplayParameterUiModel stopMotorParameter;  // an options list
  int64_t stopMotorParameterValue = 0;
  bool calibrationWithCharacteristics = false;
  std::vector<SectionUiModel> sections;
};

namespace ConfiguredWorkflowUiModelMapper {
// Every step is kept; its hidden sections and those without a parameter model are not.
ConfiguredWorkflowUiModel mapToUiModel(const ConfigurableWorkflowConfiguration& workflow,
                                       const std::vector<DisplayParameterUiModel>& models,
                                       const DeviceConfigurationPresentation& presentation);
}

namespace ShowScreenConfigurationUiModelMapper {
// None when the identifier parameter has no visible model: the screen cannot be opened then.
std::optional<ShowScreenConfigurationUiModel> mapToUiModel(const ScreenConfiguration& screen,
                                                           const std::vector<DisplayParameterUiModel>& models,
                                                           const DeviceConfigurationPresentation& presentation);
}

namespace MidActivationUiModelMapper {
// None unless the four parameters have their models. The MID check's value is not compared: the
// lock indicator read at the end is what proves an activation.
std::optional<MidActivationUiModel> mapToUiModel(const MidActivationConfiguration& configuration,
                                                 const std::vector<DisplayParameterUiModel>& models,
                                                 const DeviceConfigurationPresentation& presentation);
}  // namespace MidActivationUiModelMapper

namespace MidReportConfigurationUiModelMapper {
MidReportUiModel mapToUiModel(const MidReportConfiguration& configuration, const std::vector<DisplayParameterUiModel>& models);
}

namespace TrivexCommissioningUiModelMapper {
// A workflow whose overrides name a data point the device lacks, or hold a value that is no
// integer, is left out: nothing is written for it.
TrivexCommissioningUiModel mapToUiModel(const TrivexCommissioningConfiguration& configuration,
                                        const std::vector<DisplayParameterUiModel>& models, const DeviceProfile& deviceProfile);
}

namespace ActiveVavCalibrationConfigurationUiModelMapper {
// None when a measurement parameter has no number model, the stop-motor parameter no options
// list, or the stop-motor position lies outside its options.
std::optional<ActiveVavCalibrationUiModel> mapToUiModel(const ActiveVavCalibrationConfiguration& configuration,
                                                        const DeviceConfigurationPresentation& presentation,
                                                        const std::vector<DisplayParameterUiModel>& models);
}

namespace PreCommissioningUiModelMapper {
PreCommissioningUiModel mapToUiModel(const PreCommissioningConfiguration& configuration,
                                     const std::vector<DisplayParameterUiModel>& models,
                                     const DeviceConfigurationPresentation& presentation);
}

}  // namespace halvex
