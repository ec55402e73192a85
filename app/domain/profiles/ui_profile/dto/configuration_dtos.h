#pragma once
#include <optional>

#include "domain/profiles/ui_profile/dto/workflow_configuration_dtos.h"
#include "domain/profiles/ui_profile/plain_document.h"

namespace halvex {

// The transfer records of the workflow configurations of a document.
struct ConfigurationDtos {
  std::optional<DisableNfcConfigurationDto> disableNfcConfiguration;
  std::optional<SimpleCommissioningConfigurationDto> simpleCommissioningConfiguration;
  std::optional<TrendConfigurationDto> trendConfiguration;
  std::optional<PoeActivationWorkflowDto> poeActivationWorkflow;
  std::optional<ResetAndRestartConfigurationDto> resetAndRestartConfiguration;

  static ConfigurationDtos fromJson(const PlainValue& map);
  bool operator==(const ConfigurationDtos&) const = default;
};

}  // namespace halvex
