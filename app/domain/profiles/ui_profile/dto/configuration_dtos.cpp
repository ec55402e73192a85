/*
 * Turns the workflow configuration entries of a UI profile document into typed records and back
 * into a document map. Reading looks up each key through one of two helpers, one for a single map
 * and one for a list of maps, and hands what it finds to the fromJson of the record type. Writing
 * assigns the same keys again, so a configuration has to be named in both directions to survive a
 * read and a write.
 */
#include "domain/profiles/ui_profile/dto/configuration_dtos.h"

namespace halvex {
namespace {

// T needs a static fromJson that takes a PlainValue. An exception from it passes through
// unchanged, so a broken record fails the whole read instead of counting as absent.
template <typename T>
std::optional<T> recordAt(const PlainValue& map, const char* key) {
  if (const auto* m = plain::optionalMap(map, key, "UI profile")) return T::fromJson(*m);
  return std::nullopt;
}

// Keeps a missing list apart from an empty one: without "configuredWorkflows" the field stays
// unset, while [] gives a vector of size zero. Records keep the order of the list, repeats
// included.
template <typename T>
std::optional<std::vector<T>> recordsAt(const PlainValue& map, const char* key) {
  const auto* list = plain::optionalList(map, key, "UI profile");
  if (!list) return std::nullopt;
  std::vector<T> records;
  for (const auto& item : *list) records.push_back(T::fromJson(plain::requireMap(item, key)));
  return records;
}

}  // namespace

// The records are collected in a local, so a throw at one entry leaves the caller without a
// half-filled result.
ConfigurationDtos ConfigurationDtos::fromJson(const PlainValue& map) {
  ConfigurationDtos dtos;
  dtos.calibrationConfiguration = recordAt<CalibrationConfigurationDto>(map, "calibrationConfiguration");
  dtos.midActivationConfiguration = recordAt<MidActivationConfigurationDto>(map, "midActivationConfiguration");
  dtos.midReportConfiguration = recordAt<MidReportConfigurationDto>(map, "midReportConfiguration");
  dtos.trendConfiguration = recordAt<TrendConfigurationDto>(map, "trendConfiguration");
  dtos.resetAndRestartConfiguration = recordAt<ResetAndRestartConfigurationDto>(map, "resetAndRestartConfiguration");
  dtos.configuredWorkflows = recordsAt<ConfigurableWorkflowConfigurationDto>(map, "configuredWorkflows");
  dtos.showScreenConfigurations = recordsAt<ScreenConfigurationDto>(map, "showScreenConfigurations");
  dtos.disableNfcConfiguration = recordAt<DisableNfcConfigurationDto>(map, "disableNfcConfiguration");
  dtos.simpleCommissioningConfiguration = recordAt<SimpleCommissioningConfigurationDto>(map, "simpleCommissioningConfiguration");
  dtos.poeActivationWorkflow = recordAt<PoeActivationWorkflowDto>(map, "poeActivationWorkflow");
  dtos.trivexCommissioningConfiguration =
      recordAt<TrivexCommissioningConfigurationDto>(map, "trivexCommissioningConfiguration");
  dtos.preCommissioningConfiguration = recordAt<PreCommissioningConfigurationDto>(map, "preCommissioningConfiguration");
  dtos.activeVavCalibrationConfiguration =
      recordAt<ActiveVavCalibrationConfigurationDto>(map, "activeVavCalibrationConfiguration");
  return dtos;
}

// Assigns every key, also for a field that is unset; plain::record and plain::records decide what
// then stands in the map.
PlainValue ConfigurationDtos::toJson() const {
  PlainValue map = PlainValue::object();
  map["calibrationConfiguration"] = plain::record(calibrationConfiguration);
  map["midActivationConfiguration"] = plain::record(midActivationConfiguration);
  map["midReportConfiguration"] = plain::record(midReportConfiguration);
  map["trendConfiguration"] = plain::record(trendConfiguration);
  map["resetAndRestartConfiguration"] = plain::record(resetAndRestartConfiguration);
  map["configuredWorkflows"] = plain::records(configuredWorkflows);
  map["showScreenConfigurations"] = plain::records(showScreenConfigurations);
  map["disableNfcConfiguration"] = plain::record(disableNfcConfiguration);
  map["simpleCommissioningConfiguration"] = plain::record(simpleCommissioningConfiguration);
  map["poeActivationWorkflow"] = plain::record(poeActivationWorkflow);
  map["trivexCommissioningConfiguration"] = plain::record(trivexCommissioningConfiguration);
  map["preCommissioningConfiguration"] = plain::record(preCommissioningConfiguration);
  map["activeVavCalibrationConfiguration"] = plain::record(activeVavCalibrationConfiguration);
  return map;
}

}  // namespace halvex
