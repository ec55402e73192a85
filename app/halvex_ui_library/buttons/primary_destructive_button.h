#pragma once
#include "halvex_ui_library/buttons/halvex_button.h"

namespace halvex::ui_library {

// Filled button in the error colours.
class PrimaryDestructiveButton : public HalvexButton {
  Q_OBJECT
public:
  PrimaryDestructiveButton(const Theme& theme, ButtonOptions options, QWidget* parent = nullptr);
  ButtonLook look(const ControlStates& s) const override;
};

}  // namespace halvex::ui_library
