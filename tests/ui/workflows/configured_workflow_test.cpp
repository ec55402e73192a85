/*
 * Drives the cubit of a configured workflow without any widget, on a device view opened through
 * the bus fixture. Edits go in through onPropertyChanged, and the state tells which changes are
 * collected, which of them are to be written and which step is current. A write runs through the
 * fixture's write flow, and its result goes first to the device view and then to the cubit, which
 * moves on to the success step. The recorded log events show how a workflow ended: completed, or
 * cancelled at a named step.
 */
#include <gtest/gtest.h>

#include "ui/workflows/configured/configured_workflow_cubit.h"
#include "ui/workflows/frame/workflow_write_flow.h"
#include "workflow_test_support.h"

namespace halvex::ui::workflows {
namespace {

// The actuator profile's "QuickCommissioning": two configuration steps (control mode, set point and
// airflow; then torque level), a write step and a success step.
class ConfiguredWorkflowOnBus : public ::testing::Test {
protected:
  void SetUp() override {
    access = bus.openDeviceView();
    // A fatal failure here keeps gtest from running the test body, so the tests use access and
    // cubit unchecked.
    ASSERT_TRUE(access);
    cubit = std::make_unique<ConfiguredWorkflowCubit>(access, "QuickCommissioning", bus.logSearch);
  }
  void TearDown() override {
    // TearDown also runs when SetUp has failed, and then there is no cubit.
    if (cubit) cubit->close();
  }
  // Looks through the steps from first to last, not just the current one, so a test can edit a
  // parameter without first going to its step. An unknown name throws, which gtest reports as a
  // failure of the test.
  DisplayParameter parameter(const std::string& name) const {
    for (const auto& step : cubit->state().stepsUiModel())
      for (const auto& section : step.sections)
        for (const auto& model : section.parameters)
          if (model.displayParameter.name == name) return model.displayParameter;
    throw std::runtime_error("no parameter " + name);
  }
  // Tests build their edits from this number, such as start + 17, and so don't depend on what the
  // device holds. The property must have a number as its value: std::get throws on another kind.
  double startingNumber(const std::string& name) const {
    return std::get<NumberPropertyValue>(*cubit->state().deviceConfiguration.getValue(bus.property(name))).value;
  }
  // Runs the write step through the device's write flow and reports back to the workflow.
  void write() {
    // The request takes changesToWrite and not the collected changes, so an edit that was turned
    // back never reaches the device.
    WriteFlowRequest request{access->device(), access->deviceConfiguration(), cubit->state().changesToWrite(), true,
                             cubit->workflowId(), nullptr, false};
    cubit->onWriting();
    const auto state = bus.runWriteFlow(request);
    const auto* success = std::get_if<WriteSuccess>(&state);
    // A fatal assertion leaves just this helper; the calling test goes on and fails at its own
    // checks of the step and the device values.
    ASSERT_TRUE(success) << (std::holds_alternative<WriteError>(state) ? std::get<WriteError>(state).exception.toString()
                                                                       : std::string("no success"));
    // The device view keeps this configuration among its successes; the cubit hears of the success
    // separately and then shows the success step.
    access->onWorkflowSuccess(success->configuration);
    cubit->onWritingSuccess();
  }

