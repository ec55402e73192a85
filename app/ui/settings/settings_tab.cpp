/*
 * Turns a route name of the settings tab into a page: the demo-mode page for its own name, the
 * settings page for the rest. The settings page is described as a set of card factories handed to
 * SettingsScreen, and a factory that returns null leaves its card out. Factories copy the context
 * and look services up in the service locator when they run. Cubits shared with the rest of the
 * root come from the holders, while the others are made in the factory and handed to their card.
 * Holders and navigators are plain pointers in the context, so they must outlive the pages and
 * their callbacks.
 */
#include "ui/settings/settings_tab.h"

#include "application/repositories/app_configuration_repository.h"
#include "shared/async/tasks.h"
#include "shared/env/shared_env.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform_information/app_information_provider.h"
#include "ui/common/common_widgets.h"
#include "ui/authentication/authentication_wrapper.h"
#include "application/env/env.h"
#include "ui/settings/account_cards.h"
#include "ui/settings/delete_account_card.h"
#include "ui/settings/usb_gateway_settings_card.h"
#include "ui/ble/ble_gateway_settings_card.h"
#include "ui/ble/ble_routes.h"
#include "shared/platform/engine_host.h"
#include "ui/settings/debug_settings_card.h"
#include "ui/settings/report_outbox.h"
#include "ui/settings/unit_settings.h"
#include "ui/settings/demo_mode_settings.h"
#include "ui/settings/licence_card.h"
#include "ui/licence_agreement/licence_agreement_views.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "shared/base/url_launcher.h"
#include "ui/settings/qv_channel_configuration.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "ui/services/ui_services.h"
#include "ui/settings/settings_page_place.h"
#include "ui/settings/settings_screen.h"

