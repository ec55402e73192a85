#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "l10n/app_localizations_delegate.h"
#include "screen_test_support.h"
#include "ui_gallery/settings_stand_ins.h"
#include "ui_gallery/shell_stand_ins.h"
#include "support/event_loop.h"
#include "ui/common/screen_kit.h"
#include "ui/navigation/navigator_view.h"

namespace halvex::ui {
namespace {

using ui_library::ScreenType;
using ui_library::Theme;

std::shared_ptr<const l10n::AppLocalizations> english() { return l10n::lookupAppLocalizations(l10n::Locale::parse("en")); }

// A shown window of that width holding one widget.
struct Window {
  // The layout makes the window the parent of the content, so a widget handed in here is deleted
  // with the window and must not be deleted by the test. The attribute keeps the window off the
  // display while Qt still treats it as shown.
  Window(QWidget* content, int width, int height = 600) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(width, height);
    window.show();
    test::drainEvents();
  }
  // Changes the width only, so that whatever a test sees afterwards comes from the width.
  void resize(int width) {
    window.resize(width, window.height());
    test::drainEvents();
  }
  QWidget window;
};

TEST(BackButtonHeaderTest, WithoutACallbackTheBackButtonPopsTheNearestNavigator) {
  RouteStack stack("home");  // starts at "/"
  stack.pushNamed("/details");
  int backs = 0;
  auto* navigator = new NavigatorView(stack, [&](const std::string& name, const RouteArguments&) -> QWidget* {
    // The details page gets an empty callback, so its header has to find the navigator itself. The
    // home page below gets a real one, which must keep the header from popping.
    if (name == "/details") return new BackButtonHeader(Theme::light(), {{}, true, "Details", "", nullptr});
    return new BackButtonHeader(Theme::light(), {[&] { ++backs; }, true, "Home", "", nullptr});
  });
  Window w(navigator, 800);
  // The top page is looked up again for each click, because the first click pops the details page
  // and leaves the home page on top.
  QTest::mouseClick(navigator->topPage()->findChild<QWidget*>("backButton"), Qt::LeftButton);
  test::drainEvents();
  EXPECT_EQ(stack.routeNames(), std::vector<std::string>{"/"});
  QTest::mouseClick(navigator->topPage()->findChild<QWidget*>("backButton"), Qt::LeftButton);
  EXPECT_EQ(backs, 1) << "a given callback runs instead";
  EXPECT_EQ(stack.routeNames(), std::vector<std::string>{"/"});
}

TEST(BackButtonHeaderTest, TheDividerShowsFromTabletWidthsOnAndTheTextsInTheirPlaces) {
  auto* trailing = new QWidget;
  trailing->setFixedSize(40, 20);
  auto* header = new BackButtonHeader(Theme::light(), {[] {}, false, "Living room", "Serial 42", trailing});
  Window w(header, 480);
  // The edge lies between 480 and 481, the same one at which the width class turns from mobile to
  // tablet. Going back to 400 shows that the divider also disappears again.
  EXPECT_FALSE(header->showsDivider());
  w.resize(481);
  EXPECT_TRUE(header->showsDivider());
  w.resize(400);
  EXPECT_FALSE(header->showsDivider());
  const auto* title = header->findChild<ui_library::StyledText*>("backButtonHeaderTitle");
  const auto* subtitle = header->findChild<ui_library::StyledText*>("backButtonHeaderSubtitle");
  ASSERT_TRUE(title && subtitle);
  EXPECT_EQ(title->text(), "Living room");
  EXPECT_EQ(subtitle->text(), "Serial 42");
  const auto* back = header->findChild<QWidget*>("backButton");
  EXPECT_EQ(back->mapTo(header, QPoint()).y(), 32);
  // From left to right the order is title, trailing widget, subtitle.
  EXPECT_LT(title->mapTo(header, QPoint()).x(), trailing->mapTo(header, QPoint()).x());
  EXPECT_LT(trailing->mapTo(header, QPoint()).x(), subtitle->mapTo(header, QPoint()).x());
}

TEST(AdaptiveBuilderTest, BuildsAgainOnlyWhenTheWidthClassChanges) {
  std::vector<ScreenType> built;
  auto* adaptive = new AdaptiveBuilder([&](ScreenType type) {
    built.push_back(type);
    return new QWidget;
  });
  Window w(adaptive, 400);
  built.clear();
  struct Step {
    int width;
    std::vector<ScreenType> built;
  };
  // Each step starts from the width the one before left. An empty list means the class stayed the
  // same, as from 400 to 480 or from 1664 to 2000. The last step falls from desktopLarge straight
  // to mobile and still builds only once, for the final class.
  const std::vector<Step> steps = {{480, {}},
                                   {481, {ScreenType::tablet}},
                                   {768, {}},
                                   {769, {ScreenType::tabletLandscape}},
                                   {1024, {ScreenType::desktop}},
                                   {1664, {ScreenType::desktopLarge}},
                                   {2000, {}},
                                   {300, {ScreenType::mobile}}};
  for (const auto& step : steps) {
    // Drops what earlier steps built, and before the first step the initial build, so the list
    // holds only what this resize caused.
    built.clear();
    w.resize(step.width);
    EXPECT_EQ(built, step.built) << step.width;
    // Checked also for steps without a build: the content kept from before must still fit the
    // class of the new width.
    EXPECT_EQ(adaptive->builtFor(), ui_library::screenTypeOf(step.width)) << step.width;
    EXPECT_TRUE(adaptive->content()->isVisible()) << step.width;
  }
}

TEST(RemovePrimaryFocusOnTapTest, AClickBesideTheControlsTakesTheFocusAway) {
  auto* scroll = new QScrollArea;
  auto* page = new QWidget;
  page->setFixedHeight(400);
  auto* field = new QLineEdit(page);
  field->setGeometry(10, 10, 200, 30);
  scroll->setWidget(page);
  scroll->setWidgetResizable(true);
  Window w(new RemovePrimaryFocusOnTap(scroll), 600, 300);
  // Keyboard focus belongs to the active window, so without this the field might not have it when
  // the test asks.
  QApplication::setActiveWindow(&w.window);
  field->setFocus();
  ASSERT_TRUE(field->hasFocus());
  QTest::mouseClick(field, Qt::LeftButton);
  EXPECT_TRUE(field->hasFocus()) << "a click on the field itself keeps it";
  // The field covers x 10 to 209 and y 10 to 39, so this point is on the bare page. It also lies
  // within the 300 visible pixels of the 400 high page.
  QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(300, 200));
  EXPECT_FALSE(field->hasFocus());
}

