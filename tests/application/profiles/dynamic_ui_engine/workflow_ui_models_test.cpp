/*
 * Checks what the use case builds for the live trend, the PoE activation and the copy-paste
 * settings, and when the live trend is left out as a whole. The base profile already holds these
 * blocks, and a test may append an override control to its end. build() then gives the device
 * properties the value 1 and runs the use case with that text. Groups, datapoints and the control
 * follow different rules on what is dropped, so they are checked separately.
 */
#include <gtest/gtest.h>

#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "../../../domain/profiles/ui_profile/ui_profile_test_support.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

using test::busProperty;

// The text must end inside liveTrendConfiguration, because build() appends the control as one more
// child of it. A block added after the trend would capture that line instead.
const char* kBase = R"(
deviceDescription: Trend test
demoModeFamily: Air
demoModeDefault: false
strings:
  - {name: label_Off, en: "Off"}
  - {name: label_On, en: "On"}
  - {name: label_Group, en: Group}
  - {name: label_Poe, en: PoE}
parameters:
  - {name: Flow, minValue: 0}
  - {name: Max}
  - {name: Hidden, inputDeviceProperties: [Max], isVisible: return false;}
  - {name: Override, displayType: Enum, enumValues: {0: label_Off, 1: label_On}}
  - {name: Poe, displayType: Enum, enumValues: {0: label_Off, 1: label_On}}
deviceDataWidgetConfiguration: {kpiDatapoints: [], getDeviceImage: x, deviceDataSections: []}
poeActivationWorkflow:
  instructionsImage: KDR
  changeWarningMessage: label_Poe
  parameter: Poe
  enable: {title: label_On, instructions: label_On, parameterValue: 1}
  disable: {title: label_Off, instructions: label_Off, parameterValue: 0}
simpleCommissioningConfiguration:
  successMessageNameDeviceProperty: Flow
  successMessageSerialNumberDeviceProperty: Flow
  excludeDisplayParameters: [Max]
trendConfiguration:
  predefinedDatapointGroups:
    - {title: label_Group, datapoints: [{dataPointId: Flow, axisMaxValue: Max}, {dataPointId: Max, isVisible: return false;}]}
    - {title: label_Group, isVisible: return 1;, datapoints: [{dataPointId: Flow}]}
    - {title: label_Group, datapoints: [{dataPointId: Max, isVisible: return false;}]}
  allHistoryDatapointIds:
    - {dataPointId: Flow, axisMinValue: Hidden}
    - {dataPointId: Max, isVisible: return false;}
  liveTrendConfiguration:
    intervalSeconds: 3
)";

class WorkflowUiModelsTest : public ::testing::Test {
protected:
  // control is empty or one line indented by four spaces like intervalSeconds; another depth would
  // change its parent or break the YAML.
  ProfileUiModel build(const std::string& control, bool powered = true) {
    const auto device = test::deviceProfileOf(properties);
    const auto profile = test::uiProfileOf(std::string(kBase) + control, *device);
    PropertyToValueMap values;
    for (const auto& p : properties) values.set(p, NumberPropertyValue{1});
    auto metadata = std::make_shared<DeviceMetadata>("T", SerialNumber::unknown(), powered, DeviceProfileOrigin::assets);
    BuildProfileUiModelUseCase::Input input{executor, DeviceConfiguration(metadata, device, PhysicalChannel::r4, values),
                                            profile, powered, units::UnitSettings{}};
    return BuildProfileUiModelUseCase(input, rounder).execute();
  }
  std::vector<DeviceProperty> properties = {busProperty("Flow"), busProperty("Max"), busProperty("Override"),
                                            busProperty("Poe")};
  std::shared_ptr<IJavaScriptExecutor> executor =
      std::make_shared<JavaScriptExecutor>(JavaScriptLimits{}, std::make_shared<test::RecordingLogger>());
  std::shared_ptr<units::LocalizedNumberRounder> rounder = std::make_shared<units::LocalizedNumberRounder>(
      [] { return std::string("en-US"); }, std::make_shared<test::RecordingLogger>());
};

