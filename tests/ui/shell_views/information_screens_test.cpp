#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>
#include <QTextDocumentFragment>
#include <QtTest/QTest>

#include "cloud_communication/api_factory/client_api_factory.h"
#include "cloud_communication/cloud_fixture.h"
#include "cloud_communication/feed/feed_api.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/headers/mobile_header.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "infrastructure/platform/platform_services_impl.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "support/temp_home.h"
#include "ui/common/exit_app.h"
#include "ui/feed/feed_screen.h"
#include "ui/help_screen/help_screen.h"
#include "ui/maintenance_notification/maintenance_notification_card.h"
#include "ui/shell_views/shell_view_support.h"
#include "ui/navigation/navigator_view.h"
#include "ui/version_checker/version_checker_views.h"

namespace halvex::ui {
namespace {

using namespace std::chrono_literals;
using test::shownTexts;

// Sends one feed request through the client that the factory currently provides. The API object is
// held in the coroutine's frame, so it stays alive until the awaited answer is there.
QCoro::Task<Result<std::vector<cloud::Feed>, cloud::CloudError>> fetchFromCloud() {
  auto api = std::make_shared<cloud::FeedApi>(cloud::ClientApiFactory::instance()->feedClient());
  auto fetching = api->getFeeds();
  auto result = co_await std::move(fetching);
  co_return result;
}

// The feed screen on the fake cloud, signed in as its user.
class FeedScreenTest : public test::CloudFixture {
protected:
  // Signs in before anything is built. The controller and the screen share one model, through
  // which the loaded events get to the view. A test that wants events puts them into the fake
  // cloud before calling this.
  std::unique_ptr<FeedScreen> showFeed() {
    signIn();
    auto model = std::make_shared<FeedViewModel>();
    auto controller = FeedControllerFactory([] { return fetchFromCloud(); }).create(model);
    auto screen = std::make_unique<FeedScreen>(ui_library::Theme::light(), test::englishTexts(), authentication(),
                                               model, controller, nullptr);
    screen->resize(1024, 700);
    screen->show();
    return screen;
  }
  bool shows(const QWidget& widget, const QString& text) {
    // The answer needs several turns of the event loop, so this polls for up to five seconds. The
    // visible texts are joined into one string, which makes a match on part of a label enough.
    return test::processEventsUntil([&] { return shownTexts(&widget).join("|").contains(text); }, 5s);
  }
};

TEST_F(FeedScreenTest, EventsFromTheCloudOneCardEach) {
  const nlohmann::json id = {{"idStr", "e1"}, {"identifier", "E-1"}};
  // The time has a narrow no-break space before "PM", written as its three UTF-8 bytes, so parsing
  // must accept more than an ordinary space. 3:04:05 PM is expected on the card as 15:04:05.000.
  cloud.setFeed(nlohmann::json::array(
      {{{"eventId", id},
        {"deviceId", {{"idStr", "Actuator 7"}, {"identifier", "D-1"}}},
        {"oldOwner", {{"idStr", "anna"}, {"identifier", "U-0"}}},
        {"newOwner", {{"idStr", "ben"}, {"identifier", "U-1"}}},
        {"timestamp", "Jan 5, 2024, 3:04:05\xe2\x80\xafPM"},
        {"feedEventType", "ACCEPTED_DEVICE_TRANSFER"},
        {"data", {{"data", "{}"}}}}}));
  auto screen = showFeed();
  ASSERT_TRUE(test::processEventsUntil([&] { return screen->findChild<FeedCardView*>() != nullptr; }, 5s));
  auto* message = screen->findChild<QLabel*>("feedMessage");
  ASSERT_NE(message, nullptr);
  // The label holds rich text, so the markup is stripped before comparing. The names in the
  // sentence come from the idStr fields, not from the identifiers.
  EXPECT_EQ(QTextDocumentFragment::fromHtml(message->text()).toPlainText(),
            "Actuator 7 was successfully transferred from anna to ben.");
  EXPECT_TRUE(shows(*screen, "2024-01-05 15:04:05.000"));
}

TEST_F(FeedScreenTest, AnEmptyFeedAndAFailedOneAreSaidDifferently) {
  auto screen = showFeed();
  EXPECT_TRUE(shows(*screen, "Your feed is empty."));
  // Set only after the first load has succeeded, so the same screen goes from empty to failed. The
  // failure is permanent, so a repeated request would not bring the empty text back.
  cloud.fail("GET", "/feed/v1/feed", fake_cloud::Failure::withStatus(503).always());
  auto* refresh = screen->findChild<QWidget*>("refreshButton");
  ASSERT_NE(refresh, nullptr);
  QTest::mouseClick(refresh, Qt::LeftButton);
  EXPECT_TRUE(shows(*screen, "The feed could not be loaded. Check your connection and try again."));
  EXPECT_FALSE(shownTexts(screen.get()).contains("Your feed is empty."));
}

TEST_F(FeedScreenTest, SigningOutShowsTheInvitationInstead) {
  auto screen = showFeed();
  // Waits until the feed is really shown; otherwise the check after signing out could pass on a
  // screen that had never got that far.
  ASSERT_TRUE(test::processEventsUntil([&] { return screen->showsFeed(); }, 5s));
  test::runTask(authentication()->revokeAuthentication());
  EXPECT_TRUE(shows(*screen, "Please log in to your Halvex account"));
  EXPECT_FALSE(screen->showsFeed());
}

TEST(MaintenanceCardTest, EachStatusItsCardAndUpShowsNothing) {
  struct Row {
    cloud::CloudStatus status;
    const char* title;  // empty: no card
  };
  auto service = std::make_shared<stand_ins::MaintenanceService>();
  auto launcher = std::make_shared<stand_ins::UrlLauncher>();
  auto cubit = std::make_shared<MaintenanceNotificationCubit>(nullptr, service, "https://status.example.com/");
  MaintenanceNotificationCard card(ui_library::Theme::light(), test::englishTexts(), cubit, launcher);
  card.show();
  for (const Row& row : {Row{cloud::CloudStatus::upcomingMaintenance, "Upcoming maintenance"},
                         Row{cloud::CloudStatus::currentMaintenance, "Ongoing maintenance"},
                         Row{cloud::CloudStatus::incident, "Cloud currently unavailable"},
                         Row{cloud::CloudStatus::up, ""}, Row{cloud::CloudStatus::unknown, ""}}) {
    // The state goes straight into the cubit, without a report from the service. The last two rows
    // follow an incident, so they also prove that an existing card is taken away again.
    cubit->emitState({row.status, "https://status.example.com/"});
    test::drainEvents();
    // Tests the first character: an empty title means that no card is expected.
    if (*row.title) {
      ASSERT_NE(card.card(), nullptr);
      EXPECT_TRUE(shownTexts(&card).contains(row.title));
      EXPECT_TRUE(card.isVisible());
    } else {
      EXPECT_EQ(card.card(), nullptr);
      EXPECT_FALSE(card.isVisible());
    }
  }
}

class VersionViewsTest : public ::testing::Test {
protected:
  // Removes the exit handler, which refers to a counter that lives only as long as the test body.
  void TearDown() override { setExitAppHandler(nullptr); }
  // The cubit is created before the state is sent, so that it is already listening. All cubits of
  // a test share one service, so the state also reaches those made earlier.
  std::shared_ptr<VersionCheckerCubit> cubitWith(cloud::AppVersionCheckerState state) {
    auto cubit = std::make_shared<VersionCheckerCubit>(launcher, service, "https://bff.example.com/redirect/download-app/windows");
    service->states.add(state);
    return cubit;
  }
  std::shared_ptr<stand_ins::VersionChecker> service = std::make_shared<stand_ins::VersionChecker>();
  std::shared_ptr<stand_ins::UrlLauncher> launcher = std::make_shared<stand_ins::UrlLauncher>();
};

TEST_F(VersionViewsTest, TheDialogOffersSkipForAnOptionalUpdateAndCancelForARequiredOne) {
  int closes = 0;
  VersionCheckerModal optional(ui_library::Theme::light(), test::englishTexts(),
                               cubitWith(cloud::AppVersionCheckerState::updateAvailable), "Halvex Ovrella", [&] { ++closes; });
  EXPECT_NE(optional.findChild<QWidget*>("skipButton"), nullptr);
  EXPECT_EQ(optional.findChild<QWidget*>("cancelButton"), nullptr);
  EXPECT_TRUE(shownTexts(&optional).contains("Important information"));

  // This sends updateRequired to the first dialog's cubit too, so the checks on the optional
  // update have to stand above this line.
  auto required = cubitWith(cloud::AppVersionCheckerState::updateRequired);
  VersionCheckerModal dialog(ui_library::Theme::light(), test::englishTexts(), required, "Halvex Ovrella", [&] { ++closes; });
  auto* update = dialog.findChild<QAbstractButton*>("updateButton");
  auto* cancel = dialog.findChild<QAbstractButton*>("cancelButton");
  ASSERT_NE(update, nullptr);
  ASSERT_NE(cancel, nullptr);
  dialog.resize(1024, 700);
  dialog.show();
  test::drainEvents();
  QTest::mouseClick(update, Qt::LeftButton);
  // The click only starts the launch, so the test waits until the address has been recorded.
  EXPECT_TRUE(test::processEventsUntil([&] { return launcher->opened.size() == 1; }));
  EXPECT_EQ(closes, 0);  // "Update" leaves the dialog open
  std::vector<cloud::AppVersionUpdateActions> actions;
  // Listening begins after the click on "Update", so the list holds nothing but what "Cancel"
  // sends.
  auto subscription = service->actions.stream().listen([&](const auto& a) { actions.push_back(a); });
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_EQ(actions, std::vector<cloud::AppVersionUpdateActions>{cloud::AppVersionUpdateActions::exit});

  service->states.add(cloud::AppVersionCheckerState::upToDate);  // a later check closes it
  EXPECT_EQ(closes, 2);  // both dialogs follow the same service
}

// "Update" with nothing to open the download page: the user learns what is missing and the address.
TEST_F(VersionViewsTest, ADownloadPageThatDoesNotOpenSaysWhyAndWhere) {
  struct Case {
    const char* what;
    bool opener;
    const char* says;
  };
  for (const Case& c : {Case{"no browser", true, "No web browser opened the page."},
                        Case{"no opener at all", false, "for example the package xdg-utils"}}) {
    SCOPED_TRACE(c.what);
    // Both cases refuse to open the page; whether an opener is installed decides only which
    // explanation is shown. The heading and the address are expected in either case.
    launcher->answer = false;
    launcher->openerInstalled = c.opener;
    // A new window for each case. The page is its child and is deleted together with it at the end
    // of the round.
    QWidget window;
    window.resize(900, 760);
    auto* page = new VersionCheckerScreen(ui_library::Theme::light(), test::englishTexts(),
                                          cubitWith(cloud::AppVersionCheckerState::updateRequired), "Halvex Ovrella", {},
                                          &window);
    page->resize(window.size());
    window.show();
    test::drainEvents();
    auto* update = window.findChild<QAbstractButton*>("updateButton");
    ASSERT_NE(update, nullptr);
    QTest::mouseClick(update, Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return shownTexts(&window).join("\n").contains(c.says); }))
        << shownTexts(&window).join(" | ").toStdString();
    const QString shown = shownTexts(&window).join("\n");
    EXPECT_TRUE(shown.contains("Nothing installed to open this"));
    EXPECT_TRUE(shown.contains("The address is https://bff.example.com/redirect/download-app/windows"));
  }
}

