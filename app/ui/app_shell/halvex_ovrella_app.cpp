/*
 * Builds the application's root widget and connects its screens to the services. The constructor
 * installs the state holders and settles the language before it creates the root view, whose pages
 * come from buildRoute; the main screen receives its tab routes and hooks from
 * mainScreenDependencies. Settings and licence streams then drive text changes and the licence
 * prompt. A language change deletes and rebuilds the root view while route stacks and state
 * holders live on, so everything that builds pages must bear being run again.
 */
#include "ui/app_shell/halvex_ovrella_app.h"

#include "ui/authentication/authentication_wrapper.h"

#include <QVBoxLayout>

#include "application/repositories/app_configuration_repository.h"
#include "application/services/help_resources_service/help_resources_service.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "application/use_cases/unit/localized_number_rounder.h"
#include "application/use_cases/unit/number_locale.h"
#include "cloud_communication/api_factory/client_api_factory.h"
#include "cloud_communication/feed/feed_api.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/theme/text_style.h"
#include "hostlink/user_locale_settings.h"
#include "infrastructure/data_provider/app_info_repository.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/async/tasks.h"
#include "shared/base/url_launcher.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"
#include "ui/authentication/login_screen.h"
#include "ui/ble/ble_gateway_settings.h"
#include "ui/common/common_widgets.h"
#include "ui/common/screen_kit.h"
#include "ui/licence_agreement/licence_agreement_views.h"
#include "ui/registration/register_screen.h"
#include "ui/settings/settings_tab.h"
#include "ui/common/exit_app.h"
#include "ui/connect_hub/connect_device_widget.h"
#include "ui/device_view/debug_data/debug_data_widget.h"
#include "ui/device_view/device_cubit_wiring.h"
#include "ui/device_view/device_routes.h"
#include "ui/device_view/parameter_list.h"
#include "ui/ble/ble_routes.h"
#include "ui/connect_hub/connect_routes.h"
#include "ui/nfc/nfc_ble_flows.h"
#include "ui/feed/feed_screen.h"
#include "ui/help_screen/help_screen.h"
#include "ui/maintenance_notification/maintenance_notification_card.h"
#include "ui/manufacturing_tool/manufacturing_tool_page.h"
#include "ui/usb/usb_flow_pages.h"
#include "ui/screen_layout/screen_layout_model.h"
#include "ui/version_checker/version_checker_views.h"

