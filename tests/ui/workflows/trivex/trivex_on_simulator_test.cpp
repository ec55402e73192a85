#include <gtest/gtest.h>

#include <map>

#include "application/workflows/trivex/trivex_device_check.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/communication_errors/error_message_mapper.h"
#include "ui/device_view/parameter_list.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/theme/theme.h"
#include "ui/workflows/trivex/trivex_commissioning_cubit.h"
#include "ui/workflows/trivex/trivex_commissioning_view.h"
#include "ui/workflows/simulated_workflow_support.h"
#include "ui/workflows/view_questions_support.h"

namespace halvex::trivex {
namespace {

using test::runTask;

const SerialNumber kDeviceA(1, 22, 33, 4, 5678, 0, 90, 12);
const SerialNumber kDeviceB(1, 22, 33, 4, 6000, 0, 90, 14);

std::function<ProfileUiModel(const HalvexDevicePtr&, const DeviceConfiguration&)> models() {
  auto executor = std::make_shared<JavaScriptExecutor>();
  return [executor](const HalvexDevicePtr& device, const DeviceConfiguration& configuration) {
    BuildProfileUiModelUseCase::Input input(executor, configuration, device->uiProfile(), device->metadata()->isPowered(), {});
    return BuildProfileUiModelUseCase(input, test::englishNumbers()).execute();
  };
}

// Device A, a Trivex actuator, on one gateway; the candidates for device B on another.
class TrivexOnSimulator : public ::testing::Test {
protected:
  void SetUp() override {
    gatewayA.install("PROFILE_DDV_01_000001", kDeviceA, "ACT-Compact 24", {{"SetPoint", NumberPropertyValue{4200}}});
    deviceA = gatewayA.connect();
    ASSERT_TRUE(deviceA);
    configuration.emplace(gatewayA.readAll(deviceA));
    cubit = std::make_unique<TrivexCommissioningCubit>(dependencies(deviceA));
  }
  TrivexDependencies dependencies(HalvexDevicePtr a) {
    return {std::move(a), [this] { return *configuration; }, models(),
            [](const HalvexDevicePtr&, const DeviceConfiguration& c, const DisplayParameter& p, const std::string& v) {
              return test::setOutputs(c, p, v);
            },
            [this](const DeviceConfiguration& c) { handedBack.push_back(c); }, events, std::nullopt};
  }

  // The twin-damper application: its selection is nested under the first card.
  void chooseTwinDamper() { chooseTwinDamper(*cubit); }
  static void chooseTwinDamper(TrivexCommissioningCubit& on) {
    const auto& root = on.state().selections;
    ASSERT_EQ(root.size(), 1u);
    const auto& twin = root[0].applications.at(1);
    ASSERT_TRUE(twin.nextSelection);
    on.onNextSelection(*twin.nextSelection, twin.name);
    const auto& card = on.state().selections.at(0);
    const auto* workflow = on.workflowOf(card.applications.at(0));
    ASSERT_TRUE(workflow);
    ASSERT_EQ(workflow->steps, 2);
    on.showDeviceAEditParameterScreen(workflow->id, card.applications.at(0).name, card.sectionTitle.en, false);
    ASSERT_EQ(on.state().screen, TrivexScreen::edit);
  }
  PropertyToValueMap write(test::SimulatedGateway& gateway, const HalvexDevicePtr& device) {
    const auto* edit = cubit->state().editScreen();
    EXPECT_TRUE(edit);
    auto written = runTask(gateway.services->writeConfiguration(std::nullopt, device, edit->changes, {}, std::nullopt));
    EXPECT_TRUE(written.isSuccess());
    return *written.successResponse();
  }
  HalvexDevicePtr candidate(const std::string& profile, SerialNumber serial) {
    gatewayB.install(profile, serial, "ACT-Compact 24");
    return gatewayB.connect();
  }

