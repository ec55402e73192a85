/*
 * Gathers the optional workflow configurations of one UI profile in a single value that can be
 * read from a document map, written back and compared. Each field stands for one entry of the
 * document and is unset when the document has none.
 */
#pragma once
#include <optional>
#include <vector>

#include "domain/profiles/ui_profile/dto/guided_workflow_dtos.h"
#include "domain/profiles/ui_profile/dto/workflow_configuration_dtos.h"
#include "domain/profiles/ui_profile/plain_document.h"

namespace halvex {

// The transfer records of the workflow configurations of a document.
struct ConfigurationDtos {
  std::optional<CalibrationConfigurationDto> calibrationConfiguration;
  std::optional<MidActivationConfigurationDto> midActivationConfiguration;
  std::optional<MidReportConfigurationDto> midReportConfiguration;
  std::optional<TrendConfigurationDto> trendConfiguration;
  std::optional<ResetAndRestartConfigurationDto> resetAndRestartConfiguration;
  // The optional around the vector tells a missing list from an empty one, and the defaulted
  // comparison below treats the two as different.
  std::optional<std::vector<ConfigurableWorkflowConfigurationDto>> configuredWorkflows;
  std::optional<std::vector<ScreenConfigurationDto>> showScreenConfigurations;
  std::optional<DisableNfcConfigurationDto> disableNfcConfiguration;
  std::optional<SimpleCommissioningConfigurationDto> simpleCommissioningConfiguration;
  std::optional<PoeActivationWorkflowDto> poeActivationWorkflow;
  std::optional<TrivexCommissioningConfigurationDto> trivexCommissioningConfiguration;
  std::optional<PreCommissioningConfigurationDto> preCommissioningConfiguration;
  std::optional<ActiveVavCalibrationConfigurationDto> activeVavCalibrationConfiguration;

  // Throws when a contained record cannot be read.
  static ConfigurationDtos fromJson(const PlainValue& map);

  PlainValue toJson() const;
  bool operator==(const ConfigurationDtos&) const = default;
};

}  // namespace halvex
