/*
 * Sets up a secondary icon button with the close glyph and the caller's callback.
 */
#include "halvex_ui_library/buttons/halvex_close_button.h"

namespace halvex::ui_library {
namespace {
ButtonOptions closeOptions(std::function<void()> onPressed) {
  ButtonOptions o;
  o.onPressed = std::move(onPressed);
  o.icon = HalvexIcons::close;
  return o;
}
}  // namespace

HalvexCloseButton::HalvexCloseButton(const Theme& theme, std::function<void()> onPressed, std::optional<QColor> color,
                                     QWidget* parent)
    : SecondaryIconButton(theme, closeOptions(std::move(onPressed)), color, parent) {
  // The name lets findChild and style sheet selectors reach this button.
  setObjectName("closeButton");
}

}  // namespace halvex::ui_library