  test::SimulatedGateway gatewayA;
  test::SimulatedGateway gatewayB;
  HalvexDevicePtr deviceA;
  std::optional<DeviceConfiguration> configuration;
  std::vector<DeviceConfiguration> handedBack;
  std::shared_ptr<test::RecordingWorkflowEvents> events = std::make_shared<test::RecordingWorkflowEvents>();
  std::unique_ptr<TrivexCommissioningCubit> cubit;
};

TEST_F(TrivexOnSimulator, TwoDevicesAreCommissionedOneAfterTheOther) {
  chooseTwinDamper();
  const auto profile = deviceA->deviceProfile();
  const auto setPoint = *profile->getDevicePropertyByName("SetPoint");
  const auto controlMode = *profile->getDevicePropertyByName("ControlMode");
  EXPECT_EQ(cubit->state().changes.get(controlMode), DevicePropertyValue(NumberPropertyValue{1})) << "device A's presets";
  DisplayParameter setPointParameter;
  setPointParameter.name = "SetPoint";
  setPointParameter.inputDeviceProperties = setPointParameter.outputDeviceProperties = {setPoint};
  cubit->onPropertyChanged(setPointParameter, "3000");
  EXPECT_TRUE(cubit->state().hasAdditionalDeviceConfigChanges());
  cubit->onWriteButton(std::nullopt);
  ASSERT_EQ(cubit->state().screen, TrivexScreen::writing);
  write(gatewayA, deviceA);
  bool toast = false;
  cubit->onWriteSuccess(*configuration, &toast);
  EXPECT_TRUE(toast);
  EXPECT_EQ(handedBack.size(), 1u);

  // Device B starts from device A's values with its own presets, unread, and cannot go back to A.
  const auto& b = cubit->state();
  ASSERT_EQ(b.screen, TrivexScreen::edit);
  EXPECT_EQ(b.deviceIndex, 1);
  EXPECT_TRUE(b.isUnreadDevice);
  EXPECT_FALSE(b.backEnabled());
  EXPECT_EQ(b.configuration->getValue(setPoint), DevicePropertyValue(NumberPropertyValue{3000}));
  // What device A was written, device B is written too: the values it shows are what it gets.
  EXPECT_EQ(b.changes.get(setPoint), DevicePropertyValue(NumberPropertyValue{3000}));
  EXPECT_EQ(b.changes.get(controlMode), DevicePropertyValue(NumberPropertyValue{1})) << "device B's presets";

  cubit->onConfigureAllParameters();
  ASSERT_EQ(cubit->state().screen, TrivexScreen::reading);
  // Device A itself is refused; a device of a version the workflow does not accept too.
  auto sameAgain = cubit->isOperationAllowed(*gatewayA.connect()->metadata());
  ASSERT_TRUE(sameAgain.isError());
  EXPECT_TRUE(sameAgain.errorResponse()->is<DeviceAlreadyUsedInWorkflowException>());
  const auto meter = candidate("PROFILE_DDV_03_000210", kDeviceB);
  auto foreign = cubit->isOperationAllowed(*meter->metadata());
  ASSERT_TRUE(foreign.isError());
  EXPECT_TRUE(foreign.errorResponse()->is<DeviceNotCompatibleWithInitialDeviceException>());

  const auto deviceB = candidate("PROFILE_DDV_01_000002", kDeviceB);
  ASSERT_TRUE(deviceB);
  auto accepted = cubit->isOperationAllowed(*deviceB->metadata());
  ASSERT_TRUE(accepted.isSuccess()) << accepted.toString();
  EXPECT_TRUE(*accepted.successResponse()) << "the version the workflow lists as compatible";
  cubit->onReadSuccess(deviceB, gatewayB.readAll(deviceB));
  ASSERT_EQ(cubit->state().screen, TrivexScreen::edit);
  EXPECT_TRUE(cubit->state().configureAll);
  EXPECT_TRUE(cubit->state().backEnabled());

  cubit->onWriteButton(std::nullopt);
  write(gatewayB, deviceB);
  cubit->onWriteSuccess(*configuration, &toast);
  EXPECT_FALSE(toast);
  ASSERT_EQ(cubit->state().screen, TrivexScreen::completed);
  EXPECT_EQ(events->lines(), (std::vector<std::string>{"completed TRIVEX_COMMISSIONING"}));
  EXPECT_EQ(handedBack.size(), 1u) << "only device A's result goes to the device view";
}

// Device B read by "Configure all Parameters" after device A was given a set point of 55 %: on
// every way from there to the write, device B, read again, holds each value its screen showed.
// (Back once restored B's read values on the screen but wrote device A's 55 %; an edit on the
// read B's suggested screen was shown on its all-parameters screen but not written.)
TEST_F(TrivexOnSimulator, DeviceBIsWrittenWhatItsScreenShowsOnEveryWayToTheWrite) {
  const auto setPoint = *deviceA->deviceProfile()->getDevicePropertyByName("SetPoint");
  DisplayParameter setPointParameter;
  setPointParameter.name = "SetPoint";
  setPointParameter.inputDeviceProperties = setPointParameter.outputDeviceProperties = {setPoint};
  const struct {
    const char* name;
    std::function<void(TrivexCommissioningCubit&)> afterRead;
    bool configureAll;
  } ways[] = {
      {"written from the all-parameters screen of the read", [](TrivexCommissioningCubit&) {}, true},
      {"back to the suggested screen", [](TrivexCommissioningCubit& c) { c.onBack(); }, false},
      {"back, an edit, all parameters again",
       [&](TrivexCommissioningCubit& c) {
         c.onBack();
         c.onPropertyChanged(setPointParameter, "3000");
         c.onConfigureAllParameters();
       },
       true},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    cubit = std::make_unique<TrivexCommissioningCubit>(dependencies(deviceA));
    ASSERT_NO_FATAL_FAILURE(chooseTwinDamper());
    cubit->onPropertyChanged(setPointParameter, "5500");
    cubit->onWriteButton(std::nullopt);
    write(gatewayA, deviceA);
    cubit->onWriteSuccess(*configuration);
    ASSERT_TRUE(cubit->state().isUnreadDevice);
    cubit->onConfigureAllParameters();
    ASSERT_EQ(cubit->state().screen, TrivexScreen::reading);
    const auto deviceB = candidate("PROFILE_DDV_01_000001", kDeviceB);
    ASSERT_TRUE(deviceB);
    const auto read = gatewayB.readAll(deviceB);
    ASSERT_NE(read.getValue(setPoint), DevicePropertyValue(NumberPropertyValue{5500})) << "device B starts elsewhere";
    cubit->onReadSuccess(deviceB, read);
    way.afterRead(*cubit);

    const auto& edit = cubit->state();
    ASSERT_EQ(edit.screen, TrivexScreen::edit);
    EXPECT_EQ(edit.deviceIndex, 1);
    EXPECT_FALSE(edit.isUnreadDevice);
    EXPECT_EQ(edit.configureAll, way.configureAll);
    const auto shown = *edit.configuration;
    cubit->onWriteButton(std::nullopt);
    write(gatewayB, deviceB);
    const auto again = gatewayB.readAll(deviceB);
    for (const auto& [property, value] : shown.propertyValuePairs()) {
      if (!property.isWritable()) continue;
      EXPECT_EQ(again.getValue(property), std::optional<DevicePropertyValue>(value)) << property.name << ": shown, not held";
    }
  }
}

// The twin damper's settings are headed by the card it was chosen from: in every language that
// heading names the application whole ("Volet double - Réglages"), and so fits device A as well as
// device B (it once named the second actuator over device A's settings).
TEST_F(TrivexOnSimulator, TheSettingsHeadingOfTheTwinDamperNamesTheApplicationInEveryLanguage) {
  const std::map<std::string, std::string> expected{
      {"en", "Twin damper"}, {"de", "Doppelklappe"}, {"es", "Compuerta doble"}, {"fr", "Volet double"},
      {"it", "Serranda doppia"}, {"ru", "Двойная заслонка"}, {"zh", "双风阀"}};
  const auto& twin = cubit->state().selections.at(0).applications.at(1);
  ASSERT_TRUE(twin.nextSelection);
  const auto& card = twin.nextSelection->at(0);
  for (const auto& [language, words] : expected) {
    SCOPED_TRACE(language);
    TrivexCommissioningCubit on(dependencies(deviceA));
    const auto& root = on.state().selections.at(0).applications.at(1);
    on.onNextSelection(*root.nextSelection, root.name);
    const auto* workflow = on.workflowOf(card.applications.at(0));
    ASSERT_TRUE(workflow);
    on.showDeviceAEditParameterScreen(workflow->id, card.applications.at(0).name, card.sectionTitle.inLanguage(language), false);
    // The words of the title stand apart as the heading shows them.
    std::string shown = on.state().sectionPrefix;
    for (std::string::size_type at; (at = shown.find("\u00a0")) != std::string::npos;) shown.replace(at, 2, " ");
    EXPECT_EQ(shown, words);
  }
}

TEST_F(TrivexOnSimulator, ADeviceInAnotherPowerStateIsRefusedBeforeItsSerialNumberIsLookedAt) {
  // Device A read without power (over NFC), the candidate on the bus, which powers it.
  const auto& a = *deviceA->metadata();
  const DeviceMetadata unpoweredA(a.deviceType(), a.serialNumber(), false, DeviceProfileOrigin::assets, a.deviceVersion());
  const auto candidates = {gatewayA.connect(), candidate("PROFILE_DDV_01_000002", kDeviceB)};
  for (const auto& device : candidates) {
    ASSERT_TRUE(device);
    EXPECT_EQ(checkDeviceB(unpoweredA, *device->metadata(), true, std::nullopt), DeviceBCheck::powerStateMismatch);
  }
}

// Device A as a read without power gives it (over NFC); everything else is the device on the bus.
class UnpoweredDevice final : public HalvexDevice {
public:
  explicit UnpoweredDevice(HalvexDevicePtr real) : real_(std::move(real)) {
    const auto& m = *real_->metadata();
    metadata_ = std::make_shared<DeviceMetadata>(m.deviceType(), m.serialNumber(), false, m.deviceProfileOrigin(),
                                                 m.deviceVersion());
  }
  DeviceProfilePtr deviceProfile() const override { return real_->deviceProfile(); }
  const UiProfile& uiProfile() const override { return real_->uiProfile(); }
  DeviceMetadataPtr metadata() const override { return metadata_; }
  PhysicalChannel physicalChannel() const override { return real_->physicalChannel(); }
  QCoro::Task<DeviceConfiguration> readConfiguration(std::vector<DeviceProperty> properties) override {
    co_return co_await real_->readConfiguration(std::move(properties));
  }
  QCoro::Task<PropertyToValueMap> writeConfiguration(PropertyToValueMap values) override {
    co_return co_await real_->writeConfiguration(std::move(values));
  }

private:
  HalvexDevicePtr real_;
  DeviceMetadataPtr metadata_;
};

// The workflow's own check of a connected device B: another power state is refused with the
// failure the connection flows name ("State of the power supply ..."), even for a compatible B
// on the edit screen, and for device A itself before its serial number is compared.
TEST_F(TrivexOnSimulator, TheWorkflowRefusesADeviceBInAnotherPowerState) {
  TrivexCommissioningCubit unpowered(dependencies(std::make_shared<UnpoweredDevice>(deviceA)));
  ASSERT_NO_FATAL_FAILURE(chooseTwinDamper(unpowered));

  const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  for (const auto& device : {candidate("PROFILE_DDV_01_000002", kDeviceB), gatewayA.connect()}) {
    ASSERT_TRUE(device);
    const auto refused = unpowered.isOperationAllowed(*device->metadata());
    ASSERT_TRUE(refused.isError()) << refused.toString();
    EXPECT_TRUE(refused.errorResponse()->is<DeviceBPowerStateMismatchException>()) << refused.toString();
    EXPECT_EQ(ui::ErrorMessageMapper::getDeviceCommunicationErrorMessage(
                  *texts, refused.errorResponse()->pointer(), ConnectionType::nfc, std::nullopt,
                  [] { return std::string("Ovrella"); }),
              "State of the power supply must be the same as on Device A.");
  }
  // The same candidate with device A powered is accepted: the power state alone refused it.
  ASSERT_NO_FATAL_FAILURE(chooseTwinDamper());
  const auto deviceB = gatewayB.connect();
  ASSERT_TRUE(deviceB);
  const auto accepted = cubit->isOperationAllowed(*deviceB->metadata());
  ASSERT_TRUE(accepted.isSuccess()) << accepted.toString();
  EXPECT_TRUE(*accepted.successResponse());
}

// The workflow's view in a window, over its own state holder for device A.
class TrivexViewOnSimulator : public TrivexOnSimulator {
protected:
  void SetUp() override {
    TrivexOnSimulator::SetUp();
    shown = std::make_shared<TrivexCommissioningCubit>(dependencies(deviceA));
    window.resize(1000, 800);
    window.show();
    view = new TrivexCommissioningView(theme, texts, shown, [this] { ++closed; }, {}, &window);
    view->resize(1000, 800);
    view->show();
    test::drainEvents();
  }
  void TearDown() override { delete view; }
  // The application's row on the selection screen, by its English name.
  ui_library::ListItem* row(const QString& name) {
    for (auto* item : view->findChildren<ui_library::ListItem*>("trivexApplication"))
      if (item->isVisible() && item->titleText() && item->titleText()->text() == name) return item;
    return nullptr;
  }

