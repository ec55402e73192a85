#pragma once
#include "halvex_ui_library/buttons/halvex_button.h"

namespace halvex::ui_library {

// Plain text button (breadcrumb entries): no box, the label changes colour.
class HalvexTextButton : public HalvexButton {
  Q_OBJECT
public:
  HalvexTextButton(const Theme& theme, ButtonOptions options, QWidget* parent = nullptr);
  ButtonLook look(const ControlStates& s) const override;

protected:
  double startPadding() const override { return 8; }
  double endPadding() const override { return 8; }
  double labelGap() const override { return 0; }
};

}  // namespace halvex::ui_library
