#pragma once
#include <QApplication>
#include <QWidget>

#include <memory>

#include "halvex_ui_library/helpers/styled_text.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/ioc/service_provider.h"
#include "support/event_loop.h"
#include "ui/main/main_screen.h"
#include "ui_gallery/shell_stand_ins.h"

namespace halvex::test {

inline std::shared_ptr<const l10n::AppLocalizations> englishTexts() {
  return l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
}

// Every text a widget shows through the library's text widgets.
inline QStringList shownTexts(const QWidget* root) {
  QStringList texts;
  for (auto* text : root->findChildren<ui_library::StyledText*>()) {
    // Visibility is judged relative to the window, so a text under a hidden parent is left out
    // even though the window itself need not be on screen.
    if (text->isVisibleTo(root->window())) texts << text->text();
  }
  return texts;
}

// A main screen on stand-ins, in a top-level window of a chosen width.
class MainScreenHarness {
public:
  explicit MainScreenHarness(int width, env::AppKind kind = env::AppKind::release) {
    ioc::ServiceCollection flagServices;
    flags = feature_flags::addFeatureFlagRepository(flagServices, kind);
    screen = std::make_shared<ui::ScreenCubit>(flags, versions, ui::makeTabs());
    ui::MainScreenDependencies d;
    d.theme = ui_library::Theme::light();
    d.texts = englishTexts();
    d.screen = screen;
    d.navigation = navigation;
    d.main = main;
    d.windowManager = windows;
    d.usb = usb;
    d.showVersionCheckerRoute = [this] { ++versionRoutes; };
    d.versionCheckerDialog = [this](std::function<void()> close) -> QWidget* {
      // Kept so that a test can close the dialog from inside; a later dialog overwrites the
      // callback of an earlier one.
      dialogClose = std::move(close);
      ++versionDialogs;
      return new QWidget;
    };
    d.toggleStatistics = [this] { ++statisticsToggles; };
    mainScreen = new ui::MainScreen(d, &window);
    window.resize(width, 760);
    window.show();
    // No layout manages the screen inside the window, so it has to be given the window's size by
    // hand.
    mainScreen->resize(window.size());
    drainEvents();
  }
  void resize(int width) {
    window.resize(width, 760);
    mainScreen->resize(window.size());
    drainEvents();
  }
  void setFeedFlag(bool on) {
    // Works on a copy and puts a new flag object in place of the feed's; the other entries are
    // published unchanged.
    auto map = flags->featureFlags();
    for (auto& [name, flag] : map)
      if (name == feature_flags::FeatureFlagName::feedEnabled) flag = std::make_shared<feature_flags::BinaryFeatureFlag>(name, on);
    flags->changes().add(map);
    drainEvents();
  }
  void setMain(const std::function<void(ui::MainState&)>& change) {
    // Starts from the current state, so changes add up over several calls until a test reverts
    // them.
    auto next = main->state();
    change(next);
    main->emitState(next);
    drainEvents();
  }

  std::shared_ptr<feature_flags::FeatureFlagRepositoryImpl> flags;
  std::shared_ptr<stand_ins::VersionChecker> versions = std::make_shared<stand_ins::VersionChecker>();
  std::shared_ptr<stand_ins::WindowManager> windows = std::make_shared<stand_ins::WindowManager>();
  std::shared_ptr<stand_ins::UsbConnection> usb = std::make_shared<stand_ins::UsbConnection>();
  std::shared_ptr<ui::ScreenCubit> screen;
  std::shared_ptr<ui::NavigationCubit> navigation = std::make_shared<ui::NavigationCubit>();
  std::shared_ptr<ui::MainCubit> main = std::make_shared<ui::MainCubit>(ui::MainCubit::Sources{});
  QWidget window;
  ui::MainScreen* mainScreen = nullptr;
  int versionRoutes = 0;
  int versionDialogs = 0;
  int statisticsToggles = 0;
  std::function<void()> dialogClose;
};

}  // namespace halvex::test
