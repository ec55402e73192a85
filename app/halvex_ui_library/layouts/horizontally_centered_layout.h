#pragma once
#include <QWidget>

namespace halvex::ui_library {

// Centres its child in a box at most 2496 wide: the full box width on mobile windows, two thirds
// of it otherwise. It is as high as the child needs at that width, so that a scroll area around
// it scrolls instead of squashing the child.
class HorizontallyCenteredLayout : public QWidget {
  Q_OBJECT
public:
  explicit HorizontallyCenteredLayout(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  // The child's width for a window and an available width.
  static int childWidth(double windowWidth, double availableWidth);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return child_->hasHeightForWidth(); }
  int heightForWidth(int width) const override;

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

private:
  // The height the child needs at the child width for this widget's width.
  int neededHeight(int width) const;
  void placeChild();
  QWidget* child_;
};

}  // namespace halvex::ui_library
