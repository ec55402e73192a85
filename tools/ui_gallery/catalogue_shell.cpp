// The application shell's screens in each of their states, at every width class, built on
// stand-ins of the services they follow.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/ioc/service_provider.h"
#include "ui/app_shell/unrecoverable_state_app.h"
#include "ui/common/common_widgets.h"
#include "ui/common/responsive_grid_layout.h"
#include "ui/common/screen_kit.h"
#include "ui/feed/feed_screen.h"
#include "ui/help_screen/help_screen.h"
#include "ui/main/main_screen.h"
#include "ui/maintenance_notification/maintenance_notification_card.h"
#include "ui/version_checker/version_checker_views.h"
#include "ui_gallery/gallery.h"
#include "ui_gallery/gallery_support.h"
#include "ui_gallery/settings_stand_ins.h"
#include "ui_gallery/shell_stand_ins.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
using namespace ui;
const std::string kStatusPage = "https://status.halvex.example/";

// The status is emitted by hand, so the card shows it without waiting for the service. Each call
// makes a new cubit, which keeps the cards of different entries independent of one another.
std::shared_ptr<MaintenanceNotificationCubit> maintenanceIn(cloud::CloudStatus status) {
  auto cubit = keep(std::make_shared<MaintenanceNotificationCubit>(nullptr, keep(std::make_shared<stand_ins::MaintenanceService>()),
                                                                    kStatusPage));
  cubit->emitState({status, kStatusPage});
  return cubit;
}

// The card is created without a parent. The caller has to put it into a layout, hand it to another
// widget or give it a parent itself.
QWidget* maintenanceCard(const Theme& theme, cloud::CloudStatus status) {
  return new MaintenanceNotificationCard(theme, english(), maintenanceIn(status), keep(std::make_shared<stand_ins::UrlLauncher>()));
}

// Without a value the cubit stays in its first state, and with one it reports a loaded update.
// True stands for an update that can be skipped, shown as "optional update", and false for a
// required one.
std::shared_ptr<VersionCheckerCubit> versionCubit(std::optional<bool> skippable) {
  auto cubit = keep(std::make_shared<VersionCheckerCubit>(keep(std::make_shared<stand_ins::UrlLauncher>()),
                                                          keep(std::make_shared<stand_ins::VersionChecker>()),
                                                          "https://bff.halvex.example/redirect/download-app/windows"));
  if (skippable) cubit->emitState(VersionCheckerLoaded{true, *skippable, 1});
  return cubit;
}

cloud::Feed feedEvent(const char* topic, const char* device, const char* oldOwner, const char* newOwner, int minute) {
  cloud::Feed feed;
  feed.oldOwner = cloud::HalvexIdentifier{oldOwner, "o", true};
  feed.newOwner = cloud::HalvexIdentifier{newOwner, "n", true};
  feed.eventId = {"event", "e", true};
  feed.deviceId = {device, "d", true};
  // The minute is counted in seconds from a fixed start, so minute 3 lies 180 seconds after minute
  // 0. Fixed times keep the events the same from run to run.
  feed.timestamp = std::chrono::system_clock::from_time_t(1767225600 + minute * 60);
  feed.feedEventType = topic;
  return feed;
}

// The minutes fall from 3 to 0, so the list is already in order from newest to oldest. Three
// events concern a device transfer in its different stages and the last one a renamed device.
std::vector<cloud::Feed> demoFeed() {
  return {feedEvent("INITIATED_DEVICE_TRANSFER", "Actuator 12233-45678", "anna.berg@example.com", "ben.kurz@example.com", 3),
          feedEvent("ACCEPTED_DEVICE_TRANSFER", "Heat meter 12233-45679", "anna.berg@example.com", "ben.kurz@example.com", 2),
          feedEvent("REJECTED_DEVICE_TRANSFER", "Valve 40017-11200", "anna.berg@example.com", "carla.diaz@example.com", 1),
          feedEvent("DEVICE_RENAMED", "Sensor 30001-00042", "", "", 0)};
}

