#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/ui_profile/guided_workflow_configurations.h"
#include "domain/profiles/ui_profile/workflow_configurations.h"

namespace halvex {

// The workflow configurations a UI profile may carry; each is filled in by its own reader. An
// absent list (configured workflows, show screens) stays distinct from an empty one.
struct UiProfileConfigurations {
  std::optional<std::vector<ConfigurableWorkflowConfiguration>> configuredWorkflows;
  std::optional<std::vector<ScreenConfiguration>> showScreenConfigurations;
  std::optional<MidActivationConfiguration> midActivationConfiguration;
  std::optional<TrendConfiguration> trendConfiguration;
  std::optional<MidReportConfiguration> midReportConfiguration;
  std::optional<DisableNfcConfiguration> disableNfcConfiguration;
  std::optional<CopyPasteConfiguration> copyPasteConfiguration;
  std::optional<PoeActivationWorkflow> poeActivationWorkflow;
  std::optional<ResetConfiguration> resetConfiguration;
  std::optional<RestartDeviceConfiguration> restartDeviceConfiguration;
  std::optional<TrivexCommissioningConfiguration> trivexCommissioningConfiguration;
  std::optional<PreCommissioningConfiguration> preCommissioningConfiguration;
  std::optional<ActiveVavCalibrationConfiguration> activeVavCalibrationConfiguration;
  bool operator==(const UiProfileConfigurations&) const = default;
};

// Appends the sections the workflow configurations show: those listed before the features panel's
// (configured workflows) or those after it.
void appendWorkflowSections(const UiProfileConfigurations& configurations, std::vector<Section>& sections,
                            bool beforeFeatures);

// The names of the configured workflows, empty when there are none.
std::vector<std::string> configuredWorkflowNames(const UiProfileConfigurations& configurations);

}  // namespace halvex
