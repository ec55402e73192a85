/*
 * Draws an outlined icon button whose glyph keeps one colour, black unless the caller gives
 * another, while the outline alone follows pressed and hovered.
 */
#include "halvex_ui_library/buttons/secondary_icon_button.h"

namespace halvex::ui_library {

SecondaryIconButton::SecondaryIconButton(const Theme& theme, ButtonOptions options, std::optional<QColor> color,
                                         QWidget* parent)
    : HalvexButton(theme, std::move(options), parent), color_(color.value_or(palette::black)) {
  // With the corner radius of 18, half of 36, the box becomes a circle.
  setFixedSize(36, 36);
  if (!isButtonDisabled()) setCursor(Qt::PointingHandCursor);
}

ButtonLook SecondaryIconButton::look(const ControlStates& s) const {
  if (!s.disabled && s.pressed) return {palette::transparent, color_, theme_.primarySwatch.shade(600), 1};
  if (!s.disabled && s.hovered) return {palette::transparent, color_, theme_.colorScheme.primary, 1};
  return {palette::transparent, color_, color_, 1};
}

}  // namespace halvex::ui_library
