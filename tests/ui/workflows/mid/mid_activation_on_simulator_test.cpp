/*
 * Drives the MID activation cubit and its view against a simulated gateway with one valve on it,
 * from the parameters through review, writing and confirmation to the lock indicator read that
 * decides between success and failure. The fixture installs, connects and reads the valve, then
 * builds a cubit whose events, waits and handed-back configurations are recorded for the tests.
 * The tests stand in for the surrounding write and read flows: they call the cubit's callbacks in
 * the order it needs and look at the simulated device to see what it holds. A derived fixture
 * starts with the meter already locked.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMovie>

#include "application/workflows/mid/mid_exceptions.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "infrastructure/storage/secure_local_settings.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/exceptions/thrown.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"
#include "support/temp_home.h"
#include "ui/workflows/frame/device_view_access.h"
#include "ui/workflows/mid/mid_activation_cubit.h"
#include "ui/workflows/mid/mid_activation_view.h"
#include "ui/workflows/simulated_workflow_support.h"

namespace halvex::mid {
namespace {

using test::runTask;

const SerialNumber kValve(11, 22, 33, 4, 5678, 3, 90, 12);
// Differs from kValve in the fifth and the last number; both are installed with the same profile
// and name, so the serial number is what tells the two valves apart.
const SerialNumber kOtherValve(11, 22, 33, 4, 5679, 3, 90, 13);
// The tests write {1} into this pool to make the lock indicator read as locked without pressing
// the button first.
constexpr int kLockPool = 50026;

// A MID valve on the bus: the meter is a MID meter, not yet locked.
class MidActivationOnSimulator : public ::testing::Test {
protected:
  // The order is fixed: the valve must be on the bus before connect, the read needs the connected
  // device, and the cubit takes the configuration from that read. The `locked` flag is used during
  // install, so a derived fixture has to set it before calling this.
  void SetUp() override {
    meter = gateway.install("PROFILE_DDV_03_000210", kValve, "VLV-MID 15",
                            {{"MidMeterType", NumberPropertyValue{1}}, {"MidLockState", NumberPropertyValue{locked ? 1.0 : 0.0}}});
    ASSERT_TRUE(meter && meter->midMeter) << "the simulated valve carries its MID meter";
    device = gateway.connect();
    ASSERT_TRUE(device);
    configuration.emplace(gateway.readAll(device));
    // The dependencies go by position. The empty fifth one is the runner for the profile's script,
    // so here the commissioning time comes from the sixth, which gives 1700000000. The wait at the
    // end notes its length and returns at once, so no test really sleeps.
    cubit = std::make_unique<MidActivationCubit>(MidActivationDependencies{
        *configuration, device, test::profileUiModelsOf(device), &test::setOutputs, {},
        [] { return DevicePropertyValue(NumberPropertyValue{1700000000}); }, events,
        [this](const DeviceConfiguration& c) { handedBack.push_back(c); },
        [this](std::chrono::milliseconds d) -> QCoro::Task<void> {
          waits.push_back(d);
          co_return;
        }});
  }

  // What the write flow does: it reads the lock indicator first and stops when it says activated.
  bool writeFlowAborts() {
    // The cubit names a property and the value to stop at; the flow aborts when the device's own
    // value is equal to it. For an unlocked meter the two differ and the write may go on.
    const auto condition = cubit->abortCondition();
    EXPECT_TRUE(condition);
    return gateway.readOne(device, condition->property.name) == condition->value;
  }
  // The installer holds the meter's button; true when the meter locked.
  bool pressTheButtonOnTheDevice() {
    // The result leaves the callback through this captured local, which is why it starts as false
    // and is returned after withDevice is done.
    bool activated = false;
    gateway.bus.withDevice(gateway.busCode(),
                           [&](qvbus::Device& d) { activated = simulation::pressMidMeterButton(d, *meter->midMeter); });
    return activated;
  }
  // A value for the report that the device does not hold: the installer's name, the site.
  void typeReportValue(const std::string& parameter, const std::string& text) {
    // The name must be one that the device's profile defines, since the lookup's result is used at
    // once. The same property serves as input and output, so the typed text is meant for exactly
    // that one.
    const auto report = *device->deviceProfile()->getDevicePropertyByName(parameter);
    DisplayParameter typed;
    typed.name = parameter;
    typed.outputDeviceProperties = {report};
    typed.inputDeviceProperties = {report};
    cubit->onPropertyChanged(typed, text);
  }
  void typeInstaller(const std::string& name) { typeReportValue("CommissionerFirstName", name); }
  DeviceConfiguration readLockIndicator() {
    // Reads just this one property, which gives a configuration of the kind that onReadSuccess
    // judges.
    const auto lock = *cubit->lockIndicator();
    auto read = runTask(gateway.services->readConfiguration(device, {}, {lock}));
    EXPECT_TRUE(read.isSuccess());
    return *read.successResponse();
  }
  // Expects the cubit on the parameters screen and leaves it on the writing screen. On the way it
  // checks that the review cannot be left before the terms are accepted.
  void continueToWriting() {
    cubit->onContinue();
    ASSERT_EQ(cubit->state().screen, MidActivationScreen::review);
    cubit->onContinue();  // the terms are not accepted yet
    EXPECT_EQ(cubit->state().screen, MidActivationScreen::review);
    // This is a toggle, so it is called once per visit to the review; the acceptance does not
    // survive going back there.
    cubit->onDisclaimerReadCheckboxToggled();
    cubit->onContinue();
    ASSERT_EQ(cubit->state().screen, MidActivationScreen::writing);
  }

  // Decides in SetUp whether MidLockState is installed as 1 or 0.
  bool locked = false;
  test::SimulatedGateway gateway;
  // What install returned for the valve; its midMeter is what the simulated button press works on.
  std::shared_ptr<simulation::ProfileDeviceState> meter;
  HalvexDevicePtr device;
  // Filled by SetUp. The autofill test replaces it with one that also holds two empty report
  // fields, and then needs a new cubit, as the first was built from the old values.
  std::optional<DeviceConfiguration> configuration;
  std::shared_ptr<test::RecordingWorkflowEvents> events = std::make_shared<test::RecordingWorkflowEvents>();
  // The configurations the cubit gave back, in order; after a successful activation the last one
  // carries the locked indicator.
  std::vector<DeviceConfiguration> handedBack;
  std::vector<std::chrono::milliseconds> waits;
  // Declared last and so destroyed first, before the gateway and the vectors that its callbacks
  // write into.
  std::unique_ptr<MidActivationCubit> cubit;
};

// Goes through the review twice. The first pass really writes, but the button is not pressed, so
// the verification fails. The second pass reports the write as done without writing again, because
// the device still holds the activation value from the first.
TEST_F(MidActivationOnSimulator, ConfiguresVerifiesAndActivatesTheMeterAndProvesItByTheLockIndicator) {
  ASSERT_TRUE(cubit->state().parameters.profileUiModel->midActivationUiModel) << "the valve is offered as a MID device";
  EXPECT_FALSE(pressTheButtonOnTheDevice()) << "the button does nothing before the activation value is written";
  typeInstaller("Erika Muster");
  continueToWriting();
  ASSERT_FALSE(writeFlowAborts());

  auto io = std::make_shared<DeviceServicesMidActivationIo>(gateway.services, gateway.connector, device,
                                                            configuration->correlationId());
  const auto written = runTask(cubit->write(io));
  ASSERT_TRUE(written.isSuccess()) << written.toString();
  // One wait is asked for, longer than zero and at most five seconds. The value comes from the
  // recorder, so the test checks the length without spending it.
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_GT(waits[0].count(), 0);
  EXPECT_LE(waits[0], std::chrono::milliseconds(5000));
  // The device holds the activation time and the activation value.
  device = gateway.connect();
  // This is the value the lambda in SetUp returns, which shows that the time written is taken from
  // that dependency.
  EXPECT_EQ(gateway.readOne(device, "MidCommissioningTime"), DevicePropertyValue(NumberPropertyValue{1700000000}));
  EXPECT_EQ(gateway.readOne(device, "MidActivation"), DevicePropertyValue(NumberPropertyValue{1}));

  // From here the test plays the write flow's part. The configuration passed is still the one read
  // before the write.
  cubit->onWriteSuccess(*configuration);
  ASSERT_EQ(cubit->state().screen, MidActivationScreen::confirm);
  cubit->onContinue();
  ASSERT_EQ(cubit->state().screen, MidActivationScreen::reading);
  // The same device may be read for verification; AnotherDeviceAtTheVerificationReadIsRefused has
  // the opposite case.
  EXPECT_TRUE(cubit->isReadAllowed(*device->metadata()).isSuccess());

  // Not yet confirmed on the device: unsuccessful, and back leads to the review again.
  EXPECT_EQ(readLockIndicator().getValue(*cubit->lockIndicator()), DevicePropertyValue(NumberPropertyValue{0}));
  // The lock indicator decides: 0, as here, leads to the error screen, while the 1 read after the
  // button press further down leads to completion.
  cubit->onReadSuccess(readLockIndicator());
  ASSERT_EQ(cubit->state().screen, MidActivationScreen::error);
  EXPECT_TRUE(isThrownOfType<MidActivationUnsuccessfulException>(cubit->state().failure));
  // True means that the cubit went to another of its own screens. Where back leaves the workflow
  // it answers false, as on the already activated meter.
  EXPECT_TRUE(cubit->onBack());
  EXPECT_EQ(cubit->state().screen, MidActivationScreen::review);
  EXPECT_FALSE(cubit->state().termsAccepted);

  // Going back cleared the acceptance, so without this toggle the next continue would stay on the
  // review.
  cubit->onDisclaimerReadCheckboxToggled();
  cubit->onContinue();
  cubit->onWriteSuccess(*configuration);
  cubit->onContinue();
  // The button works now, unlike at the start of the test, because the written activation value is
  // on the device.
  ASSERT_TRUE(pressTheButtonOnTheDevice()) << "the meter waits for its button after the activation value";
  cubit->onReadSuccess(readLockIndicator());
  ASSERT_EQ(cubit->state().screen, MidActivationScreen::completed);
  // The failed verification gave the first line and the successful one the second; going back and
  // passing the review again added none.
  EXPECT_EQ(events->lines(), (std::vector<std::string>{"error MID_ACTIVATION",
                                                       "completed MID_ACTIVATION"}));
  ASSERT_FALSE(handedBack.empty());
  EXPECT_EQ(handedBack.back().getValue(*cubit->lockIndicator()), DevicePropertyValue(NumberPropertyValue{1}));
  EXPECT_FALSE(cubit->state().backOffered());
  EXPECT_TRUE(cubit->state().closeOffered());

  cubit->onGenerateReport();
  EXPECT_EQ(events->lines().back(), "started MID_REPORT");
}

// The installer and site the meter was activated with are offered in its MID report: the
// activation leaves them where the report's autofill reads, in the program's protected settings.
TEST_F(MidActivationOnSimulator, TheInstallerAndSiteOfTheActivationAreOfferedInTheReport) {
  test::TempHome home;
  // The two protection functions return their bytes unchanged, so the settings can be saved and
  // loaded without a key.
  const auto settings = storage::SecureLocalSettingsFactory::create(
      std::make_shared<storage::StoragePathProviderLinux>("", "Ovrella"),
      storage::ByteProtection{[](const storage::Bytes& b) { return b; }, [](const storage::Bytes& b) { return b; }});
  // Doubles as the signal that saving has finished: the test waits below until it holds two texts,
  // for the two values typed.
  const auto saving = std::make_shared<test::RecordingLogger>();
  // The report fields live only in the program: a read gives them empty.
  auto values = configuration->propertyToValue();
  for (const char* local : {"CommissionerFirstName", "InstallationLocationStreet"})
    values.set(*configuration->deviceProfile()->getDevicePropertyByName(local), StringPropertyValue{""});
  configuration.emplace(configuration->metadata(), configuration->deviceProfile(), configuration->physicalChannel(), values);
  // Replaces the cubit from SetUp, which has neither the changed configuration nor an autofill.
  // The autofill is the last dependency and writes into the settings created above.
  cubit = std::make_unique<MidActivationCubit>(MidActivationDependencies{
      *configuration, device, test::profileUiModelsOf(device), &test::setOutputs, {},
      [] { return DevicePropertyValue(NumberPropertyValue{1700000000}); }, events, [](const DeviceConfiguration&) {},
      [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; },
      std::make_shared<MidReportAutofill>(settings, saving)});
  typeInstaller("Erika Muster");
  typeReportValue("InstallationLocationStreet", "Plant room 2");
  continueToWriting();
  // No write runs in this test: success is reported by hand and the lock is then set straight in
  // the pool, so neither the activation value nor the button is needed.
  cubit->onWriteSuccess(*configuration);
  cubit->onContinue();
  // The meter locked (its button after the activation value, as above).
  gateway.bus.withDevice(gateway.busCode(), [](qvbus::Device& d) { d.pools[kLockPool] = {1}; });
  cubit->onReadSuccess(readLockIndicator());
  ASSERT_EQ(cubit->state().screen, MidActivationScreen::completed);
  // The settings are written on their own worker.
  ASSERT_TRUE(test::processEventsUntil([&] { return saving->texts().size() == 2; })) << ::testing::PrintToString(saving->texts());

  // The report, opened later on a fresh read (where both fields are empty), loads its sections.
  const auto report = test::profileUiModelsOf(device)(*configuration).midReportUiModel;
  ASSERT_TRUE(report);
  // A new object that shares nothing with the first autofill but the settings, so whatever it
  // offers must have been stored there.
  MidReportAutofill later(settings, std::make_shared<test::RecordingLogger>());
  const auto& definition = report->contentDefinitions.at(0);
  // The sections are loaded screen by screen: the site belongs to the information screen and the
  // installer to the additional information, so both calls come before the lookups.
  runTask(later.loadInformationStateSectionsCache(InformationScreen::information, definition));
  runTask(later.loadInformationStateSectionsCache(InformationScreen::additionalInformation, definition));
  EXPECT_EQ(later.getAutofillForSection("label_InstallationLocation"),
            (std::map<std::string, std::string>{{"Plant room 2", "Plant room 2"}}));
  EXPECT_EQ(later.getAutofillForSection("label_YourInformation"),
            (std::map<std::string, std::string>{{"Erika Muster", "Erika Muster"}}));
  // The section is loaded but holds no entry, so the answer is an empty map.
  EXPECT_EQ(later.getAutofillForSection("label_Client"), (std::map<std::string, std::string>{}))
      << "no client was typed: nothing remembered";
}

// The view: the confirmation screen plays the finger-on-the-button animation, no higher than 512,
// and the success screen says the workflow is completed.
TEST_F(MidActivationOnSimulator, TheConfirmationPlaysItsAnimationAndTheEndSaysCompleted) {
  // The view shares ownership of the cubit. The fixture's pointer is null after the move, so
  // helpers such as continueToWriting and readLockIndicator cannot be used here and their steps
  // are written out.
  std::shared_ptr<MidActivationCubit> shown = std::move(cubit);
  MidActivationView view(ui_library::Theme::light(), l10n::lookupAppLocalizations(l10n::Locale::parse("en")), shown, [] {});
  // The window is much higher than 512, so the limit checked below cannot come from a mere lack of
  // room.
  view.resize(480, 1400);
  view.show();
  shown->onContinue();
  shown->onDisclaimerReadCheckboxToggled();
  shown->onContinue();
  shown->onWriteSuccess(*configuration);
  test::drainEvents();
  ASSERT_EQ(shown->state().screen, MidActivationScreen::confirm);
  auto* animation = view.findChild<QLabel*>("midActivationAnimation");
  ASSERT_TRUE(animation && animation->movie());
  EXPECT_TRUE(animation->movie()->isValid()) << "the animation is delivered and decodes";
  EXPECT_EQ(animation->movie()->state(), QMovie::Running);
  EXPECT_GT(animation->height(), 0);
  EXPECT_LE(animation->height(), 512);

  // Leaves the confirmation for the reading screen, which has to come before the result of the
  // read is handed in.
  shown->onContinue();
  gateway.bus.withDevice(gateway.busCode(), [](qvbus::Device& d) { d.pools[kLockPool] = {1}; });
  auto read = runTask(gateway.services->readConfiguration(device, {}, {*shown->lockIndicator()}));
  ASSERT_TRUE(read.isSuccess());
  shown->onReadSuccess(*read.successResponse());
  test::drainEvents();
  ASSERT_EQ(shown->state().screen, MidActivationScreen::completed);
  QString texts;
  // Texts hidden inside the view, such as those of a screen no longer shown, are passed over, so
  // the message has to be on the current screen.
  for (auto* text : view.findChildren<ui_library::StyledText*>())
    if (text->isVisibleTo(&view)) texts += text->text() + "\n";
  EXPECT_TRUE(texts.contains("Workflow completed")) << texts.toStdString();
}

// The valve's profile stamps the commissioning time by script when the parameters are left; the
// script's result joins the changes the write takes.
TEST_F(MidActivationOnSimulator, TheProfilesBeforeWriteScriptSetsTheCommissioningTime) {
  auto access = std::make_shared<ui::workflows::FixedDeviceViewAccess>(device, *configuration, gateway.services,
                                                                         std::make_shared<JavaScriptExecutor>());
  // The script runner is given this time and the sixth dependency, the fixed time, is left empty,
  // so the stamp found in the changes comes from the script.
  MidActivationCubit stamped(MidActivationDependencies{
      *configuration, device, test::profileUiModelsOf(device), &test::setOutputs,
      [access](const DeviceConfiguration& c, const std::string& script, const std::vector<std::string>& outputs) {
        return ui::workflows::runBeforeWriteScript(*access, c, script, outputs);
      },
      {}, events, [](const DeviceConfiguration&) {}, {}});
  // Cut to whole seconds, as is the time taken afterwards. A stamp in whole seconds made between
  // the two lies within them, ends included, even when everything happens in the same second.
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  stamped.onContinue();
  const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  ASSERT_EQ(stamped.state().screen, MidActivationScreen::review);
  std::optional<double> stamp;
  // Searched by name, and the value counts only if it is a number; otherwise the stamp stays empty
  // and the check below fails.
  for (const auto& [property, value] : stamped.state().parameters.changes)
    if (property.name == "MidCommissioningTime")
      if (const auto* number = std::get_if<NumberPropertyValue>(&value)) stamp = number->value;
  ASSERT_TRUE(stamp) << "the script's output is among the changes";
  EXPECT_GE(*stamp, static_cast<double>(before));
  EXPECT_LE(*stamp, static_cast<double>(after));
  stamped.close();
}

// The stranger has the same profile and name on a gateway of its own. The refusal must name the
// serial number that was expected, the one of the device being activated, and not the stranger's.
TEST_F(MidActivationOnSimulator, AnotherDeviceAtTheVerificationReadIsRefused) {
  test::SimulatedGateway other;
  other.install("PROFILE_DDV_03_000210", kOtherValve, "VLV-MID 15", {{"MidMeterType", NumberPropertyValue{1}}});
  const auto stranger = other.connect();
  ASSERT_TRUE(stranger);
  const auto refused = cubit->isReadAllowed(*stranger->metadata());
  ASSERT_TRUE(refused.isError());
  ASSERT_TRUE(refused.errorResponse()->is<DeviceWrongSerialNumberException>());
  EXPECT_EQ(dynamic_cast<const DeviceWrongSerialNumberException&>(refused.errorResponse()->exception()).expectedSerialNumber(),
            device->metadata()->serialNumber().representation());
}

class AlreadyActivatedMeter : public MidActivationOnSimulator {
protected:
  void SetUp() override {
    // Must be set before the base SetUp, which reads it while installing the valve; set
    // afterwards, the meter would start unlocked.
    locked = true;
    MidActivationOnSimulator::SetUp();
  }
};

// Locked, the meter keeps its parameters: it refuses every write to them, as the real one does.
TEST_F(AlreadyActivatedMeter, RefusesToChangeItsFinalParameters) {
  for (const char* name : {"MidCommissioningTime", "MidActivation"}) {
    SCOPED_TRACE(name);
    const auto property = *device->deviceProfile()->getDevicePropertyByName(name);
    // Kept to compare with the value after the refused write. MidActivation is 0 on this meter, so
    // a write of 1 that got through would show.
    const auto before = gateway.readOne(device, name);
    auto written = runTask(gateway.services->writeConfiguration(configuration->correlationId(), device,
                                                               PropertyToValueMap{{property, NumberPropertyValue{1}}}, {}, std::nullopt));
    EXPECT_TRUE(written.isError()) << "a locked meter takes no write";
    device = gateway.connect();
    EXPECT_EQ(gateway.readOne(device, name), before);
  }
  EXPECT_FALSE(pressTheButtonOnTheDevice());
}

// The meter is locked although MidActivation is 0, so the abort rests on the lock indicator. No
// write is called, and that 0 is still there afterwards. Leaving the error screen then records a
// completion instead of a cancellation.
TEST_F(AlreadyActivatedMeter, NothingIsWrittenAndLeavingCountsAsCompleted) {
  continueToWriting();
  ASSERT_TRUE(writeFlowAborts());
  cubit->onMeterAlreadyActivated();
  ASSERT_EQ(cubit->state().screen, MidActivationScreen::error);
  EXPECT_TRUE(cubit->state().alreadyActivated());
  EXPECT_EQ(gateway.readOne(device, "MidActivation"), DevicePropertyValue(NumberPropertyValue{0}));
  EXPECT_FALSE(cubit->onBack());
  EXPECT_EQ(events->lines(),
            (std::vector<std::string>{"error MID_ACTIVATION", "completed MID_ACTIVATION ERROR_SCREEN"}));
}

// Typing makes the changes unsaved, back from the review returns to the parameters, and a running
// write offers no back until it is paused. The single event at the end shows that none of these
// steps is recorded, just the closing with the screen it happened on.
TEST_F(MidActivationOnSimulator, BackAndCloseFollowTheScreens) {
  EXPECT_FALSE(cubit->hasUnsavedChanges());
  typeInstaller("Erika");
  EXPECT_TRUE(cubit->hasUnsavedChanges());

  cubit->onContinue();
  EXPECT_TRUE(cubit->onBack());
  EXPECT_EQ(cubit->state().screen, MidActivationScreen::parameters);
  continueToWriting();
  EXPECT_FALSE(cubit->state().backOffered()) << "no back while the write runs";
  cubit->onWritePaused();
  EXPECT_EQ(cubit->state().stepName(), "WRITE_PAUSED");
  EXPECT_TRUE(cubit->onBack());
  EXPECT_EQ(cubit->state().screen, MidActivationScreen::review);
  cubit->onClose();
  EXPECT_EQ(events->lines(), (std::vector<std::string>{"cancelled MID_ACTIVATION REVIEW_CONFIGURATION_SCREEN"}));
}

}  // namespace
}  // namespace halvex::mid
