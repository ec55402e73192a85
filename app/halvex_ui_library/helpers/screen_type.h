/*
 * Defines the width classes that layouts choose by, with one function that sorts a width and short
 * tests built on it.
 */
#pragma once
#include <QSizeF>

namespace halvex::ui_library {

// The five window-width classes.
enum class ScreenType { mobile, tablet, tabletLandscape, desktop, desktopLarge };

ScreenType screenTypeOf(double width);
const char* screenTypeName(ScreenType type);
// A representative window width of each class (for renderings and tests).
int typicalWidth(ScreenType type);

// These tests match one class exactly, so isDesktop is false for a desktopLarge width such as
// 1800.
inline bool isMobile(double w) { return screenTypeOf(w) == ScreenType::mobile; }
inline bool isTablet(double w) { return screenTypeOf(w) == ScreenType::tablet; }
inline bool isTabletLandscape(double w) { return screenTypeOf(w) == ScreenType::tabletLandscape; }
inline bool isDesktop(double w) { return screenTypeOf(w) == ScreenType::desktop; }
inline bool isDesktopLarge(double w) { return screenTypeOf(w) == ScreenType::desktopLarge; }
// Repeats the tabletLandscape bound of screenTypeOf; change both together.
inline bool isMobileOrTablet(double w) { return w < 769; }

// Runs from narrow to wide; a new class must be added here by hand.
inline constexpr ScreenType allScreenTypes[] = {ScreenType::mobile, ScreenType::tablet, ScreenType::tabletLandscape,
                                                ScreenType::desktop, ScreenType::desktopLarge};

}  // namespace halvex::ui_library