TEST_F(VersionViewsTest, ThePageOnAMobileWindowEndsTheProgramOnCancelAndShowsTheMainScreenOnSkip) {
  int exits = 0, mainScreens = 0;
  setExitAppHandler([&] { ++exits; });
  QWidget window;
  // 400 is below the limit of 481, so the page uses its mobile form with a header of its own.
  window.resize(400, 760);
  VersionCheckerScreen::Actions actions;
  actions.showMainScreen = [&] { ++mainScreens; };
  auto* page = new VersionCheckerScreen(ui_library::Theme::light(), test::englishTexts(),
                                        cubitWith(cloud::AppVersionCheckerState::updateRequired), "Halvex Ovrella",
                                        actions, &window);
  page->resize(window.size());
  window.show();
  test::drainEvents();
  EXPECT_NE(window.findChild<ui_library::MobileHeader*>(), nullptr);
  auto* cancel = window.findChild<QAbstractButton*>("cancelButton");
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  // The exit handler is called once by the page's own cancel button; no screen cubit takes part in
  // this test.
  EXPECT_EQ(exits, 1);

  // The page stays open and changes its buttons with the new state, so the skip button is looked
  // up only after the events have been drained.
  service->states.add(cloud::AppVersionCheckerState::updateAvailable);
  test::drainEvents();
  auto* skip = window.findChild<QAbstractButton*>("skipButton");
  ASSERT_NE(skip, nullptr);
  QTest::mouseClick(skip, Qt::LeftButton);
  EXPECT_EQ(mainScreens, 1);
}

