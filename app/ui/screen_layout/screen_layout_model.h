#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "ui/screen_layout/navigation_cubit.h"
#include "ui/screen_layout/screen_cubit.h"

namespace halvex::ui {

// One navigation item of the header or the bottom bar.
struct NavigationItemModel {
  TabPtr tab;
  std::string labelKey;  // catalogue key
  std::uint32_t iconCodePoint = 0;
};

// What the screen layout draws for a screen and navigation state, decided without widgets.
struct ScreenLayoutModel {
  std::vector<NavigationItemModel> items;
  int selectedIndex = -1;      // -1: the current tab has no item
  bool navigationShown = true;  // bottom bar (mobile) or header items (wider)
  bool navigationDisabled = false;
  // The header's right element: the tab's own, else the connect-device button, else nothing.
  HeaderButtonPtr ownMobileRight;
  HeaderButtonPtr ownTabletRight;
  bool connectDeviceButton = false;
};

ScreenLayoutModel screenLayoutModel(const ScreenState& screen, const NavigationState& navigation, bool mobile);

constexpr std::uint32_t kConnectDeviceIcon = 59718;
constexpr std::uint32_t kHeaderMenuIcon = 59823;

// The connect-device button: every tab back to its start, the home tab shown, the open gateways
// closed. The button cannot be shown again until the gateways are closed.
QCoro::Task<void> connectDeviceReset(std::shared_ptr<ScreenCubit> screen,
                                     std::vector<std::function<QCoro::Task<void>()>> closeGateways);

// The system back action as a tab's navigator gets it: only the visible tab's stack reacts; at
// its first route a tab other than home gives way to the home tab.
void handleBackAction(ScreenCubit& screen, const RouteStack& scope);

}  // namespace halvex::ui
