/*
 * Checks what happens between pressing a device feature button and either opening the feature or
 * showing a warning. DeviceFeaturesCubit gets hand-written fakes for the user, the internet
 * connection, the event log and the device, but real settings services from the locator. A press
 * checks what its action requires, such as power, identity, connection, cloud setting or user
 * role, and raises a flag; the fixture's listener turns raised flags into names that tests
 * compare. The pressed button stays in the state as a lock until its run ends. The last tests
 * cover the warning's texts and its request button.
 */
#include <gtest/gtest.h>

#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"
#include "ui/device_features/device_features_cubit.h"
#include "ui/device_features/device_features_widget.h"
#include "l10n/app_localizations_delegate.h"
#include "application/env/env.h"
#include "shared/base/url_launcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

namespace halvex::ui {
namespace {

// getUser() has three outcomes: the stored user or none, a GeneralAuthenticationException, or a
// plain runtime_error; with both failure flags set the first one wins. The exceptions leave a
// coroutine, so they surface where the caller awaits the task, not at the call.
class FakeAuthentication final : public cloud::AuthenticationService {
public:
  std::optional<cloud::HalvexCloudUserDto> user;
  bool fails = false;
  bool throwsOther = false;
  QCoro::Task<Result<bool, cloud::AuthenticationError>> authenticate(std::string, std::string) override {
    co_return Result<bool, cloud::AuthenticationError>::success(true);
  }
  QCoro::Task<bool> isAuthenticated() override { co_return user.has_value(); }
  QCoro::Task<void> revokeAuthentication() override { co_return; }
  QCoro::Task<std::optional<cloud::HalvexCloudUserDto>> getUser() override {
    if (fails) throw cloud::GeneralAuthenticationException("no user service");
    if (throwsOther) throw std::runtime_error("neither cloud nor cached user");
    co_return user;
  }
  // Nothing is ever added to the subject, so sign-in changes during a run are not simulated.
  Stream<std::optional<cloud::HalvexCloudUserDto>> userStream() override { return subject_.stream(); }

private:
  BroadcastSubject<std::optional<cloud::HalvexCloudUserDto>> subject_;
};

class FakeInternet final : public InternetConnectionServices {
public:
  bool online = true;
  QCoro::Task<bool> isConnected() override { co_return online; }
};

// Writes started and cancelled events as short texts in call order, so one comparison checks kind,
// workflow, place and order. The other submissions are ignored.
class WorkflowEvents final : public cloud::LogSearchEventsService {
public:
  std::vector<std::string> events;
  QCoro::Task<void> submitLogs(std::vector<logging::LogEvent>, std::optional<CorrelationId>) override { co_return; }
  QCoro::Task<void> submitAppCrashed(std::optional<CorrelationId>, const UnrecoverableError&, std::string) override { co_return; }
  QCoro::Task<void> submitRenderingError(std::optional<CorrelationId>, const RenderingError&, std::string) override { co_return; }
  QCoro::Task<void> submitRuntimeError(std::optional<CorrelationId>, const UncategorizedError&, std::string) override { co_return; }
  QCoro::Task<void> submitWorkflowStarted(std::optional<CorrelationId>, DeviceMetadataPtr, std::string workflow,
                                          std::optional<std::string>) override {
    events.push_back("started " + workflow);
    co_return;
  }
  QCoro::Task<void> submitWorkflowCancelled(std::optional<std::string> place, std::optional<CorrelationId>, DeviceMetadataPtr,
                                            std::string workflow) override {
    events.push_back("cancelled " + workflow + " at " + place.value_or(""));
    co_return;
  }
};

// A device with or without power and cloud identity.
class Metadata final : public DeviceMetadata {
public:
  // withProof fills both optional identity values or neither, so a test switches the identity as a
  // whole.
  Metadata(bool powered, bool withProof)
      : DeviceMetadata("ACT", SerialNumber(1, 2, 3, 4, 5, 6, 7, 8), powered, DeviceProfileOrigin::assets, std::nullopt,
                       std::nullopt, withProof ? std::optional<std::string>("04A1B2C3D4E5F6") : std::nullopt,
                       withProof ? std::optional<std::string>("5EC12345") : std::nullopt) {}
};

// Offers its metadata and a fixed channel. The members that throw mark what these tests must not
// reach: a use of them fails loudly instead of returning made-up data.
class Device final : public HalvexDevice {
public:
  explicit Device(DeviceMetadataPtr metadata) : metadata_(std::move(metadata)) {}
  DeviceProfilePtr deviceProfile() const override { return nullptr; }
  const UiProfile& uiProfile() const override { throw std::logic_error("unused"); }
  DeviceMetadataPtr metadata() const override { return metadata_; }
  PhysicalChannel physicalChannel() const override { return PhysicalChannel::servicePlug; }
  QCoro::Task<DeviceConfiguration> readConfiguration(std::vector<DeviceProperty>) override { throw std::logic_error("unused"); }
  QCoro::Task<PropertyToValueMap> writeConfiguration(PropertyToValueMap) override { throw std::logic_error("unused"); }

private:
  DeviceMetadataPtr metadata_;
};

ButtonPropertyUiModel button(ButtonAction action, std::string title = "Feature") {
  ButtonPropertyUiModel model;
  model.kind = WidgetType::button;
  model.buttonAction = action;
  model.displayParameter.name = "Button" + std::to_string(static_cast<int>(action));
  model.displayTitle = TranslatedString::simple(title);
  return model;
}

class DeviceFeaturesCubitTest : public test::SettingsFixture {
protected:
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) {
      settings::addSettingsRepository(s);
      settings::addGeneralSettingsServices(s);
    });
    settingsServices = ioc::serviceLocator()->get<settings::GeneralSettingsServices>();
  }

  // Builds a cubit whose device and configuration share one metadata object and starts to record
  // its flags. The listener adds a name for a flag in each emission that has it set, so a flag
  // left up through two emissions appears twice; a test that expects one name therefore also
  // catches a flag that stays up. Cancel the subscription before asking for the next cubit.
  std::shared_ptr<DeviceFeaturesCubit> make(bool powered, bool withProof) {
    auto metadata = std::make_shared<Metadata>(powered, withProof);
    DeviceConfiguration configuration(metadata, nullptr, PhysicalChannel::nfc, {});
    auto cubit = DeviceFeaturesCubit::create({authentication, internet, settingsServices, events,
                                              std::make_shared<Device>(metadata), configuration});
    subscription = cubit->stream().listen([this](const DeviceFeaturesState& s) {
      for (auto [flag, name] : flagNames())
        if (s.*flag) raised.push_back(name);
    });
    return cubit;
  }
  static std::vector<std::pair<bool DeviceFeaturesState::*, std::string>> flagNames() {
    return {{&DeviceFeaturesState::showDeviceReadUnpoweredWarning, "unpowered"},
            {&DeviceFeaturesState::showNoInternetConnectionWarning, "no internet"},
            {&DeviceFeaturesState::showCloudConnectionDisabledWarning, "cloud off"},
            {&DeviceFeaturesState::showSomethingWentWrongWarning, "something went wrong"},
            {&DeviceFeaturesState::showNotSupportedOverUsbWarning, "not over USB"},
            {&DeviceFeaturesState::showUnauthorizedWarning, "unauthorized"},
            {&DeviceFeaturesState::logInRequired, "log in"},
            {&DeviceFeaturesState::shouldNavigate, "navigate"}};
  }

  std::shared_ptr<FakeAuthentication> authentication = std::make_shared<FakeAuthentication>();
  std::shared_ptr<FakeInternet> internet = std::make_shared<FakeInternet>();
  std::shared_ptr<WorkflowEvents> events = std::make_shared<WorkflowEvents>();
  std::shared_ptr<settings::GeneralSettingsServices> settingsServices;
  std::vector<std::string> raised;
  Subscription subscription;
};