// The feed's answer for a gallery state.
QCoro::Task<Result<std::vector<cloud::Feed>, cloud::CloudError>> demoFeedAnswer(QString state) {
  using FeedResult = Result<std::vector<cloud::Feed>, cloud::CloudError>;
  // The state is a value parameter, so the coroutine has its own copy however long it lives. Any
  // name other than these two, "refreshing" among them, gets the four demo events, and no branch
  // waits for anything before it answers.
  if (state == QLatin1String("failed")) co_return FeedResult::error(cloud::CloudError::of(cloud::NoConnectionException()));
  if (state == QLatin1String("empty")) co_return FeedResult::success({});
  co_return FeedResult::success(demoFeed());
}

// The main screen on stand-ins, in one of the shell's states.
QWidget* mainScreen(const Theme& theme, const QString& state, QWidget* host) {
  ioc::ServiceCollection flagServices;
  auto flags = keep(feature_flags::addFeatureFlagRepository(flagServices, env::AppKind::release));
  auto versions = keep(std::make_shared<stand_ins::VersionChecker>());
  auto screen = keep(std::make_shared<ScreenCubit>(flags, versions, makeTabs()));
  auto navigation = keep(std::make_shared<NavigationCubit>());
  // Made with default Sources, so the banners and the bus master notice come from states emitted
  // by hand, here and in the drive step of the entry.
  auto main = keep(std::make_shared<MainCubit>(MainCubit::Sources{}));
  MainScreenDependencies d;
  d.theme = theme;
  d.texts = english();
  d.screen = screen;
  d.navigation = navigation;
  d.main = main;
  d.usb = keep(std::make_shared<stand_ins::UsbConnection>());
  // The home page has a maintenance card in every state, but only "maintenance notice" gives it a
  // status other than up.
  const auto status = is(state, "maintenance notice") ? cloud::CloudStatus::currentMaintenance : cloud::CloudStatus::up;
  // The builder is stored and may run after this function has returned, so it captures theme and
  // status by value. Each call makes a new page without a parent, for the shell to place.
  d.routes[TabKind::home] = [theme, status](const std::string&, const RouteArguments&) -> QWidget* {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(maintenanceCard(theme, status));
    column->addStretch(1);
    return new ResponsiveHorizontalPadding(page);
  };
  d.routes[TabKind::help] = [theme](const std::string&, const RouteArguments&) -> QWidget* {
    auto resources = keep(std::make_shared<HelpResourcesCubit>(keep(std::make_shared<stand_ins::HelpResources>(
        std::set<app_configuration::HelpResourceType>{app_configuration::HelpResourceType::quickGuide,
                                                      app_configuration::HelpResourceType::contactSupport}))));
    auto help = keep(std::make_shared<HelpScreenCubit>(nullptr, nullptr, nullptr, nullptr, nullptr));
    return new HelpScreen(theme, english(), help, resources, maintenanceCard(theme, cloud::CloudStatus::up));
  };
  // The dialog gets the shell's own close function, moved in, so that it can end itself. Passing
  // false makes the update shown a required one.
  d.versionCheckerDialog = [theme](std::function<void()> close) -> QWidget* {
    return new VersionCheckerModal(theme, english(), versionCubit(false), "Halvex Ovrella", std::move(close));
  };
  auto* screenWidget = new MainScreen(d, host);
  // The minimum height depends on the width class: 760 on mobile and 700 otherwise. The host
  // therefore must not be null and must already have its final width when the screen is built.
  screenWidget->setMinimumHeight(ui_library::isMobile(host->width()) ? 760 : 700);
  if (is(state, "feed on")) {
    // This map is a copy, and the loop takes its entries by reference so that the new flag ends up
    // in it. The feed flag is replaced by a new object, not changed in place, which leaves the one
    // in the repository as it was. If the map had no feed flag, nothing would be switched on.
    auto map = flags->featureFlags();
    for (auto& [name, flag] : map)
      if (name == feature_flags::FeatureFlagName::feedEnabled) flag = std::make_shared<feature_flags::BinaryFeatureFlag>(name, true);
    // The whole map is sent, not just the changed flag, so the listeners receive the other flags
    // with their present values. This comes after the screen cubit has been created, so it can
    // follow the change.
    flags->changes().add(map);
  }
  // The tab is asked of the current state instead of being written as a fixed value, so this code
  // needn't know how the tabs are arranged.
  if (is(state, "help tab")) screen->setTab(screen->state().helpTab());
  if (is(state, "device view open")) screen->setConnectDeviceButtonVisibleOnHomeTab(true);
  if (is(state, "navigation disabled")) {
    // The tab is chosen before the navigation is disabled, so the choice doesn't depend on how a
    // disabled bar treats it.
    screen->setTab(screen->state().settingsTab());
    navigation->setTabNavigationBarDisabled(true);
  }
  if (is(state, "settings title")) {
    screen->setTab(screen->state().settingsTab());
    screen->setMobileLeftWidget(std::make_shared<const HeaderTitleContent>(HeaderTitleContent{"Settings", "General"}));
  }
  // Starts from a fresh state and is emitted for every gallery state. "demo and debug banners"
  // sets both flags, "demo banner" only the first, and "home" leaves both false.
  MainState banners;
  banners.demoModeEnabled = is(state, "demo banner") || is(state, "demo and debug banners");
  banners.debugModeEnabled = is(state, "debug banner") || is(state, "demo and debug banners");
  main->emitState(banners);
  return screenWidget;
}

}  // namespace

