#pragma once
#include "halvex_ui_library/buttons/halvex_button.h"

namespace halvex::ui_library {

// Outlined button in the error colours.
class SecondaryDestructiveButton : public HalvexButton {
  Q_OBJECT
public:
  SecondaryDestructiveButton(const Theme& theme, ButtonOptions options, QWidget* parent = nullptr);
  ButtonLook look(const ControlStates& s) const override;
};

}  // namespace halvex::ui_library