TEST_F(VersionViewsTest, ThePageOpenedAsARouteShowsTheMobileHeaderOnTopOnlyBelow481) {
  auto cubit = cubitWith(cloud::AppVersionCheckerState::updateRequired);
  // The two widths on either side of the limit: 480 still gets the header, 481 no longer does.
  for (int width : {480, 481}) {
    // Declared before the window so that it outlives it: the navigator view inside the window was
    // given this stack.
    RouteStack root("root");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Without margins the page starts at the window's upper edge, which the check for y = 0
    // further down relies on.
    layout->setContentsMargins(0, 0, 0, 0);
    // Builds the page for a route name. The stack's first route gets a plain label, so the version
    // page appears only through the replacement below, as it would when opened from the main
    // screen.
    layout->addWidget(new NavigatorView(root, [&](const std::string& name, const RouteArguments&) -> QWidget* {
      if (name == "/version-checker")
        return new VersionCheckerScreen(ui_library::Theme::light(), test::englishTexts(), cubit, "Halvex Ovrella", {});
      return new QLabel("main screen");
    }));
    window.resize(width, 760);
    window.show();
    test::drainEvents();
    root.pushReplacementNamed("/version-checker");
    test::drainEvents();
    auto* page = window.findChild<VersionCheckerScreen*>();
    ASSERT_NE(page, nullptr);
    auto* header = page->findChild<ui_library::MobileHeader*>();
    if (width == 481) {
      EXPECT_EQ(header, nullptr) << "no header from 481 on";
      continue;
    }
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isVisible());
    // Positions are converted to window coordinates, because the header's own y would only be
    // relative to its parent.
    EXPECT_EQ(header->mapTo(&window, QPoint()).y(), 0) << "the header is the page's top";
    auto* title = qobject_cast<ui_library::HeaderTitle*>(header->left());
    ASSERT_NE(title, nullptr);
    auto* content = page->findChild<QWidget*>("appUpdateContent");
    ASSERT_NE(content, nullptr);
    EXPECT_GE(content->mapTo(&window, QPoint()).y(), header->height()) << "the message starts below the header";
  }
}