namespace halvex::ui {

using namespace ui_library;

// Matches the system's locale to a supported one before looking the texts up. These texts serve
// until the settings name a language.
std::shared_ptr<const l10n::AppLocalizations> systemLanguageTexts() {
  const auto system = l10n::Locale::parse(hostlink::UserLocaleSettings().localeName());
  return l10n::lookupAppLocalizations(l10n::resolveLocale(system, l10n::allSupportedLocales()));
}

namespace {

// The signed-in user's events from the cloud, through a feed client of this worker.
QCoro::Task<Result<std::vector<cloud::Feed>, cloud::CloudError>> fetchFeeds() {
  auto api = std::make_shared<cloud::FeedApi>(cloud::ClientApiFactory::instance()->feedClient());
  // The coroutine's frame holds api, which keeps the client alive until the answer has arrived.
  auto fetching = api->getFeeds();
  auto result = co_await std::move(fetching);
  co_return result;
}

// The connect-device reset lets go of the BLE gateway before the USB one.
QCoro::Task<void> disconnectBleGateway(std::shared_ptr<ble::BleGatewayManager> gateways) {
  // The plain call is wrapped in a task so that it fits the same list of closers as the USB side's
  // switchGateway.
  gateways->disconnectFromGateway();
  co_return;
}

// The program's window, when the engine runs one (not in tests of the screens).
std::shared_ptr<WindowManager> windowManagerIfAny(ioc::ServiceProvider& locator) {
  try {
    // A failed lookup becomes null, so whoever receives the window manager must accept its
    // absence.
    return locator.get<WindowManager>();
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

HalvexOvrellaApp::HalvexOvrellaApp(const startup::AppColors& colors, QWidget* parent)
    : QWidget(parent),
      theme_(Theme::light(QColor::fromRgba(colors.primary), QColor::fromRgba(colors.secondary))),
      texts_(systemLanguageTexts()),
      holders_(std::make_unique<AppStateHolders>()) {
  setObjectName("halvexOvrellaApp");
  // This setting lives outside the widget, so the destructor has to clear it again.
  units::setInterfaceLanguage(std::string(texts_->localeName()));
  registerHalvexTextFont();
  // Ownership stays with holders_; only a plain pointer is installed. It comes before the first
  // screens are built, as these look up their state here.
  AppStateHolders::install(holders_.get());
  auto locator = ioc::serviceLocator();
  appName_ = locator->get<settings::AppInfoRepository>()->getAppName();
  mainCubit_ = std::make_shared<MainCubit>(locator->get<settings::DebugSettingsService>(),
                                           locator->get<ErrorLogHandler>(),
                                           locator->get<usb::ExternalQvBusMasterListener>(),
                                           locator->get<settings::GeneralSettingsServices>());
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, theme_.colorScheme.surface);
  setPalette(palette);
  // Before the main screen is built: its first frame shows the stored language.
  followLanguage();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rootView_ = new NavigatorView(root_, [this](const std::string& name, const RouteArguments& arguments) {
    return buildRoute(name, arguments);
  });
  layout->addWidget(rootView_);

  auto screen = holders_->screenCubit();
  // These are the same three tabs whose routes mainScreenDependencies wraps with login and
  // registration; keep both lists alike.
  for (TabKind kind : {TabKind::home, TabKind::settings, TabKind::feed}) {
    authenticationNavigators_.push_back(std::make_unique<AuthenticationNavigator>(
        screen->state().tabOf(kind)->navigator(), holders_->navigationCubit(),
        locator->get<cloud::AuthenticationService>()->userStream()));
  }
  holders_->authenticationCubit();
  followLicenseAgreement();

  // Not awaited: it goes on after the constructor has returned, and therefore gets the shared
  // services rather than this widget.
  fireAndForget(logoutOnFreshInstall(locator->get<settings::AppInfoRepository>(),
                                     locator->get<cloud::AuthenticationService>()));
}

// Subscribes first and starts loading afterwards, so a result that arrives later is not missed.
// The current state is then read as well, and a language seen twice does no harm because setTexts
// ignores the one already shown.
void HalvexOvrellaApp::followLanguage() {
  auto settings = holders_->generalSettingsCubit();
  // Becomes null when the widget is destroyed, so a queued call that still runs afterwards does
  // nothing.
  QPointer<HalvexOvrellaApp> self(this);
  // Later: the change may come from a widget of the main screen that the new texts rebuild.
  languageStates_ = settings->stream().listen([self](const GeneralSettingsState& state) {
    // No language is known yet; the texts shown now stay.
    if (!state.locale) return;
    auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse(*state.locale));
    QMetaObject::invokeMethod(
        self, [self, texts] { if (self) self->setTexts(texts); }, Qt::QueuedConnection);
  });
  // A load that another holder of the cubit started, or that ends at once from the cached
  // settings, has emitted before this listener: its state counts too.
  if (!settings->state().locale)
    fireAndForget(settings->loadLanguageSettings(hostlink::UserLocaleSettings().localeName()));
  if (const auto locale = settings->state().locale) {
    auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse(*locale));
    // The constructor calls this before it has made the layout and the root view. setTexts needs
    // both, so at that stage the texts are only exchanged.
    if (rootView_ == nullptr) texts_ = std::move(texts);
    else setTexts(std::move(texts));
  }
}

void HalvexOvrellaApp::followLicenseAgreement() {
  auto license = holders_->licenseAgreementCubit();
  licenseStates_ = license->stream().listen([this](const LicenseAgreementState& state) { onLicenseState(state); });
  // The start-up check may have ended before this subscription (the settings tab looks the holder
  // up while the main screen is built): its state counts too, once this root is in its window and
  // the window's width is known.
  QMetaObject::invokeMethod(
      this, [this] { onLicenseState(holders_->licenseAgreementCubit()->state()); }, Qt::QueuedConnection);
}

// Called by the stream and once more by the queued start-up check, so the same state can arrive
// twice. The test of the top route and the isShown test keep a second prompt from opening.
void HalvexOvrellaApp::onLicenseState(const LicenseAgreementState& state) {
  if (state.kind != LicenseAgreementStateKind::toBeAccepted) return;
  if (ui_library::isMobile(windowWidthOf(this))) {
    if (const auto* top = root_.top(); top != nullptr && top->name == "/license-agreement") return;
    // In a narrow window the agreement takes the place of the top root route instead of covering
    // it. The page built for it gets a callback that puts "/" back.
    root_.pushReplacementNamed("/license-agreement", {LicenseAgreementArguments{true}});
    return;
  }
  // Made at the first need and used again for later prompts.
  if (!licensePopup_) licensePopup_ = HalvexPopup::of(this, theme_);
  if (licensePopup_->isShown()) return;
  LicenseAgreementViewContext context{theme_, texts_, holders_->licenseAgreementCubit(), appName_, nullptr};
  auto launcher = ioc::serviceLocator()->get<UrlLauncher>();
  context.openLink = [launcher](const QUrl& url) { fireAndForget(launcher->launch(url.toString().toStdString())); };
  // The close handler gets a plain pointer, so the modal does not prolong the life of the popup
  // that shows it; licensePopup_ keeps the popup.
  HalvexPopup* popup = licensePopup_.get();
  licensePopup_->show(new LicenseAgreementModal(context, true, [popup] { popup->remove(); }));
}

HalvexOvrellaApp::~HalvexOvrellaApp() {
  // The views must go while the cubits, holders and route stacks they use still exist. Left to
  // QWidget's destructor, they would be deleted only after this class's members are gone.
  delete rootView_;
  rootView_ = nullptr;
  // The main screen was deleted together with the root view, so the pointer would dangle.
  mainScreen_ = nullptr;
  if (mainCubit_) mainCubit_->close();
  // Null unless buildRoute found both debug services registered.
  if (debugData_) debugData_->close();
  units::setInterfaceLanguage(std::nullopt);
}

void HalvexOvrellaApp::setTexts(std::shared_ptr<const l10n::AppLocalizations> texts) {
  // Saves a full rebuild when a settings state arrives that changed something other than the
  // language.
  if (texts->localeName() == texts_->localeName()) return;
  texts_ = std::move(texts);
  // Set before the new view is made, so that widgets built below already find the new language.
  units::setInterfaceLanguage(std::string(texts_->localeName()));
  // The tab stacks live in the tabs, so a rebuilt main screen shows the same routes.
  auto* layout = this->layout();
  layout->removeWidget(rootView_);
  delete rootView_;
  mainScreen_ = nullptr;
  // The new view works on the same root_ stack, so a root route that was open, such as
  // "/version-checker", is shown again.
  rootView_ = new NavigatorView(root_, [this](const std::string& name, const RouteArguments& arguments) {
    return buildRoute(name, arguments);
  });
  layout->addWidget(rootView_);
}

// Only the licence and version checker pages are picked by name. Every other name, "/" included,
// leads to the main screen.
QWidget* HalvexOvrellaApp::buildRoute(const std::string& name, const RouteArguments& arguments) {
  if (name == "/license-agreement") {
    LicenseAgreementArguments shown;
    // An any_cast to the wrong type would throw; with this test a missing or foreign argument just
    // leaves the defaults in place.
    if (!arguments.empty() && arguments.front().type() == typeid(LicenseAgreementArguments))
      shown = std::any_cast<LicenseAgreementArguments>(arguments.front());
    LicenseAgreementViewContext context{theme_, texts_, holders_->licenseAgreementCubit(), appName_, nullptr};
    auto launcher = ioc::serviceLocator()->get<UrlLauncher>();
    context.openLink = [launcher](const QUrl& url) { fireAndForget(launcher->launch(url.toString().toStdString())); };
    return new LicenseAgreementScreen(
        context, shown, [this] { root_.pushReplacementNamed("/"); }, [this] { root_.maybePop(); });
  }
  if (name == "/version-checker") {
    VersionCheckerScreen::Actions actions;
    actions.showMainScreen = [this] { root_.pushReplacementNamed("/"); };
    return new VersionCheckerScreen(theme_, texts_, holders_->versionCheckerCubit(), appName_, actions);
  }
  // Each call builds another main screen, and the member refers to the latest one.
  mainScreen_ = new MainScreen(mainScreenDependencies());
  auto locator = ioc::serviceLocator();
  if (locator->isRegistered<DebugDataService>() && locator->isRegistered<settings::DebugSettingsService>()) {
    auto debugSettings = locator->get<settings::DebugSettingsService>();
    // The cubit is kept across rebuilds of the main screen, while the widget that shows it is made
    // anew each time.
    if (!debugData_)
      debugData_ = DebugDataCubit::create(
          locator->get<DebugDataService>(),
          storedThenChanges([debugSettings] { return debugSettings->getStatsForNerds(); }, debugSettings->statsForNerdsStream()));
    auto debugSettingsCubit = holders_->debugSettingsCubit();
    // The main screen is the Qt parent and deletes this widget, which is why no pointer is kept.
    new DebugDataWidget(theme_, texts_, debugData_,
                        [debugSettingsCubit] { fireAndForget(debugSettingsCubit->setStatsForNerds(false)); },
                        mainScreen_);
  }
  // The converter's low-battery toast lives as long as the main screen.
  if (locator->isRegistered<ble::BleGatewayManager>())
    new BleLowBatteryToastWidget(std::make_shared<BleLowBatteryToastCubit>(locator->get<ble::BleGatewayManager>()), mainScreen_);
  return mainScreen_;
}

// Runs for each main screen that is built. Some closures read members when they are called, others
// hold copies taken now, so a new language reaches all pages only because setTexts rebuilds the
// main screen.
MainScreenDependencies HalvexOvrellaApp::mainScreenDependencies() {
  auto locator = ioc::serviceLocator();
  MainScreenDependencies d;
  d.theme = theme_;
  d.texts = texts_;
  d.screen = holders_->screenCubit();
  d.navigation = holders_->navigationCubit();
  d.main = mainCubit_;
  d.windowManager = windowManagerIfAny(*locator);
  auto usb = locator->get<usb::UsbDeviceConnectorHandler>();
  d.usb = usb;
  // The BLE closer is added only if its manager is registered; the USB closer is there in either
  // case and comes last.
  std::vector<std::function<QCoro::Task<void>()>> closeGateways;
  if (locator->isRegistered<ble::BleGatewayManager>()) {
    auto ble = locator->get<ble::BleGatewayManager>();
    closeGateways.push_back([ble] { return disconnectBleGateway(ble); });
  }
  closeGateways.push_back([usb] { return usb->switchGateway(); });
  d.onConnectDevice = [screen = d.screen, closeGateways] { fireAndForget(connectDeviceReset(screen, closeGateways)); };
  // Through the one debug settings holder, so the settings card's switch follows the banner's tap.
  auto debugSettings = holders_->debugSettingsCubit();
  d.toggleStatistics = [debugSettings] { fireAndForget(debugSettings->toggleStatsForNerds()); };
  d.showVersionCheckerRoute = [this] { root_.pushReplacementNamed("/version-checker"); };
  auto versionCubit = holders_->versionCheckerCubit();
  d.versionCheckerDialog = [this, versionCubit](std::function<void()> close) -> QWidget* {
    return new VersionCheckerModal(theme_, texts_, versionCubit, appName_, std::move(close));
  };

  auto launcher = locator->get<UrlLauncher>();
  auto maintenance = holders_->maintenanceNotificationCubit();
  // A function instead of a widget, because the home and help tabs each show a card and a widget
  // can have only one parent.
  auto maintenanceCard = [this, maintenance, launcher] {
    return new MaintenanceNotificationCard(theme_, texts_, maintenance, launcher);
  };
  // A plain pointer into the tab's state, captured by many closures below. The tab and its
  // navigator must outlive the pages and flows that use it.
  RouteStack* homeStack = &d.screen->state().homeTab()->navigator();
  auto connectHub = [this, locator, homeStack, screen = d.screen] {
    ConnectDeviceDependencies hub;
    // A new cubit for each hub, made when the home page is built rather than with the
    // dependencies.
    hub.cubit = std::make_shared<ConnectDeviceCubit>(locator->get<settings::GeneralSettingsServices>(),
                                                     locator->get<OsApi>());
    hub.connectionType = locator->get<ConnectionTypeService>();
    hub.homeNavigator = homeStack;
    hub.screen = screen;
    return new ConnectDeviceWidget(ConnectScreenContext{theme_, texts_, appName_}, hub);
  };
  FlowViewEnvironment flows;
  flows.theme = theme_;
  // A copy of the shared pointer: these flows keep the texts of this moment.
  flows.texts = texts_;
  flows.appName = appName_;
  flows.screen = d.screen;
  flows.connectionType = locator->get<ConnectionTypeService>();
  flows.usb = usb;
  flows.setTabNavigationBarDisabled = [navigation = d.navigation](bool disabled) { navigation->setTabNavigationBarDisabled(disabled); };
  flows.setConnectDeviceButtonVisible = [screen = d.screen](bool visible) { screen->setConnectDeviceButtonVisibleOnHomeTab(visible); };
  flows.popToHome = [homeStack] { homeStack->popUntilNamed("/"); };
  // Replaces the top route, so repeated reads do not pile up on the home stack.
  flows.restartReadRoute = [homeStack] { homeStack->pushReplacementNamed("/read_device"); };
  // The connection screens on the USB road of the read and write flows.
  const UsbWorkflowContext usbContext{{theme_, texts_, appName_}, d.screen, std::nullopt, contactSupportFromLocator()};
  // The USB screens have to be in place before flows is handed to the factories below.
  flows.discovery = usbDiscoveryScreens(usbContext, UsbDiscoveryServices::fromLocator());
  flows.statusPage = usbWorkflowStatusPages(usbContext, usb);
  // Workflows write through the same flow as the parameter window.
  workflows::setWriteFlowFactory(workflows::deviceWriteFlowFactory(flows));
  // These factories are set for the whole program, not for this widget, so building another main
  // screen sets them again.
  workflows::setReadFlowFactory(workflows::deviceReadFlowFactory(flows));
  // ...and show their parameters in its section cards.
  workflows::setSectionListFactory(sectionCardListFactory(std::make_shared<units::LocalizedNumberRounder>()));
  // Also repeated with every main screen, so it has to bear being called more than once.
  registerDeliveredWorkflowViews();
  flows.nfcBle = std::make_shared<NfcBleFlowParts>();
  flows.nfcBle->screen = d.screen;
  flows.nfcBle->navigation = d.navigation;
  // Makes new parts at each call; a firmware update opens on the home tab's stack.
  flows.nfcBle->bleFlow = [homeStack] {
    BleFlowParts parts;
    parts.discoveryHooks.openFirmwareUpdate = firmwareUpdateOpener(homeStack);
    return parts;
  };
  DeviceRoutesEnvironment deviceRoutes;
  // This takes a copy, so a field of flows that is assigned after this line would not reach the
  // device routes.
  deviceRoutes.flows = flows;
  deviceRoutes.look = {theme_, texts_, std::make_shared<units::LocalizedNumberRounder>()};
  deviceRoutes.home = homeStack;
  // Without a configuration repository the cloud counts as unsupported; the registration test must
  // come first, as get() is then not called.
  deviceRoutes.features.cloudSupported = locator->isRegistered<app_configuration::AppConfigurationRepository>() &&
                                         locator->get<app_configuration::AppConfigurationRepository>()->get().cloudSupported;
  deviceRoutes.features.setTabNavigationBarDisabled = flows.setTabNavigationBarDisabled;
  deviceRoutes.features.setConnectDeviceButtonVisible = flows.setConnectDeviceButtonVisible;
  deviceRoutes.features.openLogin = [homeStack](std::function<void()> afterClosed) {
    // The lambda captures nothing on purpose of lifetime: the coroutine still waits for the login
    // page after the lambda object is gone, and captures would go with it. Parameters are copied
    // into the coroutine's frame and stay valid.
    fireAndForget([](RouteStack* home, std::function<void()> after) -> QCoro::Task<void> {
      auto closed = home->pushNamed("/login");
      co_await closed;
      // The closed page's result is not looked at, so this runs whether or not somebody signed in.
      if (after) after();
    }(homeStack, std::move(afterClosed)));
  };
  if (locator->isRegistered<UrlLauncher>())
    deviceRoutes.features.requestAccess = roleDocumentationOpener(locator->get<UrlLauncher>(), texts_);
  auto generalSettings = locator->get<settings::GeneralSettingsServices>();
  deviceRoutes.features.setCloudConnectionEnabled = [generalSettings](bool enabled) {
    fireAndForget(generalSettings->setCloudConnectionEnabled(enabled));
  };
  d.routes[TabKind::home] = [this, maintenanceCard, connectHub, deviceRoutes, homeStack, screen = d.screen](
                                const std::string& name, const RouteArguments& arguments) -> QWidget* {
    if (name == "/simulateDevice")
      return makeSimulateDeviceRoute(ConnectScreenContext{theme_, texts_, appName_}, homeStack, screen);
    if (name == kBleGatewayFirmwareUpdateRoute)
      return makeBleGatewayFirmwareUpdateRoute(theme_, texts_, homeStack, arguments, screen);
    // A null page means that the name is not a device route. What remains is the home screen,
    // reached silently for "/" and with a warning for an unknown name.
    if (auto* page = buildDeviceRoute(deviceRoutes, name, arguments)) return page;
    if (name != "/") {
      logging::LoggerFactoryInstance::getLoggerByName("HomeTabNavigator")
          ->warning("No page for the route {Route} yet; showing the home screen", {name});
    }
    // The home screen: maintenance notice above the connect hub, with the sign-in invitation below
    // them while nobody is signed in.
    auto content = [maintenanceCard, connectHub]() -> QWidget* {
      // The layout makes both cards children of page, so deleting page deletes them too.
      auto* page = new QWidget;
      auto* column = new QVBoxLayout(page);
      column->setContentsMargins(0, 0, 0, 0);
      column->addWidget(maintenanceCard());
      column->addWidget(connectHub());
      return page;
    };
    auto section = [this, homeStack]() -> QWidget* { return authenticationSectionOfLocator(theme_, texts_, homeStack); };
    return new AuthenticationWrapper(holders_->authenticationCubit(), content, section);
  };
  auto authentication = locator->get<cloud::AuthenticationService>();
  FeedControllerFactory feeds([] { return fetchFeeds(); });
  RouteStack* feedStack = &d.screen->state().feedTab()->navigator();
  d.routes[TabKind::feed] = [this, feeds, authentication, feedStack](const std::string&, const RouteArguments&) -> QWidget* {
    // Shared by the screen and its controller, so that what the controller loads appears on the
    // screen. Each build of the route starts with a new model.
    auto model = std::make_shared<FeedViewModel>();
    // Signed out, the message comes with the invitation to sign in, as on the home tab.
    auto signedOutPage = [this, feedStack](std::function<QWidget*()> message) -> QWidget* {
      auto section = [this, feedStack]() -> QWidget* { return authenticationSectionOfLocator(theme_, texts_, feedStack); };
      return new AuthenticationWrapper(holders_->authenticationCubit(), std::move(message), section);
    };
    return new FeedScreen(theme_, texts_, authentication, model, feeds.create(model), feedStack, signedOutPage);
  };
  d.routes[TabKind::help] = [this, locator, launcher, maintenanceCard](const std::string&, const RouteArguments&) -> QWidget* {
    // The services are looked up when the help page is built, not when the dependencies are
    // collected.
    auto help = std::make_shared<HelpScreenCubit>(
        locator->get<storage::StoragePathProvider>(), locator->get<usb::UsbDeviceConnectorHandler>(), launcher,
        windowManagerIfAny(*locator), usb::UsbBusMonitorProvider::create(locator->get<storage::StoragePathProvider>()));
    auto resources = std::make_shared<HelpResourcesCubit>(locator->get<app_configuration::HelpResourcesService>());
    return new HelpScreen(theme_, texts_, help, resources, maintenanceCard());
  };
  RouteStack* settingsStack = &d.screen->state().settingsTab()->navigator();
  d.routes[TabKind::settings] = [this, settingsStack](const std::string& name, const RouteArguments& arguments) -> QWidget* {
    if (name == "/usb_gateway_settings")
      return makeUsbGatewaySettingsRoute(ConnectScreenContext{theme_, texts_, appName_}, settingsStack);
    if (name == kBleGatewaySettingsRoute) return makeBleGatewaySettingsRoute(theme_, texts_, settingsStack);
    // Names not handled above, "/" among them, are left to the settings tab's own builder.
    return buildSettingsTabRoute({theme_, texts_, holders_.get(), settingsStack, &root_}, name, arguments);
  };
  d.routes[TabKind::manufacturingTool] = [this, locator](const std::string&, const RouteArguments&) {
    return makeManufacturingToolPage(theme_, texts_, *locator, windowManagerIfAny(*locator));
  };
  d.routes[TabKind::versionChecker] = [this, versionCubit](const std::string&, const RouteArguments&) -> QWidget* {
    // No actions are given here, unlike on the root route, where one of them returns to the main
    // screen.
    return new VersionCheckerScreen(theme_, texts_, versionCubit, appName_, {});
  };
  // Has to follow the assignments above: it wraps the builders stored there, and before them the
  // entries would be empty functions.
  for (TabKind kind : {TabKind::home, TabKind::settings, TabKind::feed})
    d.routes[kind] = withAuthentication(kind, d.routes[kind]);
  return d;
}

RouteBuilder HalvexOvrellaApp::withAuthentication(TabKind tab, RouteBuilder builder) {
  // Login and registration open on the stack of the tab they were asked from, so the other tabs
  // keep their routes.
  RouteStack* stack = &holders_->screenCubit()->state().tabOf(tab)->navigator();
  auto authentication = ioc::serviceLocator()->get<cloud::AuthenticationService>();
  RouteBuilder login = [this, stack, authentication](const std::string&, const RouteArguments&) -> QWidget* {
    return new LoginScreen(theme_, texts_, authentication, stack);
  };
  RouteBuilder registration = [this, stack](const std::string&, const RouteArguments& arguments) -> QWidget* {
    auto locator = ioc::serviceLocator();
    auto* screen = new RegisterScreen(theme_, texts_, locator->get<cloud::RegistrationService>(), stack);
    // The first argument may carry a callback for the finished registration. The pointer form of
    // any_cast gives null for another type, so a foreign argument is ignored instead of throwing.
    if (!arguments.empty())
      if (const auto* onRegistered = std::any_cast<std::function<void(const QString&)>>(&arguments.front()))
        screen->setOnRegistered(*onRegistered);
    // The tap handler holds its own reference, which keeps the presenter alive after this function
    // returns.
    auto presenter = std::make_shared<WebsitePresenter>(locator->get<UrlLauncher>());
    screen->form()->setOnTermsTapped([presenter] { fireAndForget(presenter->presentTermsAndConditions()); });
    return screen;
  };
  return AuthenticationNavigator::routes(login, registration, std::move(builder));
}

}  // namespace halvex::ui