  // Declared first and so destroyed last: the device view and the cubit built on it go before it.
  test::BusWorkflowFixture bus;
  std::shared_ptr<FixedDeviceViewAccess> access;
  std::unique_ptr<ConfiguredWorkflowCubit> cubit;
};

TEST_F(ConfiguredWorkflowOnBus, StepsOfferContinueThenWriteOnlyOnceAValueReallyDiffers) {
  const auto& state = cubit->state();
  // Two configuration steps, the write step and the success step.
  ASSERT_EQ(state.stepsUiModel().size(), 4u);
  EXPECT_EQ(cubit->workflowId(), "CONFIGURED_WORKFLOW_QuickCommissioning");
  EXPECT_FALSE(state.isLastConfigurationStep());
  EXPECT_FALSE(state.hasUnsavedChanges());

  const double setPoint = startingNumber("SetPoint");
  cubit->onPropertyChanged(parameter("SetPoint"), setPoint + 17);
  EXPECT_TRUE(cubit->state().hasUnsavedChanges());
  // Changed back: nothing left to write, though the change is still collected.
  cubit->onPropertyChanged(parameter("SetPoint"), setPoint);
  EXPECT_FALSE(cubit->state().hasUnsavedChanges());
  // One entry after two edits: changes are kept by property, so the second took the place of the
  // first.
  EXPECT_EQ(cubit->state().deviceConfigurationChanges.size(), 1u);
  EXPECT_TRUE(cubit->state().changesToWrite().empty());

  cubit->onNextStep();
  EXPECT_TRUE(cubit->state().isLastConfigurationStep());
  EXPECT_TRUE(cubit->state().closeEnabled());
}

TEST_F(ConfiguredWorkflowOnBus, WritesOnlyRealChangesAndRecordsItsCompletionOnce) {
  const double setPoint = startingNumber("SetPoint");
  const double controlMode = startingNumber("ControlMode");
  cubit->onPropertyChanged(parameter("SetPoint"), setPoint + 250);
  // Differs from the start in either case: 0 becomes 1, and 2, for example, becomes 0.
  cubit->onPropertyChanged(parameter("ControlMode"), controlMode == 0 ? 1.0 : 0.0);  // an option's position
  cubit->onPropertyChanged(parameter("ControlMode"), controlMode);                    // and back
  // Two steps forward lead from the first configuration step, over the second, to the write step.
  cubit->onNextStep();
  cubit->onNextStep();
  ASSERT_EQ(cubit->state().currentStep()->type, ConfigurableWorkflowStepType::write);
  // The write step blocks closing even before the write has begun; a pause allows it again, as the
  // next test shows.
  EXPECT_FALSE(cubit->state().closeEnabled());
  const auto toWrite = cubit->state().changesToWrite();
  ASSERT_EQ(toWrite.size(), 1u);
  EXPECT_EQ(toWrite.keys().front().name, "SetPoint");

  write();
  EXPECT_EQ(cubit->state().currentStep()->type, ConfigurableWorkflowStepType::success);
  EXPECT_EQ(bus.deviceValue("SetPoint"), DevicePropertyValue(NumberPropertyValue{setPoint + 250}));
  EXPECT_EQ(bus.deviceValue("ControlMode"), DevicePropertyValue(NumberPropertyValue{controlMode}));
  ASSERT_EQ(access->successes().size(), 1u);
  EXPECT_EQ(*access->successes().front().getValue(bus.property("SetPoint")),
            DevicePropertyValue(NumberPropertyValue{setPoint + 250}));

  cubit->onClose();  // on the success screen: nothing more
  // The condition never holds, so events are processed for the full 10 ms. A second report that
  // arrives late would then be caught by the comparison below.
  test::processEventsUntil([] { return false; }, std::chrono::milliseconds(10));
  EXPECT_EQ(bus.logSearch->events, std::vector<std::string>{"CONFIGURED_WORKFLOW_QuickCommissioning_COMPLETED"});
  EXPECT_EQ(bus.logSearch->correlationIds.front(), access->successes().front().correlationId());
}

TEST_F(ConfiguredWorkflowOnBus, BackFromAPausedWriteKeepsTheEditsForTheNextWrite) {
  cubit->onPropertyChanged(parameter("SetPoint"), startingNumber("SetPoint") + 1);
  cubit->onNextStep();
  cubit->onNextStep();
  cubit->onWriting();
  cubit->onWritePaused();
  EXPECT_TRUE(cubit->state().writingPaused);
  EXPECT_FALSE(cubit->state().writing);
  EXPECT_TRUE(cubit->state().closeEnabled());
  cubit->onBack();
  // Steps count from 0: back from the write step at 2 leads to the second configuration step at 1.
  EXPECT_EQ(cubit->state().currentStepPointer, 1);
  EXPECT_TRUE(cubit->state().hasUnsavedChanges());
  EXPECT_EQ(cubit->state().changesToWrite().size(), 1u);
  // Going back from the write step stays inside the workflow, so no cancellation is reported.
  EXPECT_TRUE(bus.logSearch->events.empty());
}

// Back on the first step leaves the workflow and is reported just like a close. Two steps forward
// reach the write step, so the third case ends in WRITE.
TEST_F(ConfiguredWorkflowOnBus, LeavingBeforeTheEndReportsTheStepWhereTheUserWas) {
  struct Case {
    int forward;
    bool useBack;
    const char* event;
  };
  const Case cases[] = {
      {0, true, "CONFIGURED_WORKFLOW_QuickCommissioning_CANCELLED:CONFIGURATION"},
      {0, false, "CONFIGURED_WORKFLOW_QuickCommissioning_CANCELLED:CONFIGURATION"},
      {2, false, "CONFIGURED_WORKFLOW_QuickCommissioning_CANCELLED:WRITE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    bus.logSearch->events.clear();
    // The cases need a workflow at its first step, so they don't share the fixture's cubit.
    auto workflow = std::make_unique<ConfiguredWorkflowCubit>(access, "QuickCommissioning", bus.logSearch);
    for (int i = 0; i < c.forward; ++i) workflow->onNextStep();
    c.useBack ? workflow->onBack() : workflow->onClose();
    EXPECT_EQ(bus.logSearch->events, std::vector<std::string>{c.event});
    workflow->close();
  }
}

TEST_F(ConfiguredWorkflowOnBus, SwitchingCloudServicesOffDropsEveryOtherEdit) {
  // The actuator has no cloud switch: give the device view one.
  DeviceProperty cloud = bus.property("SetPoint");
  // With its own name the copy is a property beside SetPoint, whose value stays in the map.
  cloud.name = "EnableCloudServices";
  auto values = access->deviceConfiguration().propertyToValue();
  values.set(cloud, NumberPropertyValue{1});
  auto withCloud = std::make_shared<FixedDeviceViewAccess>(access->device(),
                                                           access->deviceConfiguration().copyWithNewPropertyToValue(values),
                                                           bus.services);
  ConfiguredWorkflowCubit workflow(withCloud, "QuickCommissioning", bus.logSearch);
  DisplayParameter cloudSwitch;
  cloudSwitch.name = "CloudSwitch";
  cloudSwitch.inputDeviceProperties = {cloud};
  cloudSwitch.outputDeviceProperties = {cloud};
  const double setPoint = startingNumber("SetPoint");
  workflow.onPropertyChanged(parameter("SetPoint"), setPoint + 5);
  workflow.onPropertyChanged(cloudSwitch, 0.0);
  // The set point's edit (start + 5) is gone; what remains is the change of the switch itself.
  ASSERT_EQ(workflow.state().deviceConfigurationChanges.size(), 1u);
  EXPECT_EQ(workflow.state().deviceConfigurationChanges.keys().front().name, "EnableCloudServices");
  EXPECT_EQ(*workflow.state().shownConfiguration().getValue(bus.property("SetPoint")),
            DevicePropertyValue(NumberPropertyValue{setPoint}));
  // Switching on again doesn't bring the dropped edit back: the single change is still the switch,
  // and the set point shows its starting value.
  workflow.onPropertyChanged(cloudSwitch, 1.0);
  EXPECT_EQ(workflow.state().deviceConfigurationChanges.size(), 1u);
  EXPECT_EQ(*workflow.state().shownConfiguration().getValue(bus.property("SetPoint")),
            DevicePropertyValue(NumberPropertyValue{setPoint}));
  workflow.close();
}

}  // namespace
}  // namespace halvex::ui::workflows