// The help tab's page alone in a window of the given size.
struct ShownHelpScreen {
  ShownHelpScreen(std::shared_ptr<HelpScreenCubit> help, std::shared_ptr<HelpResourcesCubit> resources, QSize size) {
    window.resize(size);
    // The screen is a child of the window member, which deletes it; the raw pointer is for access
    // only and ends with this struct.
    screen = new HelpScreen(ui_library::Theme::light(), test::englishTexts(), std::move(help), std::move(resources), nullptr, &window);
    screen->resize(window.size());
    window.show();
  }
  QWidget window;
  HelpScreen* screen = nullptr;
};

TEST(HelpScreenTest, ListsOnlyResourcesWithALinkAndSaysWhenTheMonitorFailed) {
  using app_configuration::HelpResourceType;
  auto resources = std::make_shared<HelpResourcesCubit>(std::make_shared<stand_ins::HelpResources>(
      std::set<HelpResourceType>{HelpResourceType::quickGuide, HelpResourceType::contactSupport}));
  // None of the services are given, so this cubit is moved only by the states that the test emits.
  auto help = std::make_shared<HelpScreenCubit>(nullptr, nullptr, nullptr, nullptr, nullptr);
  ShownHelpScreen page(help, resources, {1024, 760});
  HelpScreen* screen = page.screen;
  // The resources are loaded asynchronously, so the rows are not there right after the page is
  // shown.
  ASSERT_TRUE(test::processEventsUntil([&] { return screen->resources()->rowTitles().size() == 2; }));
  EXPECT_EQ(screen->resources()->rowTitles(), (QStringList{"Quick guide", "Contact support"}));
  // The first state comes before the failing one so that the screen sees a change; the toast is
  // looked for only after both.
  help->emitState(HelpScreenState{true, 1});
  help->emitState(HelpScreenState{false, 1});
  ASSERT_NE(screen->toast(), nullptr);
  EXPECT_TRUE(shownTexts(screen->toast()).contains("QV-Bus Monitor could not be launched"));
}

// The text of a shown dialog without the invisible breaks that let long paths wrap.
QString readableTexts(QWidget* dialog) { return shownTexts(dialog).join("\n").remove(QChar(0x200B)); }