namespace halvex::ui {

// With version "2.4.0", build "118" and revision "a1b2c3d" this gives "2.4.0+118.a1b2c3d"; with an
// empty revision it stops at "2.4.0+118", without a trailing dot.
std::string fullVersionText() {
  std::string text = env::SharedEnv::appVersion() + "+" + env::SharedEnv::buildNumber();
  if (const std::string revision = env::SharedEnv::sourceRevision(); !revision.empty()) text += "." + revision;
  return text;
}

namespace {

// The public ICP filing registry of the mainland-China editions.
const std::string kIcpRegistryUrl = "https://beian.miit.gov.cn/";

// The agreement for reading: a page on mobile widths, else a dialog; no actions either way.
void openLicenseAgreementForReading(const SettingsTabContext& c, std::shared_ptr<UrlLauncher> launcher,
                                    QWidget* anchor) {
  // The load is started but not awaited, so the page or dialog opens at once and the agreement
  // arrives through the cubit. It comes before the width check because both ways of showing it
  // need it.
  auto license = c.holders->licenseAgreementCubit();
  fireAndForget(license->loadLicenseAgreement(false));
  // The width is that of the anchor's window at the moment of the call. On a mobile width without
  // a root navigator nothing opens; there is no fallback to the dialog.
  if (ui_library::isMobile(windowWidthOf(anchor))) {
    if (c.rootNavigator) c.rootNavigator->pushNamed("/license-agreement", {LicenseAgreementArguments{false}});
    return;
  }
  // The link callback holds its own share of the launcher, so links keep working for as long as
  // the dialog does, whatever happens to the card that opened it.
  LicenseAgreementViewContext context{c.theme, c.texts, license, {}, [launcher](const QUrl& url) {
                                        fireAndForget(launcher->launch(url.toString().toStdString()));
                                      }};
  // One reading dialog at a time; its handle stays until the next one replaces it.
  // Never destroyed: it may outlive the application object at exit.
  static auto* reading = new std::unique_ptr<ui_library::HalvexPopup>();
  *reading = ui_library::HalvexPopup::of(anchor, c.theme);
  // Closing goes through remove() and leaves the static handle filled, so the popup object is not
  // destroyed in the middle of the dialog's own callback.
  ui_library::HalvexPopup* shown = reading->get();
  shown->show(new LicenseAgreementModal(context, false, [shown] { shown->remove(); }));
}

// Where the settings page of a root stands: it outlives the page, which a new language builds anew.
// Known by the root's screen holder, so a later root never takes over an earlier one's place.
std::shared_ptr<SettingsPagePlace> settingsPagePlaceOf(AppStateHolders& holders) {
  // A weak pointer, so remembering the root does not keep its screen cubit alive. Once that cubit
  // is gone, lock() gives null, which differs from a living root's cubit and leads to a new place.
  static std::weak_ptr<ScreenCubit> owner;
  static std::shared_ptr<SettingsPagePlace> place;
  const auto screen = holders.screenCubit();
  // Root A gets place 1, and gets place 1 again when its page is rebuilt. Root B then gets place 2
  // and becomes the remembered owner. Just one owner is kept, so asking for A after B would make a
  // fresh place.
  if (!place || owner.lock() != screen) {
    owner = screen;
    place = std::make_shared<SettingsPagePlace>();
  }
  return place;
}

// Fills in one factory per card and hands them over together. The factories capture the context by
// value because `c` is only a reference to the caller's object; the order of the assignments here
// does not decide the order on the page.
QWidget* settingsScreen(const SettingsTabContext& c) {
  auto locator = ioc::serviceLocator();
  SettingsScreenCards cards;
  // Read once and used for both the page and the general settings card, so the two cannot disagree
  // about cloud support.
  cards.cloudSupported = cloudSupportedOfLocator();
  cards.generalSettings = [c, supported = cards.cloudSupported]() -> QWidget* {
    GeneralSettingsCardActions actions;
    RouteStack* navigator = c.navigator;
    // Just the navigator pointer is captured, not the whole context. The name pushed here must
    // match the one tested in buildSettingsTabRoute, or the settings page would open again
    // instead.
    actions.openDemoModeSettings = [navigator] {
      if (navigator) navigator->pushNamed("/demo_mode_settings");
    };
    // The callback shares ownership of the cubit, so signing out does not have to go back through
    // the holders later.
    auto authentication = c.holders->authenticationCubit();
    // Switching the cloud off signs out also while the cloud is down: no "Logout failed" then.
    actions.signOut = [authentication] { fireAndForget(authentication->revokeAuthenticatedUser(false, false)); };
    return new GeneralSettingsCard(c.theme, c.texts, c.holders->generalSettingsCubit(), supported, actions);
  };
  cards.appVersion = [c, locator]() -> QWidget* {
    // Stays empty when no information provider is registered; the card is still made and shows the
    // version.
    std::string name;
    if (locator->isRegistered<platform_information::AppInformationProvider>())
      name = locator->get<platform_information::AppInformationProvider>()->appDisplayName();
    // This is the same cubit the debug settings card gets, so taps counted here change the state
    // that card works with.
    auto debug = c.holders->debugSettingsCubit();
    return new AppVersionCard(c.theme, *c.texts, qtext(name), qtext(fullVersionText()),
                              [debug] { fireAndForget(debug->incrementDebugModeEnablerClickCounter()); });
  };
  // The storage paths, the device data repository and the clipboard are optional and passed on as
  // null when not registered. The authentication and report services are fetched without asking,
  // so they have to be registered before the page is built.
  cards.reportOutbox = [c]() -> QWidget* {
    auto locator = ioc::serviceLocator();
    std::shared_ptr<storage::StoragePathProvider> paths;
    if (locator->isRegistered<storage::StoragePathProvider>()) paths = locator->get<storage::StoragePathProvider>();
    std::shared_ptr<device_data::DeviceDataJobRepository> deviceData;
    if (locator->isRegistered<device_data::DeviceDataJobRepository>())
      deviceData = locator->get<device_data::DeviceDataJobRepository>();
    auto cubit = std::make_shared<ReportOutboxCubit>(locator->get<cloud::AuthenticationService>(),
                                                     locator->get<report::ReportService>(), paths, deviceData);
    cubit->start();
    std::shared_ptr<ClipboardServices> clipboard;
    if (locator->isRegistered<ClipboardServices>()) clipboard = locator->get<ClipboardServices>();
    return new ReportOutboxCard(c.theme, c.texts, cubit, clipboard);
  };
  cards.unitSettings = [c]() -> QWidget* {
    // This cubit belongs to the one card: UnitSettingsCard closes it in its destructor, so it must
    // not be shared with another widget.
    auto cubit = std::make_shared<SettingsCubit>(ioc::serviceLocator()->get<settings::SettingsRepository>());
    // Has to follow make_shared: the load takes a strong reference to the cubit from itself, which
    // does not exist yet inside the constructor.
    cubit->start();
    return new UnitSettingsCard(c.theme, c.texts, cubit);
  };
  // The configuration service decides whether there is a card at all. The bus scanner is optional,
  // and without one the cubit is made with a null scanner.
  cards.qvChannelConfiguration = [c]() -> QWidget* {
    auto locator = ioc::serviceLocator();
    if (!locator->isRegistered<usb::QvChannelConfigurationService>()) return nullptr;
    std::shared_ptr<usb::QvBusScannerHandler> scanner;
    if (locator->isRegistered<usb::QvBusScannerHandler>()) scanner = locator->get<usb::QvBusScannerHandler>();
    auto cubit = QvChannelConfigurationCubit::forScanner(locator->get<usb::QvChannelConfigurationService>(), scanner);
    return new ui_library::LabeledCard(c.theme, qtext(c.texts->qvChannelConfiguration()),
                                       new QvChannelConfigurationCardContent(c.theme, c.texts, cubit), nullptr,
                                       std::nullopt);
  };
  cards.license = [c]() -> QWidget* {
    auto locator = ioc::serviceLocator();
    auto launcher = locator->get<UrlLauncher>();
    // The cubit and the reading dialog use the same launcher. The registry address is passed in
    // any edition; this factory makes no choice by edition.
    auto cubit = std::make_shared<LicenseCubit>(locator->get<settings::GeneralSettingsServices>(), launcher,
                                                locator->get<app_configuration::LicenseAgreementService>(),
                                                kIcpRegistryUrl);
    cubit->start();
    // The widget handed to the callback becomes the anchor, which settles both the window whose
    // width is measured and where the dialog is attached.
    return new LicenseCard(c.theme, *c.texts, cubit,
                           [c, launcher](QWidget* from) { openLicenseAgreementForReading(c, launcher, from); });
  };
  cards.debugSettings = [c]() -> QWidget* {
    return new DebugSettingsCard(c.theme, c.texts, c.holders->debugSettingsCubit());
  };
  cards.userAccount = [c]() -> QWidget* {
    // The sign-in section is passed as a function rather than a widget, so it is built only when
    // the card asks for it.
    return new UserAccountCard(c.theme, c.texts, c.holders->authenticationCubit(),
                               [c] { return authenticationSectionOfLocator(c.theme, c.texts, c.navigator); });
  };
  // Hidden while no converter is connected, so always with the desktop's converter link.
  cards.bleGatewaySettings = [c]() -> QWidget* {
    auto locator = ioc::serviceLocator();
    // The converter link needs the engine's lifecycle channel.
    if (!EngineHost::isAttached() || !locator->isRegistered<ble::BleGatewayManager>()) return nullptr;
    RouteStack* navigator = c.navigator;
    return new BleGatewaySettingsCard(c.theme, c.texts, locator->get<ble::BleGatewayManager>(), [navigator] {
      if (navigator) navigator->pushNamed(kBleGatewaySettingsRoute);
    });
  };
  cards.usbGatewaySettings = [c]() -> QWidget* {
    auto locator = ioc::serviceLocator();
    // The cubit listens to both services, so one of them alone is not enough. When both are
    // registered the card is made even with no gateway open; it then hides itself and appears once
    // one is opened.
    if (!locator->isRegistered<usb::UsbDeviceConnectorHandler>() || !locator->isRegistered<usb::UsbGatewayScanner>())
      return nullptr;
    auto cubit = std::make_shared<UsbGatewaySettingsCardCubit>(locator->get<usb::UsbDeviceConnectorHandler>(),
                                                               locator->get<usb::UsbGatewayScanner>());
    RouteStack* navigator = c.navigator;
    return new UsbGatewaySettingsCard(c.theme, c.texts, cubit, [navigator] {
      if (navigator) navigator->pushNamed("/usb_gateway_settings");
    });
  };
  cards.accountSettings = [c]() -> QWidget* {
    auto locator = ioc::serviceLocator();
    return new AccountSettingsCard(c.theme, c.texts, c.holders->authenticationCubit(),
                                   locator->get<InternetConnectionServices>(), locator->get<UrlLauncher>(),
                                   env::HalvexUrls::redirectAccountSettingsUrl());
  };
  cards.deleteAccount = [c]() -> QWidget* {
    auto locator = ioc::serviceLocator();
    // Filled by position, so the order here must follow the order of the members in
    // AccountCardServices.
    AccountCardServices services{locator->get<cloud::AuthenticationService>(), locator->get<InternetConnectionServices>(),
                                 locator->get<report::ReportService>(), locator->get<UrlLauncher>()};
    return new DeleteAccountCard(c.theme, c.texts, c.holders->authenticationCubit(), std::move(services),
                                 env::HalvexUrls::redirectDeleteAccountUrl());
  };
  auto* page = new SettingsScreen(c.theme, cards);
  // The keeper comes after the page because it works on the finished one. A page rebuilt for the
  // same root is given the same place object, which is how the place carries over.
  if (c.holders) new SettingsPagePlaceKeeper(page, settingsPagePlaceOf(*c.holders));
  return page;
}

}  // namespace

// Does not return null for an unknown name: anything but the demo-mode name falls through to the
// settings page. The route arguments are not used.
QWidget* buildSettingsTabRoute(const SettingsTabContext& context, const std::string& name, const RouteArguments&) {
  if (name == "/demo_mode_settings") {
    // A new cubit for each opening of the page. The page gets a callback for going back instead of
    // the navigator itself, and without a navigator that callback does nothing.
    auto cubit = std::make_shared<DemoModeSettingsCubit>(ioc::serviceLocator()->get<settings::GeneralSettingsServices>());
    RouteStack* navigator = context.navigator;
    return new DemoModeSettingsWidget(context.theme, context.texts, cubit, [navigator] {
      if (navigator) navigator->maybePop();
    });
  }
  return settingsScreen(context);
}

}  // namespace halvex::ui
