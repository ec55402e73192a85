/*
 * Takes the button's colours from the theme's SecondaryDestructiveButtonTheme, fetched anew on
 * each look() call, with disabled winning over pressed and pressed over hovered.
 */
#include "halvex_ui_library/buttons/secondary_destructive_button.h"

namespace halvex::ui_library {

SecondaryDestructiveButton::SecondaryDestructiveButton(const Theme& theme, ButtonOptions options, QWidget* parent)
    : HalvexButton(theme, std::move(options), parent) {}

ButtonLook SecondaryDestructiveButton::look(const ControlStates& s) const {
  const auto t = theme_.extension<SecondaryDestructiveButtonTheme>();
  if (s.disabled) return {t.backgroundColor, t.disabledForegroundColor, t.disabledBorderColor, 1};
  // Label and outline share one colour here, while at rest each has its own.
  if (s.pressed) return {t.backgroundColor, t.pressedColor, t.pressedColor, 1};
  if (s.hovered) return {t.backgroundColor, t.hoveredColor, t.hoveredColor, 1};
  return {t.backgroundColor, t.foregroundColor, t.borderColor, 1};
}

}  // namespace halvex::ui_library
