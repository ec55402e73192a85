/*
 * Turns the screen and navigation state into a plain description of the header and bottom bar, and
 * holds two flows that move between tabs: the connect-device reset and the back action. The
 * description is computed afresh from its arguments, while the flows act through ScreenCubit and
 * the tabs' route stacks.
 */
#include "ui/screen_layout/screen_layout_model.h"

#include <chrono>

#include "shared/async/tasks.h"

namespace halvex::ui {
namespace {

struct ItemLook {
  const char* labelKey;
  std::uint32_t icon;
};

std::optional<ItemLook> itemLookOf(TabKind kind) {
  switch (kind) {
    case TabKind::home: return ItemLook{"home", 59699};
    case TabKind::feed: return ItemLook{"feed", 59661};
    case TabKind::help: return ItemLook{"help", 59732};
    case TabKind::settings: return ItemLook{"settings", 59673};
    case TabKind::manufacturingTool: return ItemLook{"manufacturingTool", 59842};
    case TabKind::versionChecker: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

ScreenLayoutModel screenLayoutModel(const ScreenState& screen, const NavigationState& navigation, bool mobile) {
  ScreenLayoutModel model;
  for (const auto& tab : screen.visibleTabs()) {
    auto look = itemLookOf(tab->kind());
    if (!look) continue;
    model.items.push_back({tab, look->labelKey, look->icon});
  }
  const auto visible = screen.visibleTabs();
  for (size_t i = 0; i < visible.size(); ++i) {
    if (visible[i] == screen.tab) model.selectedIndex = static_cast<int>(i);
  }
  model.navigationShown = navigation.isTabNavigationShown;
  model.navigationDisabled = navigation.isTabNavigationDisabled;
  // The index counts visible tabs while the items skip the version checker; the two agree because
  // makeTabs() puts that tab last. With the feed off there are 4 items and the version checker has
  // index 4, so 4 >= 4 lands here.
  if (model.selectedIndex >= static_cast<int>(model.items.size())) {
    // Only the version-checker tab is current without an item.
    model.navigationDisabled = true;
    model.navigationShown = !mobile && navigation.isTabNavigationShown;
    return model;
  }
  model.ownMobileRight = screen.headerState.mobileRightWidget;
  model.ownTabletRight = screen.headerState.tabletRightButton;
  const bool own = mobile ? model.ownMobileRight != nullptr : model.ownTabletRight != nullptr;
  // The visibility flag counts for the home tab only; other tabs ignore it.
  const bool homeWithoutButton =
      screen.tab && screen.tab->kind() == TabKind::home && !screen.connectDeviceButtonVisibleOnHomeTab;
  model.connectDeviceButton = !own && !homeWithoutButton && !navigation.isTabNavigationDisabled;
  return model;
}

// The arguments are taken by value so that they live across the suspensions.
QCoro::Task<void> connectDeviceReset(std::shared_ptr<ScreenCubit> screen,
                                     std::vector<std::function<QCoro::Task<void>()>> closeGateways) {
  const auto home = screen->state().homeTab();
  home->navigator().popUntilNamed("/");
  screen->setTab(home);
  screen->state().settingsTab()->navigator().popUntilNamed("/");
  // Hide before locking: once locked, the setter ignores the call.
  screen->setConnectDeviceButtonVisibleOnHomeTab(false);
  screen->setConnectDeviceButtonVisibilityCanBeChanged(false);
  // Header setters act on the current tab, so this clears the home tab's title.
  screen->setMobileLeftWidget(nullptr);
  co_await delay(std::chrono::milliseconds(100));
  std::exception_ptr failure;
  try {
    // Gateways close one at a time; the first exception ends the loop and is rethrown after the
    // unlock.
    for (auto& close : closeGateways) {
      auto task = close();
      co_await std::move(task);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A failed close must not leave the button hidden for the rest of the run.
  screen->setConnectDeviceButtonVisibilityCanBeChanged(true);
  if (failure) std::rethrow_exception(failure);
}

// Stacks are told apart by address. At the first route of the home tab nothing happens here.
void handleBackAction(ScreenCubit& screen, const RouteStack& scope) {
  const auto& current = screen.state().tab;
  if (!current || &current->navigator() != &scope) return;
  auto& stack = current->navigator();
  if (stack.canPop()) {
    stack.maybePop();
  } else if (current->kind() != TabKind::home) {
    screen.setTab(screen.state().homeTab());
  }
}

}  // namespace halvex::ui
