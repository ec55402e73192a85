#pragma once
#include <QVariantAnimation>
#include <QWidget>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// Paints a quarter arc (12 to 3 o'clock), 6 wide, around the centre of an area.
void paintArc(QPainter& painter, const QRectF& area, const QColor& color, double radius);

// The round busy indicator: a white disc with a primary quarter arc turning once a second.
class HalvexSpinner : public QWidget {
  Q_OBJECT
public:
  HalvexSpinner(const Theme& theme, bool animate = true, QWidget* parent = nullptr);
  void setAnimate(bool animate);
  bool isTurning() const { return animation_->state() == QAbstractAnimation::Running; }
  double turn() const { return animation_->currentValue().toDouble(); }
  // The spinner's side for the space it has (80 when nothing bounds it).
  double side() const;
  double arcRadius() const { return 0.34 * side(); }
  QSize sizeHint() const override { return {80, 80}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  QColor color_;
  QVariantAnimation* animation_;
  bool laidOut_ = false;
};

}  // namespace halvex::ui_library
