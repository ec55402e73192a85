/*
 * Takes a destructive button's colours from its theme extension, by state, on top of the shared
 * base behaviour.
 */
#include "halvex_ui_library/buttons/primary_destructive_button.h"

namespace halvex::ui_library {

PrimaryDestructiveButton::PrimaryDestructiveButton(const Theme& theme, ButtonOptions options, QWidget* parent)
    : HalvexButton(theme, std::move(options), parent) {}

ButtonLook PrimaryDestructiveButton::look(const ControlStates& s) const {
  const auto t = theme_.extension<PrimaryDestructiveButtonTheme>();
  // The border is 1 wide in every state, though visible only here, so the filled box keeps its
  // size when the state changes.
  if (s.disabled) return {t.disabledBackgroundColor, t.foregroundColor, SemanticColors::light().error.shade(400), 1};
  if (s.pressed) return {t.pressedBackgroundColor, t.foregroundColor, palette::transparent, 1};
  if (s.hovered) return {t.hoveredBackgroundColor, t.foregroundColor, palette::transparent, 1};
  return {t.backgroundColor, t.foregroundColor, palette::transparent, 1};
}

}  // namespace halvex::ui_library
