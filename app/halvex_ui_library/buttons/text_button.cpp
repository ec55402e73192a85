/*
 * Picks the label colour of a button without a visible box, testing disabled first, then pressed,
 * then hovered.
 */
#include "halvex_ui_library/buttons/text_button.h"

namespace halvex::ui_library {

HalvexTextButton::HalvexTextButton(const Theme& theme, ButtonOptions options, QWidget* parent)
    : HalvexButton(theme, std::move(options), parent) {}

ButtonLook HalvexTextButton::look(const ControlStates& s) const {
  // No outline colour or width is given, so the defaults of ButtonLook apply.
  if (s.disabled) return {palette::transparent, palette::lightGrey};
  if (s.pressed) return {palette::transparent, SemanticColors::light().error.shade(600)};
  if (s.hovered) return {palette::transparent, theme_.colorScheme.primary};
  return {palette::transparent, palette::black};
}

}  // namespace halvex::ui_library
