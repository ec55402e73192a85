#pragma once
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "domain/profiles/ui_profile/dto/guided_workflow_dtos.h"
#include "domain/profiles/ui_profile/guided_workflow_configurations.h"
#include "domain/profiles/validation/compatible_profiles.h"
#include "domain/profiles/validation/javascript_validator.h"

namespace halvex {

class UiProfileValidator;

// Record checks, each line with its validator's prefix.
namespace WorkflowConfigurationDtoValidators {
std::vector<std::string> configuredWorkflows(const std::vector<ConfigurableWorkflowConfigurationDto>& workflows);
// Throws when the script check itself cannot run.
std::vector<std::string> midActivation(const MidActivationConfigurationDto& dto, JavaScriptValidator& javaScriptValidator);
std::vector<std::string> midReport(const MidReportConfigurationDto& dto);
std::vector<std::string> trivexCommissioning(const TrivexCommissioningConfigurationDto& dto);
}  // namespace WorkflowConfigurationDtoValidators

// Profile checks that add their lines through the profile validator.
namespace WorkflowConfigurationValidators {
void showScreens(UiProfileValidator& validator, const std::vector<ScreenConfiguration>& screens);
void midActivation(UiProfileValidator& validator, const MidActivationConfiguration& configuration);
void midReport(UiProfileValidator& validator, const MidReportConfiguration& configuration);
// Loads each compatible profile in turn; the lines keep the order of workflows, entries and parameters.
QCoro::Task<void> trivexCompatibility(UiProfileValidator& validator, const TrivexCommissioningConfiguration& configuration,
                                      CompatibleProfiles& compatibleProfiles);
}  // namespace WorkflowConfigurationValidators

// The checks of a pre-commissioning configuration; complete lines.
class PreCommissioningConfigurationValidator {
public:
  PreCommissioningConfigurationValidator(const PreCommissioningConfiguration& configuration,
                                         JavaScriptValidator& javaScriptValidator)
      : configuration_(configuration), javaScriptValidator_(javaScriptValidator) {}
  std::vector<std::string> validate();

private:
  void validateProductionFileMappings();
  void validateProductionFileGroups();
  void validateLeftAndRightSections();
  void add(const std::string& text);
  bool isValidRule(const std::string& rule);

  const PreCommissioningConfiguration& configuration_;
  JavaScriptValidator& javaScriptValidator_;
  std::vector<std::string> violations_;
};

}  // namespace halvex
