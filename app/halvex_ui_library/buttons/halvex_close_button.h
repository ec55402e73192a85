#pragma once
#include "halvex_ui_library/buttons/secondary_icon_button.h"

namespace halvex::ui_library {

// The close glyph on a secondary icon button; disabled only when it has no callback.
class HalvexCloseButton : public SecondaryIconButton {
  Q_OBJECT
public:
  HalvexCloseButton(const Theme& theme, std::function<void()> onPressed, std::optional<QColor> color = std::nullopt,
                    QWidget* parent = nullptr);
};

}  // namespace halvex::ui_library
