#pragma once
#include "halvex_ui_library/buttons/halvex_button.h"

namespace halvex::ui_library {

// Outlined button: black outline at rest, primary under the pointer.
class SecondaryButton : public HalvexButton {
  Q_OBJECT
public:
  SecondaryButton(const Theme& theme, ButtonOptions options, QWidget* parent = nullptr);
  ButtonLook look(const ControlStates& s) const override;
};

}  // namespace halvex::ui_library
