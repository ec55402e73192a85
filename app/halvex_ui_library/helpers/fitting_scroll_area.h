#pragma once
#include <QScrollArea>

namespace halvex::ui_library {

// A scroll area that asks for its whole content's height (for its width), not Qt's bounded hint.
// Alone in a short window it still scrolls (its minimum stays small); placed in a page that scrolls
// itself, it takes its content's full height instead of being squeezed to a small window of its own.
class FittingScrollArea final : public QScrollArea {
public:
  explicit FittingScrollArea(QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  bool event(QEvent* event) override;
};

}  // namespace halvex::ui_library
