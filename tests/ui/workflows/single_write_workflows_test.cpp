/*
 * Drives the reset, restart, PoE and disable-NFC workflows against a bus fixture and checks what
 * ends up on the device. Some tests work on the cubit directly: they start the workflow, which
 * fills the pending changes, turn these into a request, run it through the fixture's write flow
 * and report the result back. Others build the real widget in a window, click its dialog buttons
 * and let the event loop carry the write through. Outcomes are read from the cubit's screen, the
 * values held by the device and the recorded events, which need a short run of the event loop
 * before they are compared.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include <QTest>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/workflows/disable_nfc/disable_nfc_widget.h"
#include "ui/workflows/poe/poe_activation_widget.h"
#include "ui/workflows/reset_restart/reset_restart_device_widget.h"
#include "workflow_test_support.h"

namespace halvex::ui::workflows {
namespace {

using namespace std::chrono_literals;

constexpr const char* kVav = "PROFILE_DDV_01_000002";

// The write flow's success, or a failure that names the state it ended in.
const WriteSuccess* succeeded(const WriteFlowState& state) {
  // The result points into the caller's state, so the state must outlive it. ADD_FAILURE does not
  // end the test, so callers have to handle the null themselves.
  const auto* success = std::get_if<WriteSuccess>(&state);
  if (!success) {
    const auto* error = std::get_if<WriteError>(&state);
    ADD_FAILURE() << (error ? error->exception.toString() : std::string("the write did not succeed"));
  }
  return success;
}

// Runs the write step through the device's write flow and reports back, as the writing screen does.
void writeAndReport(SingleWriteWorkflowCubit& cubit, test::BusWorkflowFixture& bus, WriteFlowRequest request) {
  // The request was built by the caller before this call, so it holds the changes pending before
  // the cubit entered the write step.
  cubit.onWrite();
  const auto state = bus.runWriteFlow(std::move(request));
  const auto* success = succeeded(state);
  // The failure is already recorded; returning here keeps a failed write from being reported to
  // the cubit as a success.
  if (!success) return;
  cubit.deviceView()->onWorkflowSuccess(success->configuration);
  cubit.onWritingSuccess();
}

// Takes the changes as they stand in the cubit's state, so call it after the step that fills them,
// such as onPoeActivation(). A null custom operation leaves the request without a write of its
// own.
WriteFlowRequest requestOf(const SingleWriteWorkflowCubit& cubit, CustomWriteOperation custom = nullptr) {
  const auto& access = *cubit.deviceView();
  return {access.device(), access.deviceConfiguration(), cubit.state().deviceConfigurationChanges, true,
          cubit.workflowId(), std::move(custom), true};
}

// The condition never holds, so events are processed for the full 10 ms. Tests call this before
// they compare the recorded events.
void settle() { test::processEventsUntil([] { return false; }, 10ms); }

TEST(ResetRestartDevice, WritesTheProfilesCommandAndReportsCompletion) {
  const struct {
    ButtonAction action;
    const char* dataPoint;
    const char* event;
  } cases[] = {
      {ButtonAction::resetConfiguration, "ResetConfigurationCommand", "CONFIGURATION_RESET_COMPLETED"},
      {ButtonAction::restartDevice, "RestartCommand", "RESTART_DEVICE_COMPLETED"},
  };
  // Each case gets its own bus, so neither the command value nor the events of the reset carry
  // over into the restart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataPoint);
    test::BusWorkflowFixture bus(kVav);
    auto access = bus.openDeviceView();
    ASSERT_TRUE(access);
    ResetRestartDeviceCubit cubit(access, c.action, bus.logSearch);
    cubit.onResetRestartDevice();
    ASSERT_EQ(cubit.state().screen, SingleWriteScreen::writing);
    // Fatal on purpose: front() below needs at least one change.
    ASSERT_EQ(cubit.state().deviceConfigurationChanges.size(), 1u);
    EXPECT_EQ(cubit.state().deviceConfigurationChanges.keys().front().name, c.dataPoint);
    writeAndReport(cubit, bus, requestOf(cubit));
    EXPECT_EQ(cubit.state().screen, SingleWriteScreen::success);
    EXPECT_EQ(bus.deviceValue(c.dataPoint), DevicePropertyValue(NumberPropertyValue{1}));
    EXPECT_EQ(access->successes().size(), 1u);
    // Closing from the success screen must not count as a cancellation: the whole event list is
    // compared below and may hold the completion alone.
    cubit.onClose();
    settle();
    EXPECT_EQ(bus.logSearch->events, std::vector<std::string>{c.event});
    cubit.close();
  }
}

TEST(ResetRestartDevice, WithoutAConfigurationContinueDoesNothingAndLeavingReportsTheStep) {
  test::BusWorkflowFixture bus;  // the actuator's profile has no restart configuration
  auto access = bus.openDeviceView();
  ASSERT_TRUE(access);
  ResetRestartDeviceCubit restart(access, ButtonAction::restartDevice, bus.logSearch);
  // With nothing to write, the cubit has to stay on the first screen instead of entering the write
  // step.
  restart.onResetRestartDevice();
  EXPECT_EQ(restart.state().screen, SingleWriteScreen::first);

  // A paused write, back to the warning, and closing there.
  restart.startWrite({});
  // A paused write can be closed, and the cubit stays usable afterwards: onBack() returns the same
  // cubit to the warning, where it is closed a second time.
  restart.onWritePaused();
  EXPECT_TRUE(restart.state().closeEnabled());
  restart.onClose();
  restart.onBack();
  EXPECT_EQ(restart.state().screen, SingleWriteScreen::first);
  restart.onClose();
  settle();
  // One cancellation for each onClose(), in call order, with the suffix naming the screen that was
  // left.
  EXPECT_EQ(bus.logSearch->events, (std::vector<std::string>{"RESTART_DEVICE_CANCELLED:WRITE_PAUSED",
                                                               "RESTART_DEVICE_CANCELLED:WARNING_SCREEN"}));
  restart.close();
}

TEST(PoeActivation, DoesTheOppositeOfWhatTheDeviceShows) {
  // A device showing 1 gets the workflow DISABLE_POE and ends at 0; one showing 0 gets ENABLE_POE
  // and ends at 1.
  const struct {
    double poeNow;
    bool enabled;
    const char* id;
    double written;
  } cases[] = {{1, true, "DISABLE_POE", 0}, {0, false, "ENABLE_POE", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    test::BusWorkflowFixture bus(kVav, {{"ModulePoeEnabled", NumberPropertyValue{c.poeNow}}});
    auto access = bus.openDeviceView();
    ASSERT_TRUE(access);
    EXPECT_EQ(isPoeEnabled(*access), c.enabled);
    PoeActivationCubit cubit(access, bus.logSearch);
    // The id is fixed by the device's state before onPoeActivation() is called, so the direction
    // does not depend on that step.
    EXPECT_EQ(cubit.workflowId(), c.id);
    cubit.onPoeActivation();
    writeAndReport(cubit, bus, requestOf(cubit));
    EXPECT_EQ(bus.deviceValue("ModulePoeEnabled"), DevicePropertyValue(NumberPropertyValue{c.written}));
    EXPECT_EQ(isPoeEnabled(*access), !c.enabled);  // the device view follows
    settle();
    EXPECT_EQ(bus.logSearch->events, std::vector<std::string>{std::string(c.id) + "_COMPLETED"});
    cubit.close();
  }
}

TEST(PoeActivation, DecliningTheCautionWritesNothing) {
  // No PoE value is preset here. The confirmed write ends at 1, so the profile's own starting
  // value counts as off.
  test::BusWorkflowFixture bus(kVav);
  auto access = bus.openDeviceView();
  ASSERT_TRUE(access);
  const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  const auto theme = ui_library::Theme::light();
  QWidget window;
  window.resize(1200, 800);
  window.show();
  int closed = 0;
  auto* view = new PoeActivationWidget(theme, *texts, access, QString("PoE"), [&closed] { ++closed; }, bus.logSearch, &window);
  view->resize(1200, 800);
  view->show();
  // Declining comes first because it leaves the view on the first screen, where the question can
  // be asked again; confirming then starts the real write.
  for (const bool proceed : {false, true}) {
    SCOPED_TRACE(proceed);
    view->askToProceed();
    ASSERT_TRUE(view->popup().isShown());
    auto* button = view->popup().popup()->findChild<ui_library::HalvexButton*>(proceed ? "dialogConfirm" : "dialogDecline");
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(view->popup().isShown());
    EXPECT_EQ(view->cubit().state().screen, proceed ? SingleWriteScreen::writing : SingleWriteScreen::first);
  }
  // The widget runs the write itself while events are processed, so no request is built here; 10 s
  // is only the upper limit of the wait.
  ASSERT_TRUE(test::processEventsUntil([&] { return view->cubit().state().screen == SingleWriteScreen::success; }, 10s));
  EXPECT_EQ(bus.deviceValue("ModulePoeEnabled"), DevicePropertyValue(NumberPropertyValue{1}));
  // Reaching the success screen does not close the view by itself, unlike the disable-NFC view
  // below.
  EXPECT_EQ(closed, 0);
  // Deleted by hand while the locals it refers to still exist. The window is declared before the
  // counter, so as parent it would destroy the view only after the counter is gone.
  delete view;
}

// Whichever button opened it (here always "Enable PoE"), the dialog is titled with the change it
// makes, shows the module's state before it, and on success the state it has put it in.
TEST(PoeActivation, TheDialogNamesTheChangeItMakes) {
  // With PoE at 1 the title is "Disable PoE", the first screen says On, the success screen says
  // Off and the device holds 0; the second row is the reverse.
  const struct {
    double poeNow;
    const char* title;
    const char* current;
    const char* done;
    double written;
  } cases[] = {{1, "Disable PoE", "Power over Ethernet: On", "Power over Ethernet: Off", 0},
               {0, "Enable PoE", "Power over Ethernet: Off", "Power over Ethernet: On", 1}};
  const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  const auto theme = ui_library::Theme::light();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    test::BusWorkflowFixture bus(kVav, {{"ModulePoeEnabled", NumberPropertyValue{c.poeNow}}});
    auto access = bus.openDeviceView();
    ASSERT_TRUE(access);
    // The button's text is passed in but not returned as it is: with PoE on, "Enable PoE" becomes
    // "Disable PoE".
    EXPECT_EQ(poeActivationTitle(*access, *texts, QString("Enable PoE")), QString(c.title));
    EXPECT_EQ(poeActivationTitle(*access, *texts, std::nullopt), std::nullopt) << "no title keeps the view out of a dialog";
    QWidget window;
    window.resize(1200, 800);
    window.show();
    auto* view = new PoeActivationWidget(theme, *texts, access, QString("Enable PoE"), [] {}, bus.logSearch, &window);
    view->resize(1200, 800);
    view->show();
    // Matches the exact text and skips labels hidden inside the view, so a leftover hidden title
    // cannot satisfy the check.
    const auto shows = [view](const QString& text) {
      for (auto* styled : view->findChildren<ui_library::StyledText*>())
        if (styled->isVisibleTo(view) && styled->text() == text) return true;
      return false;
    };
    EXPECT_TRUE(shows(c.title));
    auto* current = view->findChild<ui_library::StyledText*>("poeCurrentState");
    ASSERT_TRUE(current);
    EXPECT_EQ(current->text(), QString(c.current));
    view->askToProceed();
    QTest::mouseClick(view->popup().popup()->findChild<ui_library::HalvexButton*>("dialogConfirm"), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return view->cubit().state().screen == SingleWriteScreen::success; }, 10s));
    EXPECT_EQ(bus.deviceValue("ModulePoeEnabled"), DevicePropertyValue(NumberPropertyValue{c.written}));
    auto* done = view->findChild<ui_library::StyledText*>("completedMessage");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), QString(c.done));
    EXPECT_TRUE(shows(c.title)) << "the success screen keeps the title of the change made";
    delete view;
  }
}

// The actuator made to offer disabling NFC: its torque level stands for the NFC switch and its
// control mode for the restart.
UiProfile withDisableNfc(const UiProfile& own, bool withRestart) {
  // Only the name and the parameters are taken over; the other fields keep their defaults, apart
  // from the configuration set below.
  UiProfile::Fields fields;
  fields.name = own.name();
  fields.parameters = own.parameters();
  DisableNfcConfiguration nfc;
  nfc.disableNfcParameter.name = "TorqueLevel";
  nfc.disableNfcParameterValue = 3;
  // Without this part both restart fields stay unset, and the workflow has one pending change
  // instead of two.
  if (withRestart) {
    DisplayParameter restart;
    restart.name = "ControlMode";
    nfc.restartParameter = restart;
    nfc.restartParameterValue = 2;
  }
  fields.configurations.disableNfcConfiguration = nfc;
  return UiProfile(fields);
}

TEST(DisableNfc, SucceedsAfterTwoFailedAttemptsAndLeaves) {
  test::BusWorkflowFixture bus;
  ASSERT_TRUE(bus.openDeviceView());
  // The second view is opened with a profile derived from the device's own, which is why the
  // device is opened normally first.
  auto access = bus.openDeviceView(withDisableNfc(bus.device->uiProfile(), true));
  ASSERT_TRUE(access);
  auto& flaky = *bus.flakyConnector->flaky;
  const auto lost = [] { return std::make_exception_ptr(GeneralDeviceCommunicationException("no answer")); };
  // One entry is used up per failed attempt, so the third attempt is the first to reach the
  // device.
  flaky.writeFailures = {lost(), lost()};
  // Remembered because the counter may already have moved while the device was opened; only the
  // difference is checked.
  const int writesBefore = flaky.writes;

  DisableNfcCubit cubit(access, bus.logSearch);
  cubit.onDisableNfc();
  ASSERT_EQ(cubit.state().deviceConfigurationChanges.size(), 2u);
  auto* typed = &cubit;
  // Holds the cubit by plain pointer, which is enough because the flow finishes inside this test
  // while the cubit is alive.
  CustomWriteOperation write = [typed](std::shared_ptr<DeviceServices> services, HalvexDevicePtr device,
                                       std::shared_ptr<DeviceConnector> connector) {
    return typed->writeOperation(std::move(services), std::move(device), std::move(connector));
  };
  cubit.onWrite();
  const int afterWritesBefore = bus.flakyConnector->afterWrites;
  ASSERT_TRUE(succeeded(bus.runWriteFlow(requestOf(cubit, write))));
  // Two lost attempts plus the one that gets through make three. Both changes travel in a single
  // write, otherwise the count would be higher.
  EXPECT_EQ(flaky.writes, writesBefore + 3);
  EXPECT_GE(bus.flakyConnector->afterWrites, afterWritesBefore + 1) << "the written attempt ends with the connection's step";
  cubit.onWritingSuccess(false);
  EXPECT_EQ(bus.deviceValue("TorqueLevel"), DevicePropertyValue(NumberPropertyValue{3}));
  EXPECT_EQ(bus.deviceValue("ControlMode"), DevicePropertyValue(NumberPropertyValue{2}));
  settle();
  EXPECT_EQ(bus.logSearch->events, std::vector<std::string>{"DISABLE_NFC_COMPLETED"});

  // Without a restart value only the NFC switch is written.
  auto noRestart = bus.openDeviceView(withDisableNfc(bus.device->uiProfile(), false));
  // Shares the bus with the first cubit but never writes; only its pending changes are examined.
  DisableNfcCubit single(noRestart, bus.logSearch);
  single.onDisableNfc();
  ASSERT_EQ(single.state().deviceConfigurationChanges.size(), 1u);
  EXPECT_EQ(single.state().deviceConfigurationChanges.keys().front().name, "TorqueLevel");
  cubit.close();
  single.close();
}

// The first screen shows the NFC picture. After the write the view leaves without a success
// screen; a device met over NFC or BLE is given up too: the view then leaves to the home screen.
TEST(DisableNfc, TheViewLeavesAfterTheWriteWithoutASuccessScreen) {
  // The fixture's connection is the same in both rounds. What differs is whether a return-home
  // callback is set.
  for (const bool overNfc : {false, true}) {
    SCOPED_TRACE(overNfc ? "over NFC" : "over USB");
    test::BusWorkflowFixture bus;
    ASSERT_TRUE(bus.openDeviceView());
    auto access = bus.openDeviceView(withDisableNfc(bus.device->uiProfile(), false));
    ASSERT_TRUE(access);
    const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
    const auto theme = ui_library::Theme::light();
    QWidget window;
    window.resize(1200, 800);
    window.show();
    int closed = 0;
    int home = 0;
    auto* view = new DisableNfcWidget(theme, *texts, access, QString("Disable NFC"), [&closed] { ++closed; }, bus.logSearch, &window);
    // The check inside the callback proves the order: the close callback must have run exactly
    // once before the view goes home.
    if (overNfc) view->setReturnHome([&home, &closed] {
      EXPECT_EQ(closed, 1) << "the dialog closes first";
      ++home;
    });
    view->resize(1200, 800);
    view->show();
    test::drainEvents();
    auto* picture = view->findChild<QLabel*>("instructionsPicture");
    ASSERT_TRUE(picture) << "the instructions card's NFC picture";
    // A label without a loaded image would still be found by name, so the pixmap is checked as
    // well.
    EXPECT_FALSE(picture->pixmap().isNull());
    view->askToProceed();
    auto* proceed = view->popup().popup()->findChild<ui_library::HalvexButton*>("dialogConfirm");
    ASSERT_TRUE(proceed);
    QTest::mouseClick(proceed, Qt::LeftButton);
    // Waits for the close callback rather than a success screen, since this workflow leaves as
    // soon as the write is done.
    ASSERT_TRUE(test::processEventsUntil([&] { return closed == 1; }, 10s));
    // Going home follows the closing, so remaining events are handled before counting. In the USB
    // round this also gives an unwanted call time to show up.
    test::drainEvents();
    EXPECT_EQ(home, overNfc ? 1 : 0);
    EXPECT_EQ(bus.deviceValue("TorqueLevel"), DevicePropertyValue(NumberPropertyValue{3}));
    EXPECT_EQ(access->successes().size(), 1u);
    delete view;
  }
}

}  // namespace
}  // namespace halvex::ui::workflows