// A group's rule drops the whole group, while a datapoint's rule inside a group drops just that
// datapoint, so a group may end up empty. The history list drops none and marks the hidden ones
// instead.
TEST_F(WorkflowUiModelsTest, LiveTrendShowsVisibleGroupsAndEveryHistoryDatapoint) {
  const auto model = build("");
  ASSERT_TRUE(model.liveTrendWorkflowUiModel);
  const auto& trend = *model.liveTrendWorkflowUiModel;
  ASSERT_EQ(trend.predefinedDatapointGroups.size(), 2u);  // the group whose rule gives 1 is left out
  ASSERT_EQ(trend.predefinedDatapointGroups[0].datapoints.size(), 1u);
  EXPECT_EQ(trend.predefinedDatapointGroups[0].datapoints[0].parameter.displayParameter.name, "Flow");
  // Max is hidden only as a datapoint of this group. That rule sits on the datapoint entry, so the
  // parameter itself can still give the axis limit.
  EXPECT_EQ(trend.predefinedDatapointGroups[0].datapoints[0].axisMaxValue->displayParameter.name, "Max");
  EXPECT_TRUE(trend.predefinedDatapointGroups[1].datapoints.empty());  // kept, though all its datapoints are hidden
  ASSERT_EQ(trend.allHistoryDatapoints.size(), 2u);
  EXPECT_FALSE(trend.allHistoryDatapoints[0].axisMinValue);  // its parameter is hidden
  EXPECT_FALSE(trend.allHistoryDatapoints[1].isVisible);
  EXPECT_EQ(trend.interval, std::chrono::seconds(3));
  EXPECT_FALSE(trend.controlConfiguration);
  EXPECT_FALSE(build("", false).liveTrendWorkflowUiModel);  // not powered
}

TEST_F(WorkflowUiModelsTest, TheOverrideControlMustBeShowable) {
  struct Case {
    std::string control;
    std::optional<std::string> parameter;  // none: no live trend model at all
  };
  // With both sources present, the fixed parameterId wins over the rule, as the result Override
  // instead of Poe shows. A rule that returns 5 names no parameter, and an entry with neither
  // source names none either.
  const std::vector<Case> cases = {
      {"{parameterInitialValue: label_Off, parameterId: Override}", "Override"},
      {"{parameterInitialValue: label_Off, getParameterId: \"return 'Poe';\"}", "Poe"},
      {"{parameterInitialValue: label_Off, parameterId: Override, getParameterId: \"return 'Poe';\"}", "Override"},
      {"{parameterInitialValue: label_Off, getParameterId: return 5;}", std::nullopt},
      {"{parameterInitialValue: label_Off}", std::nullopt},
      {"{parameterInitialValue: label_Off, parameterId: Flow}", std::nullopt},  // not an options list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const auto model = build("    controlConfiguration: " + c.control + "\n");
    // An unusable control removes the live trend model as a whole, not just the control, unlike a
    // profile with no control at all.
    if (!c.parameter) {
      EXPECT_FALSE(model.liveTrendWorkflowUiModel);
      continue;
    }
    ASSERT_TRUE(model.liveTrendWorkflowUiModel);
    EXPECT_EQ(model.liveTrendWorkflowUiModel->controlConfiguration->parameter.displayParameter.name, *c.parameter);
    EXPECT_EQ(model.liveTrendWorkflowUiModel->controlConfiguration->parameterInitialValue.en, "Off");
  }
}

TEST_F(WorkflowUiModelsTest, PoeAndCopyPasteModelsComeFromTheProfile) {
  const auto model = build("");
  ASSERT_TRUE(model.poeActivationWorkflowUiModel);
  // The KDR from the profile is only the last part of the file name; the rest of the path is added
  // while the model is built.
  EXPECT_EQ(model.poeActivationWorkflowUiModel->instructionsImagePath, "assets/images/PoE_Activation_Message_KDR.png");
  EXPECT_EQ(model.poeActivationWorkflowUiModel->parameter.displayParameter.name, "Poe");
  EXPECT_EQ(model.poeActivationWorkflowUiModel->disable.parameterValue, 0);
  ASSERT_TRUE(model.copyPasteConfigurationUiModel);
  EXPECT_EQ(model.copyPasteConfigurationUiModel->excludedDisplayParameters.at(0).name, "Max");
  EXPECT_FALSE(model.copyPasteConfigurationUiModel->devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget);
}

}  // namespace
}  // namespace halvex