// A tap that opens nothing says why only when the desktop has nothing to open links with, and
// names the address so that it can be opened by hand; a link that merely failed to open stays quiet.
TEST(HelpScreenTest, ATapThatCannotOpenSaysSoWhenNoOpenerIsInstalled) {
  using app_configuration::HelpResourceType;
  struct Case {
    bool opens;
    bool openerInstalled;
    bool dialog;
  };
  // A tap that works and a tap that fails with an opener present must both stay without a dialog.
  // Only the failure without an opener brings it up.
  for (const Case& c : {Case{true, true, false}, Case{false, true, false}, Case{false, false, true}}) {
    auto service = std::make_shared<stand_ins::HelpResources>(std::set<HelpResourceType>{HelpResourceType::quickGuide});
    service->opens = c.opens;
    auto launcher = std::make_shared<stand_ins::UrlLauncher>();
    launcher->openerInstalled = c.openerInstalled;
    auto resources = std::make_shared<HelpResourcesCubit>(service);
    auto help = std::make_shared<HelpScreenCubit>(nullptr, nullptr, launcher, nullptr, nullptr);
    ShownHelpScreen page(help, resources, {1024, 760});
    HelpScreen* screen = page.screen;
    ASSERT_TRUE(test::processEventsUntil([&] { return screen->resources()->rowTitles().size() == 1; }));
    auto* row = screen->resources()->findChildren<ui_library::ListItem*>().front();
    QTest::mouseClick(row, Qt::LeftButton);
    // The recorded launch shows that the tap was handled, and the drain lets a dialog appear if
    // there is to be one. Without both, "no dialog" could simply mean that the test looked too
    // early.
    ASSERT_TRUE(test::processEventsUntil([&] { return service->launched.size() == 1; }));
    test::drainEvents();
    ASSERT_EQ(screen->noOpenerDialog() != nullptr, c.dialog) << c.opens << c.openerInstalled;
    // The other two cases end here, since they have no dialog to read or close.
    if (!c.dialog) continue;
    EXPECT_TRUE(shownTexts(screen->noOpenerDialog()).contains("Nothing installed to open this"));
    EXPECT_TRUE(readableTexts(screen->noOpenerDialog()).contains("The address is https://help.example/resource-0"))
        << readableTexts(screen->noOpenerDialog()).toStdString();
    // The button is identified by its text among all buttons of the dialog.
    ui_library::HalvexButton* ok = nullptr;
    for (auto* button : screen->noOpenerDialog()->findChildren<ui_library::HalvexButton*>())
      if (button->options().text == "OK") ok = button;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(screen->noOpenerDialog(), nullptr) << "OK closes it";
  }
}

// "View QV-Monitor log files" on a desktop without an opener names the folder, wrapped in a
// narrow window.
TEST(HelpScreenTest, TheLogFolderThatCannotOpenIsNamed) {
  // Gives the test a temporary directory for the agent's files; it is declared first so that it
  // outlives the objects that use its path.
  test::TempHome home;
  auto paths = std::make_shared<storage::StoragePathProviderLinux>(home.root() / "agent", "HalvexOvrellaTest");
  // Asks the same provider that the cubit gets, so the expected folder is the one the screen will
  // name.
  const auto folder = test::runTask(paths->getLogFileDirectory());
  auto launcher = std::make_shared<stand_ins::UrlLauncher>();
  launcher->openerInstalled = false;
  launcher->answer = false;
  auto resources = std::make_shared<HelpResourcesCubit>(std::make_shared<stand_ins::HelpResources>(
      std::set<app_configuration::HelpResourceType>{}));
  auto help = std::make_shared<HelpScreenCubit>(paths, nullptr, launcher, nullptr, nullptr);
  ShownHelpScreen page(help, resources, {400, 800});
  HelpScreen* screen = page.screen;
  test::drainEvents();
  auto* logs = screen->findChild<ui_library::ListItem*>("viewQvMonitorLogFiles");
  ASSERT_NE(logs, nullptr);
  QTest::mouseClick(logs, Qt::LeftButton);
  ASSERT_TRUE(test::processEventsUntil([&] { return screen->noOpenerDialog() != nullptr; }));
  test::drainEvents();
  const QString shown = readableTexts(screen->noOpenerDialog());
  EXPECT_TRUE(shown.contains("Nothing installed to open this")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("The folder is " + QString::fromStdString(folder.string()))) << shown.toStdString();
  // In a window only 400 wide the long path has to wrap. A cut text would still contain the full
  // string and pass the checks above, so each styled text is also asked whether it was shortened.
  for (auto* text : screen->noOpenerDialog()->findChildren<ui_library::StyledText*>())
    EXPECT_FALSE(text->isElided()) << "cut at " << text->width() << " px: " << text->text().toStdString();
}

TEST(UrlLauncherTest, KnowsWhetherTheDesktopHasAnOpener) {
  // Any existing program will do as an opener here, so a shell stands for one that is installed.
  // With a path that does not exist, launching reports false.
  EXPECT_TRUE(UrlLauncherImpl("/bin/sh").hasOpener());
  EXPECT_FALSE(UrlLauncherImpl("/nonexistent/xdg-open").hasOpener());
  EXPECT_FALSE(test::runTask(UrlLauncherImpl("/nonexistent/xdg-open").launch("https://example.com/guide")));
}

}  // namespace
}  // namespace halvex::ui
