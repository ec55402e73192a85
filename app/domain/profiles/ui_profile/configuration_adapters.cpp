/*
 * Builds the workflow configurations of a UI profile from their parsed form. Each optional part is
 * converted only if present, by the matching function of WorkflowConfigurationAdapters; otherwise
 * the target field keeps its initial state. The repository and the string adapter are only passed
 * through, so that the converters can use them. An exception from any converter leaves this
 * function without a result, so a caller never gets a half-filled set.
 */
#include "domain/profiles/ui_profile/configuration_adapters.h"

namespace halvex::ConfigurationAdapters {

UiProfileConfigurations toConfigurations(const ConfigurationDtos& dtos, const DisplayParameterRepository& parameters,
                                         const TranslatedStringAdapter& strings) {
  namespace A = WorkflowConfigurationAdapters;
  UiProfileConfigurations c;
  if (dtos.configuredWorkflows) {
    // Creates the list before the loop, so a list that is present but empty stays present and
    // differs from an absent one.
    c.configuredWorkflows.emplace();
    for (const auto& workflow : *dtos.configuredWorkflows)
      c.configuredWorkflows->push_back(A::toConfigurableWorkflowConfiguration(workflow, parameters, strings));
  }
  if (dtos.showScreenConfigurations) {
    c.showScreenConfigurations.emplace();
    for (const auto& screen : *dtos.showScreenConfigurations)
      c.showScreenConfigurations->push_back(A::toScreenConfiguration(screen, parameters, strings));
  }
  if (dtos.midActivationConfiguration)
    c.midActivationConfiguration = A::toMidActivationConfiguration(*dtos.midActivationConfiguration, parameters, strings);
  if (dtos.midReportConfiguration)
    c.midReportConfiguration = A::toMidReportConfiguration(*dtos.midReportConfiguration, parameters, strings);
  if (dtos.disableNfcConfiguration)
    c.disableNfcConfiguration = A::toDisableNfcConfiguration(*dtos.disableNfcConfiguration, parameters, strings);
  // The source and target names differ here: the simple commissioning part becomes the copy-paste
  // configuration.
  if (dtos.simpleCommissioningConfiguration)
    c.copyPasteConfiguration = A::toCopyPasteConfiguration(*dtos.simpleCommissioningConfiguration, parameters);
  if (dtos.trendConfiguration) c.trendConfiguration = A::toTrendConfiguration(*dtos.trendConfiguration, parameters, strings);
  if (dtos.poeActivationWorkflow)
    c.poeActivationWorkflow = A::toPoeActivationWorkflow(*dtos.poeActivationWorkflow, parameters, strings);
  // One source part feeds two configurations, so reset and restart are either both set or both
  // left alone.
  if (dtos.resetAndRestartConfiguration) {
    c.resetConfiguration = A::toResetConfiguration(*dtos.resetAndRestartConfiguration, parameters);
    c.restartDeviceConfiguration = A::toRestartDeviceConfiguration(*dtos.resetAndRestartConfiguration, parameters);
  }
  if (dtos.trivexCommissioningConfiguration)
    c.trivexCommissioningConfiguration =
        A::toTrivexCommissioningConfiguration(*dtos.trivexCommissioningConfiguration, parameters, strings);
  if (dtos.preCommissioningConfiguration)
    c.preCommissioningConfiguration = A::toPreCommissioningConfiguration(*dtos.preCommissioningConfiguration, parameters, strings);
  if (dtos.activeVavCalibrationConfiguration)
    c.activeVavCalibrationConfiguration =
        A::toActiveVavCalibrationConfiguration(*dtos.activeVavCalibrationConfiguration, parameters, strings);
  return c;
}

}  // namespace halvex::ConfigurationAdapters
