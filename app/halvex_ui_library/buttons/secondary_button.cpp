/*
 * Gives a transparent button its look by trying disabled, then pressed, then hovered, so a
 * disabled button stays light grey under the pointer.
 */
#include "halvex_ui_library/buttons/secondary_button.h"

namespace halvex::ui_library {

SecondaryButton::SecondaryButton(const Theme& theme, ButtonOptions options, QWidget* parent)
    : HalvexButton(theme, std::move(options), parent) {}

ButtonLook SecondaryButton::look(const ControlStates& s) const {
  if (s.disabled) return {palette::transparent, palette::lightGrey, palette::lightGrey, 1};
  if (s.pressed) return {palette::transparent, palette::black, theme_.primarySwatch.shade(600), 1};
  // Only the outline turns primary; the label stays black as at rest.
  if (s.hovered) return {palette::transparent, palette::black, theme_.colorScheme.primary, 1};
  return {palette::transparent, palette::black, palette::black, 1};
}

}  // namespace halvex::ui_library
