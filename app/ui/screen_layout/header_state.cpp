/*
 * Merges a partial change into a copy of a tab's header, so the header it starts from stays
 * untouched.
 */
#include "ui/screen_layout/header_state.h"

namespace halvex::ui {

HeaderState HeaderState::copyWith(const Change& change) const {
  HeaderState next = *this;
  // A null value means keep, so emptying a field needs the flag, which wins when both are set.
  if (change.clearMobileLeftWidget) next.mobileLeftWidget = nullptr;
  else if (change.mobileLeftWidget) next.mobileLeftWidget = change.mobileLeftWidget;
  if (change.clearMobileRightWidget) next.mobileRightWidget = nullptr;
  else if (change.mobileRightWidget) next.mobileRightWidget = change.mobileRightWidget;
  if (change.clearTabletRightButton) next.tabletRightButton = nullptr;
  else if (change.tabletRightButton) next.tabletRightButton = change.tabletRightButton;
  return next;
}

}  // namespace halvex::ui
