#pragma once
#include "halvex_ui_library/buttons/halvex_button.h"

namespace halvex::ui_library {

// Filled button: black at rest, primary under the pointer, primary shade 600 pressed.
class PrimaryButton : public HalvexButton {
  Q_OBJECT
public:
  PrimaryButton(const Theme& theme, ButtonOptions options, QWidget* parent = nullptr);
  ButtonLook look(const ControlStates& s) const override;
};

}  // namespace halvex::ui_library
