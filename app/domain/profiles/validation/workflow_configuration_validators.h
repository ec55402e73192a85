#pragma once
#include <string>
#include <vector>

#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/ui_profile/dto/ui_profile_dto.h"
#include "domain/profiles/ui_profile/workflow_configurations.h"

namespace halvex {

// Record checks of the workflow configurations, each line with its validator's prefix.
namespace WorkflowConfigurationDtoValidators {
std::vector<std::string> trend(const UiProfileDto& profile, const TrendConfigurationDto& trend);
std::vector<std::string> simpleCommissioning(const SimpleCommissioningConfigurationDto& dto);
std::vector<std::string> poeActivation(const PoeActivationWorkflowDto& dto);
std::vector<std::string> resetAndRestart(const ResetAndRestartConfigurationDto& dto);
std::vector<std::string> disableNfc(const DisableNfcConfigurationDto& dto);
}  // namespace WorkflowConfigurationDtoValidators

// Profile checks; the texts come without the profile validator's prefix unless said otherwise.
namespace WorkflowConfigurationValidators {
// Complete lines (this check adds no prefix of the profile validator).
std::vector<std::string> disableNfc(const DisableNfcConfiguration& configuration, const DeviceProfile& deviceProfile);
std::vector<std::string> copyPaste(const CopyPasteConfiguration& configuration, const std::vector<DisplayParameter>& parameters,
                                   const DeviceProfile& deviceProfile);
std::vector<std::string> poeActivation(const PoeActivationWorkflow& workflow, const DeviceProfile& deviceProfile);
std::vector<std::string> reset(const ResetConfiguration& configuration);
std::vector<std::string> restart(const RestartDeviceConfiguration& configuration);
}  // namespace WorkflowConfigurationValidators

}  // namespace halvex
