#pragma once
#include <QWidget>

namespace halvex::ui_library {

// Centres its child in a box at most 2496 wide: the full box width on mobile windows, two thirds
// of it otherwise.
class HorizontallyCenteredLayout : public QWidget {
  Q_OBJECT
public:
  explicit HorizontallyCenteredLayout(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  // The child's width for a window and an available width.
  static int childWidth(double windowWidth, double availableWidth);
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  QWidget* child_;
};

}  // namespace halvex::ui_library
