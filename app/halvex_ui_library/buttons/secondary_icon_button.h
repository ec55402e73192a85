#pragma once
#include "halvex_ui_library/buttons/halvex_button.h"

namespace halvex::ui_library {

// A round 36 × 36 outlined button with a glyph at 24 in its colour (black by default); the
// outline turns primary under the pointer. Disabled, it keeps its colours.
class SecondaryIconButton : public HalvexButton {
  Q_OBJECT
public:
  SecondaryIconButton(const Theme& theme, ButtonOptions options, std::optional<QColor> color = std::nullopt,
                      QWidget* parent = nullptr);
  ButtonLook look(const ControlStates& s) const override;

protected:
  bool isIconButton() const override { return true; }
  double cornerRadius() const override { return 18; }

private:
  QColor color_;
};

}  // namespace halvex::ui_library
