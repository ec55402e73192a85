/*
 * Runs the copy and paste of a configuration from a source actuator to a target, both on simulated
 * gateways. The cubit goes from selecting parameters over editing them to the writing screen,
 * where it holds the write map; a target is then checked with isWriteAllowed. The tests do the
 * device write themselves and tell the cubit of its success, which leads to the completed screen.
 * The recorded workflow events show what was reported on a refusal, a completion or a
 * cancellation. The last tests put the same cubit under its view to check the question asked on
 * leaving.
 */
#include <gtest/gtest.h>

#include "shared/exceptions/thrown.h"
#include "support/recording_logger.h"
#include "device_communication/device/exceptions/workflow_device_exceptions.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/workflows/copy_paste/copy_paste_configuration_cubit.h"
#include "ui/workflows/copy_paste/copy_paste_configuration_view.h"
#include "ui/workflows/simulated_workflow_support.h"
#include "ui/workflows/view_questions_support.h"

namespace halvex::copy_paste {
namespace {

using test::runTask;

// Two different serial numbers, so a target isn't taken for the source; the test that pastes onto
// the source connects to kSource again.
const SerialNumber kSource(1, 22, 33, 4, 5678, 0, 90, 12);
const SerialNumber kTarget(1, 22, 33, 4, 5679, 0, 90, 13);

// Records a failure and returns an empty parameter, because a fatal assertion can't be used in a
// function that returns a value. The test goes on with that empty parameter.
DisplayParameter parameterNamed(const HalvexDevicePtr& device, const std::string& name) {
  for (const auto& parameter : device->uiProfile().parameters())
    if (parameter.name == name) return parameter;
  ADD_FAILURE() << "no parameter " << name;
  return {};
}

// The source actuator on one gateway; each target on a gateway of its own.
class CopyPasteOnSimulator : public ::testing::Test {
protected:
  void SetUp() override {
    source.install("PROFILE_DDV_01_000001", kSource, "ACT-Compact 24",
                   {{"SetPoint", NumberPropertyValue{4200}}, {"AirflowMax", NumberPropertyValue{980}}});
    sourceDevice = source.connect();
    ASSERT_TRUE(sourceDevice);
    // Read once here. The cubits get a copy of this reading whenever they ask for the
    // configuration, so 4200 and 980 stay the source's values throughout a test.
    configuration.emplace(source.readAll(sourceDevice));
    cubit = std::make_unique<CopyPasteConfigurationCubit>(dependencies());
  }
  // Can be called more than once: the view tests build a second cubit from it. Both cubits then
  // report to the same events recorder and count in the same scansResumed.
  CopyPasteDependencies dependencies() {
    return CopyPasteDependencies{sourceDevice,
                                 [this] { return *configuration; },
                                 test::profileUiModelsOf(sourceDevice),
                                 &test::setOutputs,
                                 {},
                                 events,
                                 std::make_shared<test::RecordingLogger>(),
                                 [this] { ++scansResumed; }};
  }

  // Choose the set point (its group brings the maximum airflow), change it, continue and write.
  void prepareTheWrite() {
    cubit->onSelectionChanged(parameterNamed(sourceDevice, "SetPoint"), true);
    EXPECT_TRUE(cubit->state().device.isSelected("AirflowMax"));
    // The value is given as text, as typed; the write map later holds it as the number 5100.
    cubit->onPropertyChanged(parameterNamed(sourceDevice, "SetPoint"), "5100");
    cubit->onContinue();
    ASSERT_EQ(cubit->state().screen, CopyPasteScreen::edit);
    // This brings up the writing screen and doesn't write to a target: no target is connected yet,
    // and the tests check and write it on their own.
    runTask(cubit->onWrite());
    ASSERT_EQ(cubit->state().screen, CopyPasteScreen::writing);
  }
  // Targets share one serial number and differ in profile and device type, the two things that
  // decide whether they are accepted. The set point starts at 1000, so a written 5100 can be told
  // from it. The result may be null, so callers assert it.
  HalvexDevicePtr target(const std::string& profile, const std::string& type) {
    targetGateway.install(profile, kTarget, type, {{"SetPoint", NumberPropertyValue{1000}}});
    return targetGateway.connect();
  }

