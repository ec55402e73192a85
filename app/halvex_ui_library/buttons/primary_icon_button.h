#pragma once
#include "halvex_ui_library/buttons/halvex_button.h"

namespace halvex::ui_library {

// A round 36 × 36 filled button with a glyph at 24.
class PrimaryIconButton : public HalvexButton {
  Q_OBJECT
public:
  PrimaryIconButton(const Theme& theme, ButtonOptions options, QWidget* parent = nullptr);
  ButtonLook look(const ControlStates& s) const override;

protected:
  bool isIconButton() const override { return true; }
  double cornerRadius() const override { return 18; }
};

}  // namespace halvex::ui_library
