#pragma once
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct NavigationState {
  bool isTabNavigationShown = true;
  bool isTabNavigationDisabled = false;
  bool operator==(const NavigationState&) const = default;
};

// Shows, hides or locks the tab navigation; device flows lock it while they talk to a device.
class NavigationCubit final : public SafeCubit<NavigationState> {
public:
  NavigationCubit() : SafeCubit(NavigationState{}) {}
  void showTabNavigation() { emitState({true, state().isTabNavigationDisabled}); }
  void hideTabNavigation() { emitState({false, state().isTabNavigationDisabled}); }
  void setTabNavigationBarDisabled(bool disabled) { emitState({state().isTabNavigationShown, disabled}); }
};

}  // namespace halvex::ui