  test::SimulatedGateway source;
  test::SimulatedGateway targetGateway;
  HalvexDevicePtr sourceDevice;
  std::optional<DeviceConfiguration> configuration;
  std::shared_ptr<test::RecordingWorkflowEvents> events = std::make_shared<test::RecordingWorkflowEvents>();
  std::unique_ptr<CopyPasteConfigurationCubit> cubit;
  int scansResumed = 0;
};

TEST_F(CopyPasteOnSimulator, TheWriteMapHoldsTheSelectedParametersWithTheEditedValues) {
  prepareTheWrite();
  const auto& writeMap = cubit->state().writeMap;
  const auto profile = sourceDevice->deviceProfile();
  EXPECT_EQ(writeMap.get(*profile->getDevicePropertyByName("SetPoint")), DevicePropertyValue(NumberPropertyValue{5100}));
  // Never edited: it came along with the set point's group and carries the value read from the
  // source.
  EXPECT_EQ(writeMap.get(*profile->getDevicePropertyByName("AirflowMax")), DevicePropertyValue(NumberPropertyValue{980}));
  EXPECT_EQ(writeMap.size(), 2u);
}

TEST_F(CopyPasteOnSimulator, ATargetOfAnotherDeviceTypeIsRefusedBeforeAnythingIsWritten) {
  prepareTheWrite();
  const auto meter = target("PROFILE_DDV_03_000210", "VLV-MID 15");
  ASSERT_TRUE(meter);
  const auto allowed = runTask(cubit->isWriteAllowed(*targetGateway.services, meter));
  // A refused target is a successful answer that holds false. An error would mean that the check
  // itself was turned down, as with the source used as target.
  ASSERT_TRUE(allowed.isSuccess());
  EXPECT_FALSE(*allowed.successResponse());
  ASSERT_EQ(cubit->state().screen, CopyPasteScreen::error);
  EXPECT_TRUE(isThrownOfType<DdvMismatchException>(cubit->state().failure));
  ASSERT_EQ(events->events.size(), 1u);
  // The report names both devices and the properties that have to match, so the refusal can be
  // understood from the log alone.
  EXPECT_EQ(events->events[0].context, "Source: " + kSource.representation() + ", Target: " + kTarget.representation() +
                                           "\nProperties forced to be equal: DeviceType");
  try {
    // What an exception_ptr holds can be looked at only by throwing it again. An exception of
    // another type isn't caught here and fails the test.
    std::rethrow_exception(events->events[0].failure);
  } catch (const HalvexException& e) {
    EXPECT_EQ(e.logSearchErrorId(), LogSearchErrorId::ddvMismatch);
  }
  cubit->onBack();
  EXPECT_EQ(cubit->state().screen, CopyPasteScreen::edit) << "selection and values are kept";
  EXPECT_TRUE(cubit->state().device.isSelected("SetPoint"));
}

TEST_F(CopyPasteOnSimulator, ATargetThatDiffersInAForcedEqualValueIsRefused) {
  prepareTheWrite();
  // The profile is the source's own, so the profile check of the test above passes and the
  // comparison of DeviceType decides: ACT-Compact 24 against ACT-Other 10.
  const auto other = target("PROFILE_DDV_01_000001", "ACT-Other 10");
  ASSERT_TRUE(other);
  const auto allowed = runTask(cubit->isWriteAllowed(*targetGateway.services, other));
  ASSERT_TRUE(allowed.isSuccess());
  EXPECT_FALSE(*allowed.successResponse());
  ASSERT_EQ(cubit->state().screen, CopyPasteScreen::error);
  const auto refused = thrownAs<DevicesIncompatibleException>(cubit->state().failure);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message(), "Property DeviceType is not equal. Value of Source: ACT-Compact 24, Value of Target: ACT-Other 10");
}

TEST_F(CopyPasteOnSimulator, ACompatibleTargetGetsTheValuesAndNextDeviceKeepsTheSelection) {
  prepareTheWrite();
  auto twin = target("PROFILE_DDV_01_000001", "ACT-Compact 24");
  ASSERT_TRUE(twin);
  const auto allowed = runTask(cubit->isWriteAllowed(*targetGateway.services, twin));
  ASSERT_TRUE(allowed.isSuccess());
  ASSERT_TRUE(*allowed.successResponse());
  // Stands in for the write flow: it writes the cubit's write map over the target's own gateway.
  const auto written = runTask(targetGateway.services->writeConfiguration(std::nullopt, twin, cubit->state().writeMap, {},
                                                                          std::string(CopyPasteConfigurationCubit::kWorkflow)));
  ASSERT_TRUE(written.isSuccess());
  // The target started at 1000, so this value can only come from the write.
  EXPECT_EQ(targetGateway.readOne(twin, "SetPoint"), DevicePropertyValue(NumberPropertyValue{5100}));
  // The keys that were written become the list of written properties in the completion report.
  cubit->onWriteSuccess("ACT-Compact 24", kTarget.representation(), written.successResponse()->keys());
  ASSERT_EQ(cubit->state().screen, CopyPasteScreen::completed);
  EXPECT_EQ(cubit->state().sourceSerialNumber, kSource.representation());
  EXPECT_EQ(events->lines().back(), "completed COPY_PASTE_CONFIGURATION Source: " + kSource.representation() + ", Target: " +
                                        kTarget.representation() +
                                        "\nProperties forced to be equal: DeviceType\nWritten properties: SetPoint, AirflowMax");
  cubit->onClose();
  EXPECT_EQ(events->events.size(), 1u) << "closing the success screen reports nothing";
  // From the completed screen this starts the next target at the edit screen, without selecting
  // again.
  cubit->onContinue();
  EXPECT_EQ(cubit->state().screen, CopyPasteScreen::edit);
  EXPECT_TRUE(cubit->state().device.isSelected("AirflowMax"));
}

TEST_F(CopyPasteOnSimulator, SelectionGroupsRevertAndCancellation) {
  const auto torque = parameterNamed(sourceDevice, "ControlMode");
  cubit->onSelectionChanged(torque, true);
  EXPECT_TRUE(cubit->state().device.isSelected("TorqueLevel"));
  // Groups work in both directions: ControlMode brought TorqueLevel in, and TorqueLevel now takes
  // ControlMode out.
  cubit->onSelectionChanged(parameterNamed(sourceDevice, "TorqueLevel"), false);
  EXPECT_FALSE(cubit->state().device.isSelected("ControlMode")) << "deselecting one member deselects the group";
  EXPECT_FALSE(cubit->state().hasUnsavedChanges());
  // 4200 is what the source already holds, so this edit changes no value.
  cubit->onPropertyChanged(parameterNamed(sourceDevice, "SetPoint"), "4200");
  EXPECT_TRUE(cubit->state().device.isSelected("SetPoint")) << "a change selects even when the value is the same";
  cubit->onRevert();
  EXPECT_FALSE(cubit->state().device.hasSelections());
  // Nothing is selected any more and the select screen is the first one, so back leaves the
  // workflow and reports the cancellation.
  cubit->onBack();
  EXPECT_EQ(events->lines(), (std::vector<std::string>{"cancelled COPY_PASTE_CONFIGURATION SELECT_CONFIGURATION_SCREEN"}));
}

// Pasting onto the source itself would change nothing: the target check refuses it as a device
// already used in the workflow, before anything is read or written, and the write flow says so.
TEST_F(CopyPasteOnSimulator, TheSourceItselfIsRefusedAsATarget) {
  prepareTheWrite();
  // A second connection to the same gateway, hence a device with the source's serial number.
  const auto again = source.connect();
  ASSERT_TRUE(again);
  const auto allowed = runTask(cubit->isWriteAllowed(*source.services, again));
  ASSERT_TRUE(allowed.isError()) << allowed.toString();
  EXPECT_TRUE(allowed.errorResponse()->is<DeviceAlreadyUsedInWorkflowException>()) << allowed.toString();
  EXPECT_EQ(cubit->state().screen, CopyPasteScreen::writing) << "the write flow shows the refusal";
  EXPECT_TRUE(events->events.empty());
  // Still the value from SetUp and not the prepared 5100, so nothing was written.
  EXPECT_EQ(source.readOne(again, "SetPoint"), DevicePropertyValue(NumberPropertyValue{4200}));
}

// The state holder ends with the view; over USB the bus scan goes on then, once.
TEST_F(CopyPasteOnSimulator, ClosingResumesTheBusScanOnce) {
  cubit->close();
  // A second close must do nothing, or the scan would be resumed twice.
  cubit->close();
  EXPECT_EQ(scansResumed, 1);
}

// The view in a window: back from the select screen with a choice asks before it is thrown away;
// "No" keeps it, "Yes" reports the cancellation and closes. Without a choice back closes at once.
class CopyPasteViewOnSimulator : public CopyPasteOnSimulator {
protected:
  // The view is a child of window, yet the tests put it in a unique_ptr. That works because a
  // deleted child takes itself off its parent's list, and the test's local goes before the
  // fixture's window.
  CopyPasteConfigurationView* open() {
    window.resize(1000, 800);
    window.show();
    shown = std::make_shared<CopyPasteConfigurationCubit>(dependencies());
    auto* view = new CopyPasteConfigurationView(theme, texts, shown, [this] { ++closed; }, {}, &window);
    view->resize(1000, 800);
    view->show();
    test::drainEvents();
    return view;
  }

