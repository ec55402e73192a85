#include "domain/profiles/ui_profile/configuration_adapters.h"

namespace halvex::ConfigurationAdapters {

UiProfileConfigurations toConfigurations(const ConfigurationDtos& dtos, const DisplayParameterRepository& parameters,
                                         const TranslatedStringAdapter& strings) {
  namespace A = WorkflowConfigurationAdapters;
  UiProfileConfigurations c;
  if (dtos.disableNfcConfiguration)
    c.disableNfcConfiguration = A::toDisableNfcConfiguration(*dtos.disableNfcConfiguration, parameters, strings);
  if (dtos.simpleCommissioningConfiguration)
    c.copyPasteConfiguration = A::toCopyPasteConfiguration(*dtos.simpleCommissioningConfiguration, parameters);
  if (dtos.trendConfiguration) c.trendConfiguration = A::toTrendConfiguration(*dtos.trendConfiguration, parameters, strings);
  if (dtos.poeActivationWorkflow)
    c.poeActivationWorkflow = A::toPoeActivationWorkflow(*dtos.poeActivationWorkflow, parameters, strings);
  if (dtos.resetAndRestartConfiguration) {
    c.resetConfiguration = A::toResetConfiguration(*dtos.resetAndRestartConfiguration, parameters);
    c.restartDeviceConfiguration = A::toRestartDeviceConfiguration(*dtos.resetAndRestartConfiguration, parameters);
  }
  return c;
}

}  // namespace halvex::ConfigurationAdapters
