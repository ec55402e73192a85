/*
 * Chooses the filled button's colours by state and leaves the rest to the base class.
 */
#include "halvex_ui_library/buttons/primary_button.h"

namespace halvex::ui_library {

PrimaryButton::PrimaryButton(const Theme& theme, ButtonOptions options, QWidget* parent)
    : HalvexButton(theme, std::move(options), parent) {}

// Pressed is tested before hovered because a button held under the pointer is both. The border
// keeps its zero width, so no outline is drawn.
ButtonLook PrimaryButton::look(const ControlStates& s) const {
  if (s.disabled) return {palette::lightGrey, palette::white};
  if (s.pressed) return {theme_.primarySwatch.shade(600), palette::white};
  if (s.hovered) return {theme_.colorScheme.primary, palette::white};
  return {palette::black, palette::white};
}

}  // namespace halvex::ui_library