  const ui_library::Theme theme = ui_library::Theme::light();
  const std::shared_ptr<const l10n::AppLocalizations> texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  QWidget window;
  std::shared_ptr<TrivexCommissioningCubit> shown;
  TrivexCommissioningView* view = nullptr;
  int closed = 0;
};

// Applications are rows with an arrow; the twin-damper application shows its warning first:
// "Cancel" stays on the selection, "Continue" opens device A's screen. One without a warning opens at once.
TEST_F(TrivexViewOnSimulator, AnApplicationWithAWarningOpensOnlyAfterContinue) {
  ASSERT_TRUE(row("Single damper"));
  EXPECT_TRUE(row("Single damper")->findChild<ui_library::HalvexIcon*>()) << "the row's arrow";
  test::press(row("Twin damper"));
  ASSERT_EQ(shown->state().screen, TrivexScreen::selection);
  const QString twin = "Kpl actuator or VAV compact controller";
  test::press(row(twin));
  auto* warning = test::shownQuestion(&window);
  ASSERT_TRUE(warning) << "the warning before the application opens";
  const QString said = test::textsOf(warning);
  EXPECT_TRUE(said.contains("Warning")) << said.toStdString();
  EXPECT_TRUE(said.contains("Both actuators get the same settings. Connect the second actuator when asked.")) << said.toStdString();
  test::answer(warning, false);
  EXPECT_FALSE(test::shownQuestion(&window));
  EXPECT_EQ(shown->state().screen, TrivexScreen::selection) << "Cancel only removes the warning";
  test::press(row(twin));
  test::answer(test::shownQuestion(&window), true);
  ASSERT_EQ(shown->state().screen, TrivexScreen::edit);
  EXPECT_EQ(shown->state().workflowId, "twinDamper");
  EXPECT_EQ(shown->state().deviceIndex, 0);

  // Back to the first selection (nothing edited: no question), then the single damper at once.
  test::press(test::shownBack(view));
  test::press(test::shownBack(view));
  ASSERT_TRUE(row("Single damper"));
  test::press(row("Single damper"));
  EXPECT_FALSE(test::shownQuestion(&window));
  ASSERT_EQ(shown->state().screen, TrivexScreen::edit);
  EXPECT_EQ(shown->state().workflowId, "singleDamper");
}

// Back from an edit screen with changes beyond the presets asks first: "No" keeps the screen and
// the edit, "Yes" goes back to the selection; without such changes back goes at once.
TEST_F(TrivexViewOnSimulator, BackFromAnEditScreenWithEditsAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(chooseTwinDamper(*shown));
  test::drainEvents();
  test::press(test::shownBack(view));
  EXPECT_FALSE(test::shownQuestion(&window)) << "the presets alone are no edit";
  ASSERT_EQ(shown->state().screen, TrivexScreen::selection);
  test::press(test::shownBack(view));  // the nested selection back to the first

  ASSERT_NO_FATAL_FAILURE(chooseTwinDamper(*shown));
  DisplayParameter setPoint;
  setPoint.name = "SetPoint";
  setPoint.inputDeviceProperties = setPoint.outputDeviceProperties = {*deviceA->deviceProfile()->getDevicePropertyByName("SetPoint")};
  shown->onPropertyChanged(setPoint, "3000");
  ASSERT_TRUE(shown->state().hasAdditionalDeviceConfigChanges());
  test::drainEvents();
  test::press(test::shownBack(view));
  auto* asked = test::shownQuestion(&window);
  ASSERT_TRUE(asked) << "back with an edit asks";
  EXPECT_TRUE(test::textsOf(asked).contains("All unwritten changes will be lost")) << test::textsOf(asked).toStdString();
  test::answer(asked, false);
  EXPECT_EQ(shown->state().screen, TrivexScreen::edit);
  EXPECT_TRUE(shown->state().hasAdditionalDeviceConfigChanges()) << "No keeps the edit";
  test::press(test::shownBack(view));
  test::answer(test::shownQuestion(&window), true);
  EXPECT_EQ(shown->state().screen, TrivexScreen::selection);
  EXPECT_EQ(closed, 0) << "back from an edit screen stays in the workflow";
}

// A value that differs from what the device held when the screen began is drawn in the primary
// colour, one that does not in the plain one.
TEST_F(TrivexViewOnSimulator, ChangedValuesAreMarked) {
  ASSERT_NO_FATAL_FAILURE(chooseTwinDamper(*shown));
  test::drainEvents();
  // On the screen shown now (the one it replaced goes later).
  const auto setPointColour = [this]() -> std::optional<QColor> {
    for (auto* field : view->screen()->findChildren<ui::ExpandableInputField*>()) {
      const auto texts = field->findChildren<ui_library::StyledText*>();
      if (field->isVisible() && !texts.empty() && texts.front()->text() == "Set point" && field->shownValue())
        return field->shownValue()->style().color;
    }
    return std::nullopt;
  };
  const QColor primary = theme.colorScheme.primary;
  ASSERT_TRUE(setPointColour()) << "device A's screen shows the set point";
  EXPECT_NE(*setPointColour(), primary) << "the set point device A holds";
  DisplayParameter setPoint;
  setPoint.name = "SetPoint";
  setPoint.inputDeviceProperties = setPoint.outputDeviceProperties = {*deviceA->deviceProfile()->getDevicePropertyByName("SetPoint")};
  shown->onPropertyChanged(setPoint, "3000");
  test::drainEvents();
  ASSERT_TRUE(setPointColour());
  EXPECT_EQ(*setPointColour(), primary) << "the edited set point";
}

// "Configure all Parameters" is 512 wide and centred in a window wider than 769, and takes the
// whole width in a narrower one, also after the window changed its size.
TEST_F(TrivexViewOnSimulator, ConfigureAllParametersIs512WideInAWideWindow) {
  ASSERT_NO_FATAL_FAILURE(chooseTwinDamper(*shown));
  test::drainEvents();
  const auto button = [this]() -> ui_library::HalvexButton* {
    for (auto* shownButton : view->screen()->findChildren<ui_library::HalvexButton*>())
      if (shownButton->isVisible() && shownButton->options().text == "Configure all Parameters") return shownButton;
    return nullptr;
  };
  ASSERT_TRUE(button());
  EXPECT_EQ(button()->width(), 512);
  const QRect inView(button()->mapTo(view, QPoint(0, 0)), button()->size());
  EXPECT_LE(std::abs(inView.center().x() - view->width() / 2), 40) << "centred";
  for (const int width : {700, 1000}) {
    SCOPED_TRACE(width);
    window.resize(width, 800);
    view->resize(width, 800);
    test::drainEvents();
    ASSERT_TRUE(button());
    if (width > 769) {
      EXPECT_EQ(button()->width(), 512);
    } else {
      EXPECT_EQ(button()->width(), button()->parentWidget()->width()) << "the whole width";
      EXPECT_GT(button()->width(), 512);
    }
  }
}

TEST(TrivexDeviceCheck, AcceptsTheSameVersionOrAListedOneAndNeedsVersionInformation) {
  const auto meta = [](int serial, std::optional<DeviceVersion> version) {
    return DeviceMetadata("ACT", SerialNumber(1, 2, 3, 4, serial, 0, 1, 1), true, DeviceProfileOrigin::assets, version);
  };
  const std::vector<TrivexDhvDdv> listed{{1, 2}};
  const struct {
    const char* name;
    std::optional<DeviceVersion> a, b;
    std::optional<std::vector<TrivexDhvDdv>> compatible;
    bool previousIsEdit;
    DeviceBCheck expected;
  } cases[] = {
      {"same version, nothing listed", DeviceVersion(1, 1), DeviceVersion(1, 1), std::nullopt, true, DeviceBCheck::accepted},
      {"listed version", DeviceVersion(1, 1), DeviceVersion(1, 2), listed, true, DeviceBCheck::accepted},
      {"other version", DeviceVersion(1, 1), DeviceVersion(3, 0x210), listed, true, DeviceBCheck::notCompatible},
      {"B without version", DeviceVersion(1, 1), std::nullopt, listed, true, DeviceBCheck::notCompatible},
      {"A without version counts as (0, 0)", std::nullopt, DeviceVersion(0, 0), std::nullopt, true, DeviceBCheck::accepted},
      {"no edit screen before", DeviceVersion(1, 1), DeviceVersion(1, 1), std::nullopt, false, DeviceBCheck::noEditScreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checkDeviceB(meta(1, c.a), meta(2, c.b), c.previousIsEdit, c.compatible), c.expected);
  }
}

}  // namespace
}  // namespace halvex::trivex
