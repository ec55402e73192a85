#pragma once
#include <QString>

#include <functional>

#include "halvex_ui_library/icons/halvex_icons.h"

namespace halvex::ui_library {

// One tab of the main window's navigation (header and bottom bar).
struct NavigationBarItem {
  QString label;
  Glyph icon = HalvexIcons::list;
  std::function<void()> onTap;
};

}  // namespace halvex::ui_library