  const ui_library::Theme theme = ui_library::Theme::light();
  const std::shared_ptr<const l10n::AppLocalizations> texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  QWidget window;
  std::shared_ptr<CopyPasteConfigurationCubit> shown;
  int closed = 0;
};

TEST_F(CopyPasteViewOnSimulator, BackFromTheSelectScreenWithAChoiceAsksFirst) {
  std::unique_ptr<CopyPasteConfigurationView> view(open());
  shown->onSelectionChanged(parameterNamed(sourceDevice, "SetPoint"), true);
  test::drainEvents();
  test::press(test::shownBack(view.get()));
  // The question is looked for from the window, not from inside the view.
  auto* asked = test::shownQuestion(&window);
  ASSERT_TRUE(asked) << "back with a choice asks";
  EXPECT_TRUE(test::textsOf(asked).contains("All unwritten changes will be lost")) << test::textsOf(asked).toStdString();
  test::answer(asked, false);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(shown->state().device.isSelected("SetPoint")) << "No keeps the choice";
  EXPECT_TRUE(events->events.empty());
  test::press(test::shownBack(view.get()));
  // Second time round the answer is yes, so closed goes from 0 to 1 and the cancellation is
  // reported.
  test::answer(test::shownQuestion(&window), true);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(events->lines(), (std::vector<std::string>{"cancelled COPY_PASTE_CONFIGURATION SELECT_CONFIGURATION_SCREEN"}));

  // Nothing chosen: back leaves without a question.
  std::unique_ptr<CopyPasteConfigurationView> fresh(open());
  // The first view still exists, so the back button is searched for inside the new one.
  test::press(test::shownBack(fresh.get()));
  EXPECT_FALSE(test::shownQuestion(&window));
  // The counter runs on from the first view: 1 before, 2 now.
  EXPECT_EQ(closed, 2);
}

}  // namespace
}  // namespace halvex::copy_paste
