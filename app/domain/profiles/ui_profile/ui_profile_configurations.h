#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/ui_profile/workflow_configurations.h"

namespace halvex {

struct Section;

// The workflow configurations a UI profile may carry; each is filled in by its own reader.
struct UiProfileConfigurations {
  std::optional<TrendConfiguration> trendConfiguration;
  std::optional<DisableNfcConfiguration> disableNfcConfiguration;
  std::optional<CopyPasteConfiguration> copyPasteConfiguration;
  std::optional<PoeActivationWorkflow> poeActivationWorkflow;
  std::optional<ResetConfiguration> resetConfiguration;
  std::optional<RestartDeviceConfiguration> restartDeviceConfiguration;
  bool operator==(const UiProfileConfigurations&) const = default;
};

// Appends the sections the workflow configurations show: those listed before the features panel's
// (configured workflows) or those after it.
void appendWorkflowSections(const UiProfileConfigurations& configurations, std::vector<Section>& sections,
                            bool beforeFeatures);

// The names of the configured workflows, empty when there are none.
std::vector<std::string> configuredWorkflowNames(const UiProfileConfigurations& configurations);

}  // namespace halvex