// No value means the roles are not known, which is different from a known list with nothing in it.
cloud::HalvexCloudUserDto userWith(std::optional<std::vector<cloud::HalvexCloudUserRole>> roles) {
  cloud::HalvexCloudUserDto user;
  user.id = "user-1";
  user.roles = std::move(roles);
  return user;
}

// Each row sets up a device, a connection, a cloud setting and a user, presses one button and
// expects exactly one flag. Rows that miss two requirements show the order: the one named
// "identity before internet" lacks both, and since it ends in "not over USB", identity is checked
// first.
TEST_F(DeviceFeaturesCubitTest, ChecksStopAtTheFirstUnmetRequirementInTheirOrder) {
  const auto commissioner = std::vector<cloud::HalvexCloudUserRole>{cloud::HalvexCloudUserRole::meteringCommissioner};
  // enablePoe navigates with all four switches off, so a button's action decides which checks run.
  // For MID activation a missing user gives "log in" while online but "no internet" while offline,
  // so the connection is looked at before a login is asked for.
  const struct {
    const char* what;
    ButtonAction action;
    bool powered, identity, online, cloudOn;
    std::optional<cloud::HalvexCloudUserDto> user;
    const char* outcome;
  } cases[] = {
      {"requires nothing", ButtonAction::enablePoe, false, false, false, false, std::nullopt, "navigate"},
      {"unpowered", ButtonAction::resetConfiguration, false, true, true, true, std::nullopt, "unpowered"},
      {"identity before internet", ButtonAction::showReports, true, false, false, true, std::nullopt, "not over USB"},
      {"reports offline", ButtonAction::showReports, true, true, false, true, std::nullopt, "no internet"},
      {"reports with cloud off", ButtonAction::showReports, true, true, true, false, std::nullopt, "cloud off"},
      {"reports", ButtonAction::showReports, true, true, true, true, std::nullopt, "navigate"},
      {"MID with cloud off", ButtonAction::startMidActivation, true, true, true, false, userWith(commissioner), "cloud off"},
      {"MID without user online", ButtonAction::startMidActivation, true, true, true, true, std::nullopt, "log in"},
      {"MID without user offline", ButtonAction::startMidActivation, true, true, false, true, std::nullopt, "no internet"},
      {"MID without role", ButtonAction::startMidActivation, true, true, true, true, userWith({}), "unauthorized"},
      {"MID roles unknown offline", ButtonAction::startMidActivation, true, true, false, true, userWith(std::nullopt), "no internet"},
      {"MID with role", ButtonAction::startMidActivation, true, true, true, true, userWith(commissioner), "navigate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    raised.clear();
    internet->online = c.online;
    authentication->user = c.user;
    test::runTask(settingsServices->setCloudConnectionEnabled(c.cloudOn));
    auto cubit = make(c.powered, c.identity);
    test::runTask(cubit->onButtonAction(button(c.action)));
    EXPECT_EQ(raised, std::vector<std::string>{c.outcome});
    // A one-shot flag is cleared in the next emission; the button stays the lock until its run ends.
    EXPECT_FALSE(cubit->state().shouldNavigate);
    EXPECT_TRUE(cubit->state().currentButton);
    EXPECT_FALSE(cubit->state().showLoader) << "fast checks never show the loader";
    subscription.cancel();
  }
}

TEST_F(DeviceFeaturesCubitTest, ARunningButtonLocksThePanelUntilItsRunEndsAndCancelsAreReported) {
  auto cubit = make(false, true);
  // The device is unpowered, so the reset stops at its warning and keeps its button as the lock.
  test::runTask(cubit->onButtonAction(button(ButtonAction::resetConfiguration)));
  raised.clear();
  // enablePoe has no requirements, so it would raise "navigate" at once if the lock let it
  // through.
  test::runTask(cubit->onButtonAction(button(ButtonAction::enablePoe)));
  EXPECT_TRUE(raised.empty()) << "a second button while one runs does nothing";
  EXPECT_EQ(cubit->state().currentButton->buttonAction, ButtonAction::resetConfiguration);

  cubit->onCanceled("DEVICE_UNPOWERED_DIALOG");
  EXPECT_FALSE(cubit->state().currentButton);
  // The press refused by the lock left no started event; just the first button's start and its
  // cancellation at the named dialog are reported.
  EXPECT_EQ(events->events, (std::vector<std::string>{"started CONFIGURATION_RESET",
                                                      "cancelled CONFIGURATION_RESET at DEVICE_UNPOWERED_DIALOG"}));
  test::runTask(cubit->onButtonAction(button(ButtonAction::enablePoe)));
  EXPECT_EQ(raised, std::vector<std::string>{"navigate"});
}

// A retry takes the button held in the state and runs the checks anew with the settings of that
// moment: the first run ends in "cloud off", the setting is switched on, and the second run
// reaches "navigate". Both belong to one workflow, so one started event is expected.
TEST_F(DeviceFeaturesCubitTest, RetryChecksAgainWithoutASecondStartedEvent) {
  test::runTask(settingsServices->setCloudConnectionEnabled(false));
  authentication->user = userWith(std::vector{cloud::HalvexCloudUserRole::meteringCommissioner});
  auto cubit = make(true, true);
  test::runTask(cubit->onButtonAction(button(ButtonAction::startMidActivation)));
  test::runTask(settingsServices->setCloudConnectionEnabled(true));
  test::runTask(cubit->onRetry());
  EXPECT_EQ(raised, (std::vector<std::string>{"cloud off", "navigate"}));
  EXPECT_EQ(events->events, std::vector<std::string>{"started MID_ACTIVATION"});
}

// Both kinds of failure show the same warning, but the lock ends differently. After a
// GeneralAuthenticationException the test closes the popup through onCanceled() to free the
// button; after the other exception the cubit drops it by itself, and the check passes without
// that call.
TEST_F(DeviceFeaturesCubitTest, FailuresOfTheUserServiceNeverLeaveTheDeviceViewLocked) {
  for (bool generalFailure : {true, false}) {
    SCOPED_TRACE(generalFailure ? "sign-in state unknown" : "unexpected failure");
    raised.clear();
    authentication->fails = generalFailure;
    authentication->throwsOther = !generalFailure;
    auto cubit = make(true, true);
    test::runTask(cubit->onButtonAction(button(ButtonAction::startMidActivation)));
    EXPECT_EQ(raised, std::vector<std::string>{"something went wrong"});
    if (generalFailure) cubit->onCanceled("ERROR_DIALOG");  // the popup's OK
    EXPECT_FALSE(cubit->state().currentButton);
    subscription.cancel();
  }
}

// Reports success without opening a browser and keeps the addresses for comparison.
class RecordingLauncher final : public UrlLauncher {
public:
  std::vector<std::string> launched;
  QCoro::Task<bool> launch(std::string url) override {
    launched.push_back(std::move(url));
    co_return true;
  }
};

// "Request" in the unauthorized warning: the role documentation opens in the browser, tagged with
// the interface language (languages without their own page get the English one).
TEST_F(DeviceFeaturesCubitTest, RequestInTheUnauthorizedWarningOpensTheRoleDocumentationInTheInterfaceLanguage) {
  const std::string base = env::HalvexUrls::redirectVudActivationUrl("");
  for (auto [language, tag] : std::vector<std::pair<std::string, std::string>>{{"it", "it_IT"}, {"es", "en_GB"}, {"de", "de_CH"}}) {
    SCOPED_TRACE(language);
    // The user is known and has an empty list of roles, so the press ends in the unauthorized
    // warning that carries the request button.
    authentication->user = userWith(std::vector<cloud::HalvexCloudUserRole>{});
    auto launcher = std::make_shared<RecordingLauncher>();
    auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse(language));
    FeaturesPanelEnvironment environment;
    // The opener is made from the same texts as the panel, which is where the language comes from.
    environment.requestAccess = roleDocumentationOpener(launcher, texts);
    const auto activation = button(ButtonAction::startMidActivation, "MID activation");
    SectionUiModel section{std::nullopt, {activation}};
    QWidget window;
    window.resize(1000, 800);
    auto* panel = new DeviceFeaturesWidget(ui_library::Theme::light(), texts, make(true, true), {section}, environment, &window);
    window.show();
    panel->press(activation);
    // The checks run as a coroutine, so the warning may not exist yet when press() returns; it is
    // awaited by its object name.
    ASSERT_TRUE(test::processEventsUntil([&] { return window.findChild<QWidget*>("featureWarning") != nullptr; }, std::chrono::seconds(5)));
    QAbstractButton* request = nullptr;
    for (auto* b : window.findChild<QWidget*>("featureWarning")->findChildren<QAbstractButton*>())
      if (b->text() == QString::fromStdString(std::string(texts->requestAccess()))) request = b;
    ASSERT_TRUE(request);
    QTest::mouseClick(request, Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return !launcher->launched.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(launcher->launched, std::vector<std::string>{base + tag});
    EXPECT_FALSE(panel->cubit()->state().currentButton) << "the press ends the button's run";
    subscription.cancel();
  }
}

// featureWarningFor() turns a state into texts without a cubit or a window, so the state is set by
// hand. One state object is changed step by step, and flags set earlier stay up unless cleared.
TEST(FeatureWarnings, EachFlagGetsItsTextsAndTheFirstFlagWins) {
  const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  DeviceFeaturesState state;
  // The button's title becomes the beginning of the warning's title, as in "Device reports not
  // supported over USB".
  state.currentButton = button(ButtonAction::showReports, "Device reports");
  state.showNotSupportedOverUsbWarning = true;
  auto warning = featureWarningFor(state, *texts);
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->title, "Device reports not supported over USB");
  EXPECT_EQ(warning->buttons.at(0).place, "NOT_SUPPORTED_OVER_USB_DIALOG");

  state.showNotSupportedOverUsbWarning = false;
  state.currentButton = button(ButtonAction::startMidActivation);
  state.showUnauthorizedWarning = true;
  warning = featureWarningFor(state, *texts);
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->text, "User role Metering Commissioner is missing. Ask your administrator for this permission!");

  state.showDeviceReadUnpoweredWarning = true;  // comes first
  // The unauthorized flag is still set, so two flags compete here and the power warning wins.
  EXPECT_EQ(featureWarningFor(state, *texts)->title, "Device read without power");
  EXPECT_FALSE(featureWarningFor(DeviceFeaturesState{}, *texts));
}

}  // namespace
}  // namespace halvex::ui
