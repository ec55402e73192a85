/*
 * Sorts window widths into classes and gives each class a name and a sample width.
 */
#include "halvex_ui_library/helpers/screen_type.h"

namespace halvex::ui_library {

// Each bound belongs to the wider class: 768.5 is still tablet, 769 is tabletLandscape.
ScreenType screenTypeOf(double width) {
  if (width < 481) return ScreenType::mobile;
  if (width < 769) return ScreenType::tablet;
  if (width < 1024) return ScreenType::tabletLandscape;
  if (width < 1664) return ScreenType::desktop;
  return ScreenType::desktopLarge;
}

const char* screenTypeName(ScreenType type) {
  switch (type) {
    case ScreenType::mobile: return "mobile";
    case ScreenType::tablet: return "tablet";
    case ScreenType::tabletLandscape: return "tabletLandscape";
    case ScreenType::desktop: return "desktop";
    case ScreenType::desktopLarge: return "desktopLarge";
  }
  return "?";
}

// Each value must stay inside its own class when the bounds above move, as 900 lies between 769
// and 1024.
int typicalWidth(ScreenType type) {
  switch (type) {
    case ScreenType::mobile: return 400;
    case ScreenType::tablet: return 640;
    case ScreenType::tabletLandscape: return 900;
    case ScreenType::desktop: return 1280;
    case ScreenType::desktopLarge: return 1800;
  }
  return 1280;
}

}  // namespace halvex::ui_library