TEST(ShellDialogsTest, EachButtonRunsItsCallbackAndEnableStoresTheSetting) {
  auto settings = std::make_shared<stand_ins::GeneralSettings>();
  // Starts off, so that the value read after the loop can only come from the Enable button. The
  // Cancel case that follows shares these settings and must not undo it.
  settings->cloud.set(false);
  struct Case {
    const char* dialog;
    QString button;
    std::string ran;
  };
  const std::vector<Case> cases = {{"cloud", "Enable", "enabled"}, {"cloud", "Cancel", "cancel"},
                                   {"internet", "Retry", "retry"}, {"internet", "Cancel", "cancel"}};
  for (const auto& c : cases) {
    std::vector<std::string> ran;
    // A new dialog for each case, handed to the window below, which deletes it at the end of the
    // turn.
    ui_library::HalvexDialog* dialog =
        std::string(c.dialog) == "cloud"
            ? makeEnableCloudConnectionDialog(Theme::light(), *english(), settings, [&] { ran.push_back("enabled"); },
                                              [&] { ran.push_back("cancel"); })
            : makeNoInternetConnectionDialog(Theme::light(), *english(), [&] { ran.push_back("retry"); },
                                             [&] { ran.push_back("cancel"); });
    Window w(dialog, 800);
    test::press(w.window, c.button);
    // Compares the whole list, so a button that ran both callbacks, or its own one twice, would
    // fail as well.
    EXPECT_EQ(ran, std::vector<std::string>{c.ran}) << c.dialog << " " << c.button.toStdString();
  }
  EXPECT_TRUE(settings->cloud.value()) << "Enable stored the cloud connection as on";

  // This dialog is never put in a window and has no parent to delete it, hence the delete at the
  // end. Its texts can be read without showing it.
  auto cloud = makeEnableCloudConnectionDialog(Theme::light(), *english(), settings, {}, {});
  QStringList texts;
  for (auto* text : cloud->findChildren<ui_library::StyledText*>()) texts << text->text();
  EXPECT_TRUE(texts.contains("Enable Cloud connection to continue!")) << texts.join("|").toStdString();
  delete cloud;
}

TEST(WebsitePresenterTest, OpensThePrivacyPageAndPassesTheLaunchersAnswerOn) {
  auto launcher = std::make_shared<stand_ins::UrlLauncher>();
  WebsitePresenter presenter(launcher);
  // Both answers are tried, so a presenter that returned a fixed value would fail one turn. The
  // link is opened in both turns, whatever the launcher answers, which gives the two entries
  // checked below.
  for (bool answer : {true, false}) {
    launcher->answer = answer;
    EXPECT_EQ(test::runTask(presenter.presentTermsAndConditions()), answer);
  }
  ASSERT_EQ(launcher->opened.size(), 2u);
  EXPECT_EQ(launcher->opened[0], WebsitePresenter::termsAndConditionsLink());
  EXPECT_TRUE(QString::fromStdString(launcher->opened[0]).endsWith("/privacy"));
  EXPECT_TRUE(QString::fromStdString(launcher->opened[0]).startsWith("https://"));
}

}  // namespace
}  // namespace halvex::ui
