/*
 * Paints a pill with a centred label and tracks hover and press to pick its colours. Mouse and
 * hover events set flags and ask for a repaint, and the paint handler derives the whole look from
 * those flags. The tap callback runs on release, and no method changes the selected flag after
 * construction.
 */
#include "halvex_ui_library/switch/halvex_choice_chip.h"

#include <QMouseEvent>
#include <QPainter>

#include "halvex_ui_library/helpers/painting.h"

namespace halvex::ui_library {

HalvexChoiceChip::HalvexChoiceChip(const Theme& theme, QString label, bool isSelected, std::function<void()> onTap,
                                   QWidget* parent)
    : QWidget(parent), look_(theme.extension<ChoiceChipTheme>()), label_(std::move(label)), selected_(isSelected),
      onTap_(std::move(onTap)) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

ChipLook HalvexChoiceChip::currentLook() const {
  // Holding an unselected chip shows the selected look, and holding a selected one shows the plain
  // background and text.
  if (selected_ != pressed_) return {look_.selectedColor, look_.selectedColor, look_.selectedTextStyle};
  // Reached only with selected_ and pressed_ equal, so the plain border is left for a chip neither
  // selected, pressed nor hovered.
  const bool primaryBorder = selected_ || hovered_ || pressed_;
  return {look_.backgroundColor, primaryBorder ? look_.selectedColor : look_.borderColor, look_.textStyle};
}

QSize HalvexChoiceChip::sizeHint() const {
  // Measured with the unselected style in both states, so the size does not depend on the
  // selection.
  const TextStyle style = look_.textStyle;
  // 16 of padding and 1 of border on each side: a text 40.3 wide gives 41 + 34 = 75.
  return {static_cast<int>(std::ceil(textWidth(label_, style))) + 32 + 2,
          static_cast<int>(std::ceil(textHeight(style))) + 16 + 2};
}

void HalvexChoiceChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ChipLook l = currentLook();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = std::min(100.0, box.height() / 2);
  painter.setPen(QPen(l.border, 1));
  painter.setBrush(l.background);
  painter.drawRoundedRect(box, radius, radius);
  drawStyledText(painter, box.adjusted(16, 8, -16, -8), Qt::AlignCenter, label_, l.text);
}

void HalvexChoiceChip::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void HalvexChoiceChip::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void HalvexChoiceChip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  update();
}

void HalvexChoiceChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  // Cleared even when the release falls outside, which cancels the tap; the callback comes last,
  // after the chip's own state is settled.
  pressed_ = false;
  update();
  if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

}  // namespace halvex::ui_library
