/*
 * Turns parts of a UI profile into the models that screens show: the live trend, the copy and
 * paste settings and the PoE activation steps. The trend and PoE mappers look each parameter up in
 * a list of display models, which the caller must have built beforehand. Both answer nullopt when
 * a parameter they cannot do without has no usable model, while lesser gaps, such as an axis
 * limit, just stay empty. The copy and paste mapper only copies fields.
 */
#include "application/profiles/dynamic_ui_engine/workflow_configuration_mappers.h"

#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"

namespace halvex {
namespace {

using DisplayPropertyUiModelHelper::firstOrNullByDisplayParameter;

// An axis limit that is not configured, has no model or is not shown as a number ends the same
// way, as nullopt, so the trend simply has no limit there.
std::optional<DisplayParameterUiModel> numberModel(const std::vector<DisplayParameterUiModel>& models,
                                                   const std::optional<DisplayParameter>& parameter) {
  if (!parameter) return std::nullopt;
  const auto* found = firstOrNullByDisplayParameter(models, &*parameter);
  if (!found || found->kind != WidgetType::number) return std::nullopt;
  return *found;
}

}  // namespace

TrendConfigurationDatapointUiModel LiveTrendWorkflowUiModelMapper::mapTrendDatapointToUiModel(
    const TrendConfigurationDatapoint& datapoint, const std::vector<DisplayParameterUiModel>& models,
    const DeviceConfigurationPresentation& presentation, bool) {
  TrendConfigurationDatapointUiModel model;
  // Without a match the model keeps its default parameter; the datapoint is still returned.
  if (const auto* found = firstOrNullByDisplayParameter(models, &datapoint.parameter, true, true)) model.parameter = *found;
  model.axisMinValue = numberModel(models, datapoint.axisMinValue);
  model.axisMaxValue = numberModel(models, datapoint.axisMaxValue);
  model.isVisible = MapperHelper::isVisible(datapoint.isVisible, presentation);
  return model;
}

std::optional<LiveTrendWorkflowUiModel> LiveTrendWorkflowUiModelMapper::mapToLiveTrendWorkflowUiModel(
    const UiProfile& profile, const std::vector<DisplayParameterUiModel>& models,
    const DeviceConfigurationPresentation& presentation) {
  const auto& trend = profile.configurations().trendConfiguration;
  if (!presentation.isPowered() || !trend) return std::nullopt;
  LiveTrendWorkflowUiModel model;
  for (const auto& group : trend->predefinedDatapointGroups) {
    // The visibility check can itself fail; a failed check hides the group just as a false one
    // does.
    const auto visible = presentation.isVisible(group.isVisible);
    if (!visible.isSuccess() || visible.value() != true) continue;
    PredefinedDatapointGroupUiModel groupModel{group.title, {}};
    // Hidden datapoints are left out here, but a group that loses all of them is still added with
    // its title.
    for (const auto& datapoint : group.datapoints)
      if (MapperHelper::isVisible(datapoint.isVisible, presentation))
        groupModel.datapoints.push_back(mapTrendDatapointToUiModel(datapoint, models, presentation, false));
    model.predefinedDatapointGroups.push_back(std::move(groupModel));
  }
  // Unlike the groups, the history list keeps hidden datapoints and marks them through isVisible.
  for (const auto& datapoint : trend->allHistoryDatapointIds)
    model.allHistoryDatapoints.push_back(mapTrendDatapointToUiModel(datapoint, models, presentation, true));
  model.interval = trend->liveTrendConfiguration.intervalSeconds;
  if (const auto& control = trend->liveTrendConfiguration.controlConfiguration) {
    std::optional<DisplayParameter> parameter = control->parameter;
    // A parameter given directly wins. Otherwise getParameterId yields a name for this device, and
    // the first profile parameter with that name is taken.
    if (!parameter && control->getParameterId) {
      const std::string id = MapperHelper::getParameterId(*control->getParameterId, presentation);
      for (const auto& p : profile.parameters())
        if (p.name == id) {
          parameter = p;
          break;
        }
    }
    const auto* found = parameter ? firstOrNullByDisplayParameter(models, &*parameter) : nullptr;
    // A configured control that has no options list model discards the whole trend, not only the
    // control. A trend that configures no control skips this check.
    if (!found || found->kind != WidgetType::optionsList) return std::nullopt;
    model.controlConfiguration = ControlConfigurationUiModel{control->parameterInitialValue, *found};
  }
  return model;
}

CopyPasteConfigurationUiModel CopyPasteConfigurationUiModelMapper::mapToUiModel(const CopyPasteConfiguration& configuration) {
  return {configuration.displayParameterGroups, configuration.excludedDisplayParameters,
          configuration.devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget};
}

std::optional<PoeActivationWorkflowUiModel> PoeActivationUiModelMapper::mapToUiModel(
    const PoeActivationWorkflow& workflow, const std::vector<DisplayParameterUiModel>& models) {
  static const char* const pictures[] = {"PoE_Activation_Message_WG", "PoE_Activation_Message_KDR"};
  std::string picture = pictures[0];
  // The profile's image text is searched for inside the known names, so "KDR" picks the second
  // picture. Text found in neither name leaves the first picture as the default.
  for (const char* name : pictures)
    if (std::string(name).find(workflow.instructionsImage) != std::string::npos) {
      picture = name;
      break;
    }
  const auto* parameter = firstOrNullByDisplayParameter(models, &workflow.parameter, false, true);
  if (!parameter) return std::nullopt;
  return PoeActivationWorkflowUiModel{"assets/images/" + picture + ".png", workflow.changeWarningMessage, *parameter,
                                      {workflow.enable.instructions, workflow.enable.parameterValue},
                                      {workflow.disable.instructions, workflow.disable.parameterValue}};
}

}  // namespace halvex
