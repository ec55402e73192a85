#include "domain/profiles/ui_profile/dto/configuration_dtos.h"

namespace halvex {

ConfigurationDtos ConfigurationDtos::fromJson(const PlainValue& map) {
  const std::string where = "UI profile";
  // Keys whose records are not read into the profile yet must still be maps or lists of maps.
  for (const char* key : {"calibrationConfiguration", "midActivationConfiguration", "midReportConfiguration",
                          "trivexCommissioningConfiguration", "preCommissioningConfiguration",
                          "activeVavCalibrationConfiguration"})
    plain::optionalMap(map, key, where);
  for (const char* key : {"configuredWorkflows", "showScreenConfigurations"})
    if (const auto* list = plain::optionalList(map, key, where))
      for (const auto& item : *list) plain::requireMap(item, key);
  ConfigurationDtos dtos;
  if (const auto* m = plain::optionalMap(map, "trendConfiguration", where)) dtos.trendConfiguration = TrendConfigurationDto::fromJson(*m);
  if (const auto* m = plain::optionalMap(map, "resetAndRestartConfiguration", where))
    dtos.resetAndRestartConfiguration = ResetAndRestartConfigurationDto::fromJson(*m);
  if (const auto* m = plain::optionalMap(map, "disableNfcConfiguration", where))
    dtos.disableNfcConfiguration = DisableNfcConfigurationDto::fromJson(*m);
  if (const auto* m = plain::optionalMap(map, "simpleCommissioningConfiguration", where))
    dtos.simpleCommissioningConfiguration = SimpleCommissioningConfigurationDto::fromJson(*m);
  if (const auto* m = plain::optionalMap(map, "poeActivationWorkflow", where))
    dtos.poeActivationWorkflow = PoeActivationWorkflowDto::fromJson(*m);
  return dtos;
}

}  // namespace halvex