// The entries build their components in the functions above or in lambdas of their own. Where a
// picture needs a click, a second state or some event handling after the component exists, the
// entry also has a drive function; the others end with their builder. As the states are compared
// by name, a new one has to be added both to the list and to the code that acts on it.
void addShellEntries(std::vector<GalleryEntry>& entries) {
  // "bus master toast" and "version dialog" don't occur in mainScreen: for these two the plain
  // home screen is built, and the drive function does the rest.
  entries.push_back({"MainScreen",
                     {"home", "device view open", "feed on", "help tab", "navigation disabled", "settings title",
                      "demo banner", "debug banner", "demo and debug banners", "maintenance notice", "bus master toast",
                      "version dialog"},
                     true, mainScreen, [](QWidget* component, const QString& state) {
                       auto* screen = static_cast<MainScreen*>(component);
                       // Leads back to the cubits that mainScreen created, so the driver changes
                       // the very objects the screen follows.
                       const auto& d = screen->dependencies();
                       if (is(state, "bus master toast")) {
                         // A foreign bus master while another tab than home is shown.
                         d.screen->setTab(d.screen->state().helpTab());
                         // Copied from the current state, so the banner flags emitted by
                         // mainScreen stay as they are and only the bus master flag changes. The
                         // tab is switched first, because the notice is meant for a user who is
                         // not on the home tab.
                         MainState busy = d.main->state();
                         busy.externalQvBusMasterActive = true;
                         d.main->emitState(busy);
                       }
                       if (is(state, "version dialog")) screen->showVersionCheckerScreen(!screen->isMobile());
                       QApplication::processEvents();
                     }});
  entries.push_back({"MaintenanceNotificationCard", {"upcoming", "ongoing", "incident"}, true,
                     [](const Theme& theme, const QString& state, QWidget*) {
                       // Whatever is neither "upcoming" nor "ongoing" becomes an incident, so a
                       // further state needs its own branch here. The card is returned without a
                       // parent, as the host is not used.
                       const auto status = is(state, "upcoming") ? cloud::CloudStatus::upcomingMaintenance
                                           : is(state, "ongoing") ? cloud::CloudStatus::currentMaintenance
                                                                  : cloud::CloudStatus::incident;
                       return maintenanceCard(theme, status);
                     }});
  entries.push_back({"VersionCheckerModal", {"optional update", "required update"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) -> QWidget* {
                       // The modal is put into a box that is 640 high or more and has no margins,
                       // so it can use the whole area as it would over a real window. Its close
                       // function does nothing, as there is no dialog to end.
                       auto* box = new QWidget(host);
                       box->setMinimumHeight(640);
                       auto* layout = new QVBoxLayout(box);
                       layout->setContentsMargins(0, 0, 0, 0);
                       layout->addWidget(new VersionCheckerModal(theme, english(), versionCubit(is(state, "optional update")),
                                                                 "Halvex Ovrella", [] {}));
                       return box;
                     }});
  entries.push_back({"VersionCheckerScreen", {"optional update", "required update"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) -> QWidget* {
                       auto* screen = new VersionCheckerScreen(theme, english(), versionCubit(is(state, "optional update")),
                                                               "Halvex Ovrella", {}, host);
                       screen->setMinimumHeight(700);
                       return screen;
                     }});
  entries.push_back({"FeedScreen", {"signed out", "refreshing", "events", "refreshing with events", "empty", "failed"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) -> QWidget* {
                       auto authentication = keep(std::make_shared<stand_ins::Authentication>());
                       if (!is(state, "signed out")) authentication->signIn();
                       auto model = keep(std::make_shared<FeedViewModel>());
                       // The fetch function keeps its own copy of the name, because the controller
                       // can call it after the reference passed to this builder is gone.
                       const QString shown = state;
                       // The fetch at start answers at once; "refreshing" ones never answer.
                       auto controller = keep(FeedControllerFactory([shown] { return demoFeedAnswer(shown); }).create(model));
                       auto* screen = new FeedScreen(theme, english(), authentication, model, controller, nullptr, nullptr, host);
                       screen->setMinimumHeight(640);
                       // Lets the first fetch deliver its answer before the loading states are
                       // set. An answer arriving later could put events back into the list that
                       // "refreshing" has just emptied.
                       QApplication::processEvents();
                       // The fetch gives both loading states the four demo events. "refreshing"
                       // then empties the list and sets isLoading, whereas "refreshing with
                       // events" keeps the list and only sets isLoading.
                       if (is(state, "refreshing")) {
                         model->feeds.setData({});
                         model->isLoading.setData(true);
                       }
                       if (is(state, "refreshing with events")) model->isLoading.setData(true);
                       return screen;
                     },
                     [](QWidget*, const QString&) { QApplication::processEvents(); }});
  entries.push_back({"HelpScreen", {"all resources", "two resources", "monitor failed", "no opener installed"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) -> QWidget* {
                       using app_configuration::HelpResourceType;
                       // Two resources are always there; every state but "two resources" adds two
                       // more and so shows four.
                       std::set<HelpResourceType> available{HelpResourceType::quickGuide, HelpResourceType::contactSupport};
                       if (!is(state, "two resources")) {
                         available.insert(HelpResourceType::howToVideos);
                         available.insert(HelpResourceType::faq);
                       }
                       auto service = keep(std::make_shared<stand_ins::HelpResources>(available));
                       auto launcher = keep(std::make_shared<stand_ins::UrlLauncher>());
                       service->opens = launcher->openerInstalled = !is(state, "no opener installed");
                       auto resources = keep(std::make_shared<HelpResourcesCubit>(service));
                       // Only the launcher is passed in; the message for a failed monitor comes
                       // from states emitted in the drive function.
                       auto help = keep(std::make_shared<HelpScreenCubit>(nullptr, nullptr, launcher, nullptr, nullptr));
                       auto* screen = new HelpScreen(theme, english(), help, resources,
                                                     maintenanceCard(theme, cloud::CloudStatus::upcomingMaintenance), host);
                       screen->setMinimumHeight(760);
                       return screen;
                     },
                     [](QWidget* component, const QString& state) {
                       QApplication::processEvents();
                       auto* screen = static_cast<HelpScreen*>(component);
                       if (is(state, "no opener installed")) {
                         // Clicks the entry as a user would, so the attempt to open it runs
                         // through the screen's own handling. The item is found by its English
                         // title, so if that text changes, no click happens and the state looks
                         // like "all resources". Items without a title are passed over.
                         for (auto* item : screen->findChildren<ListItem*>()) {
                           if (item->titleText() && item->titleText()->text() == "Quick guide")
                             QTest::mouseClick(item, Qt::LeftButton);
                         }
                         QApplication::processEvents();
                       }
                       // The other states are finished at this point, including "no opener
                       // installed", whose click has been handled above.
                       if (!is(state, "monitor failed")) return;
                       // Two states follow each other, the first member going from true to false
                       // while the second stays 1. The screen thus goes through the change from
                       // one to the other, so both calls are needed in this order.
                       screen->cubit()->emitState(HelpScreenState{true, 1});
                       screen->cubit()->emitState(HelpScreenState{false, 1});
                       QApplication::processEvents();
                     }});
  // The screen takes only the texts and no theme. "english" is just the label of its single state
  // and is not compared anywhere in the builder.
  entries.push_back({"ErrorNeedsRestart", {"english"}, true, [](const Theme&, const QString&, QWidget* host) -> QWidget* {
                       auto* screen = new ErrorNeedsRestart(*english(), host);
                       screen->setMinimumHeight(480);
                       return screen;
                     }});
  entries.push_back({"BackButtonHeader", {"title and subtitle", "title only"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) -> QWidget* {
                       BackButtonHeader::Options options;
                       // The handler is set but does nothing, since there is no earlier page to go
                       // back to.
                       options.onBack = [] {};
                       options.title = QStringLiteral("VAV compact controller");
                       if (is(state, "title and subtitle")) options.subtitle = QStringLiteral("SN 2231-00042");
                       return new BackButtonHeader(theme, options, host);
                     }});
  entries.push_back({"ResponsiveGridLayout", {"device view columns"}, true,
                     [](const Theme& theme, const QString&, QWidget* host) -> QWidget* {
                       std::vector<ResponsiveGridItem> items;
                       // The heights differ on purpose of the layout: tiles of equal height would
                       // not show how columns deal with uneven content. The array needs as many
                       // values as the loop has rounds, six.
                       const int heights[] = {220, 120, 160, 90, 140, 60};
                       for (int i = 0; i < 6; ++i) {
                         auto* text = new QLabel(QStringLiteral("Tile %1").arg(i + 1));
                         text->setAlignment(Qt::AlignCenter);
                         text->setMinimumHeight(heights[i]);
                         // Each tile takes one column on mobile, and the tile with index 3,
                         // labelled "Tile 4", takes two in tabletLandscape. As that class has two
                         // columns in the grid below, the tile fills a whole row there.
                         std::map<ScreenType, int> spans{{ScreenType::mobile, 1}};
                         if (i == 3) spans[ScreenType::tabletLandscape] = 2;  // a wide tile
                         items.push_back({new PlainCard(theme, text), spans});
                       }
                       auto* grid = new ResponsiveGridLayout(
                           std::move(items),
                           {{ScreenType::mobile, 1}, {ScreenType::tablet, 1}, {ScreenType::tabletLandscape, 2}, {ScreenType::desktop, 3}},
                           64, 4, host);
                       grid->setMinimumHeight(720);
                       return grid;
                     }});
  entries.push_back({"ShellDialogs", {"enable cloud connection", "no internet connection"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) -> QWidget* {
                       // Any state other than the first one gets the dialog for the missing
                       // connection. The buttons' functions are empty, so pressing them has no
                       // effect outside the dialog.
                       QWidget* dialog = is(state, "enable cloud connection")
                                             ? makeEnableCloudConnectionDialog(
                                                   theme, *english(), keep(std::make_shared<stand_ins::GeneralSettings>()),
                                                   [] {}, [] {})
                                             : makeNoInternetConnectionDialog(theme, *english(), [] {}, [] {});
                       // The make functions take no parent, so it is set afterwards. This also
                       // clears the window type, which makes the dialog lie inside the host
                       // instead of opening as a window of its own. Changing the parent leaves the
                       // widget hidden until it is shown.
                       dialog->setParent(host);
                       dialog->setMinimumHeight(420);
                       return dialog;
                     }});
}

}  // namespace halvex::gallery
