#pragma once
#include <QWidget>

#include <vector>

namespace halvex::ui_library {

// Dashes 4 long across the given width: width / 8 of them (rounded down), the first at the
// start and the last at the end, equal spaces between.
class DashedLine : public QWidget {
  Q_OBJECT
public:
  DashedLine(double thickness, QColor color, QWidget* parent = nullptr);
  // Left edges of the dashes for a width.
  static std::vector<double> dashStarts(double width);
  QSize sizeHint() const override { return {32, static_cast<int>(std::ceil(thickness_))}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  double thickness_;
  QColor color_;
};

}  // namespace halvex::ui_library
